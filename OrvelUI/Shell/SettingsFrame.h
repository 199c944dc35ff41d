#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Shell/RootPresenter.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// The fifteen panes of the Settings screen, in switch order.
enum class SettingsFramePane {
    vault,
    rules,
    notifications,
    calendars,
    slack,
    email,
    omnifocus,
    photos,
    contacts,
    providers,
    spend,
    voice,
    focus,
    authority,
    audit,
};

const std::vector<SettingsFramePane>& allSettingsFramePanes();
std::string_view rawValue(SettingsFramePane pane);
std::optional<SettingsFramePane> settingsFramePaneFromRaw(std::string_view raw);
std::string title(SettingsFramePane pane);
// The placeholder of a pane whose screen is not in this build; none for the
// Vault and Authority panes.
std::optional<PlaceholderContent> placeholderFor(SettingsFramePane pane);

struct SettingsFrameState {
    SettingsFramePane pane = SettingsFramePane::vault;
    std::optional<OrvelEvent> pinnedEvent{};  // handed to the audit trail

    friend bool operator==(const SettingsFrameState&, const SettingsFrameState&) = default;
};

// The Settings screen's own state: the pane on show and the journal event
// pinned in the audit trail. It follows the navigator's focus: a settings
// pane or a journal event is taken (and the focus cleared); any other
// focus belongs to another screen and stays pending.
class SettingsFrameModel final : public Observable<SettingsFrameState> {
public:
    explicit SettingsFrameModel(OrvelNavigator& navigator);

    void select(SettingsFramePane pane);
    // Acts on the navigator's current focus.
    void followFocus();

private:
    OrvelNavigator& navigator_;
};

// ---- the Authority pane --------------------------------------------------

struct ChipState {
    std::string text{};
    PaletteToken color = PaletteToken::textSecondary;
    bool filled = false;

    friend bool operator==(const ChipState&, const ChipState&) = default;
};

struct PolicyCardState {
    ChipState tier{};
    std::string name{};
    std::optional<ChipState> builtIn{};
    std::string tierSummary{};
    std::string justification{};

    friend bool operator==(const PolicyCardState&, const PolicyCardState&) = default;
};

struct TierRowState {
    ChipState code{};
    std::string displayName{};
    std::string summary{};

    friend bool operator==(const TierRowState&, const TierRowState&) = default;
};

struct SectionHeading {
    std::string title{};
    std::string subtitle{};

    friend bool operator==(const SectionHeading&, const SectionHeading&) = default;
};

struct AuthorityPaneState {
    SectionHeading policiesHeading{};
    std::vector<PolicyCardState> policies{};
    std::string policiesNote{};
    SectionHeading tiersHeading{};
    std::vector<TierRowState> tiers{};
    SectionHeading prohibitionsHeading{};
    std::vector<std::string> prohibitions{};  // each shown with "xmark.shield"

    friend bool operator==(const AuthorityPaneState&, const AuthorityPaneState&) = default;
};

AuthorityPaneState presentAuthorityPane(const std::vector<AuthorityPolicy>& policies);

}  // namespace orvel
