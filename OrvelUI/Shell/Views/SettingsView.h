#pragma once

#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Shell/SettingsFrame.h"

class QTabBar;
class QVBoxLayout;

namespace orvel::views {

// The Vault pane: the Vault's state from the services object, redrawn
// whenever it changes.
class VaultPaneView final : public QWidget {
public:
    // Builds the section another area draws in this pane ("sync", "export");
    // none: the pane's own text stands.
    using Sections = std::function<QWidget*(std::string_view section)>;

    VaultPaneView(OrvelServices& services, Calendar calendar, QWidget* parent = nullptr, Sections sections = {});

private:
    void render(const ServicesState& state);

    Calendar calendar_;
    Sections sections_;
    QVBoxLayout* column_;
    Subscription subscription_;
};

QWidget* authorityPane(const std::vector<AuthorityPolicy>& policies, QWidget* parent = nullptr);

// The Settings screen: a switch over the fifteen panes and the chosen one
// below it. Follows the navigator's settings-pane and journal-event focus.
class SettingsView final : public QWidget {
public:
    // Builds a pane this screen does not draw itself; none for a placeholder.
    using PaneFactory = std::function<QWidget*(SettingsFramePane, const SettingsFrameState&)>;

    SettingsView(OrvelNavigator& navigator, OrvelServices& services, std::vector<AuthorityPolicy> policies,
                 Calendar calendar, PaneFactory factory = {}, QWidget* parent = nullptr,
                 VaultPaneView::Sections vaultSections = {});

    SettingsFramePane pane() const { return frame_.state().pane; }

private:
    void showPane(const SettingsFrameState& state);

    OrvelServices& services_;
    std::vector<AuthorityPolicy> policies_;
    Calendar calendar_;
    PaneFactory factory_;
    VaultPaneView::Sections vaultSections_;
    SettingsFrameModel frame_;
    QTabBar* switch_;
    QVBoxLayout* paneHolder_;
    QWidget* current_ = nullptr;
    Subscription frameSubscription_;
    Subscription navigatorSubscription_;
};

}  // namespace orvel::views
