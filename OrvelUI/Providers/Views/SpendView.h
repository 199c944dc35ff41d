#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "OrvelUI/Providers/SpendScreenPresenter.h"
#include "OrvelUI/Support/Observable.h"

class QVBoxLayout;

namespace orvel::views {

// The Spend pane of Settings: today's spend against the cap, the calls
// whose context was trimmed, and the month from the journal by provider,
// by office and call by call. It only reads. Shown, it refreshes the spend
// model and then starts its polling; hidden, it stops it. Object names:
// "spendView", "spendToday" (tinted "tint" property), "spendCapBar",
// "spendUnpricedBar", "spendNoCap", "spendLeft", "spendUnpricedCount",
// "spendTrimmed", "spendNoTrim", "spendMonth", "spendTable:<title>",
// "spendRecentCall", "spendUnreadable", "spendWaiting".
class SpendView final : public QWidget {
public:
    struct Wiring {
        std::function<SpendScreenInput()> read;
        std::function<Subscription(std::function<void()>)> observe;
        // Refreshes, then starts polling.
        std::function<void()> shown;
        std::function<void()> hidden;
        Calendar calendar;
    };

    explicit SpendView(Wiring wiring, QWidget* parent = nullptr);
    ~SpendView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();

    Wiring w_;
    QVBoxLayout* column_;
    std::optional<SpendScreenState> shown_;
    bool polling_ = false;
    Subscription subscription_;
};

// A bar on a hairline track: the share, clamped, never thinner than 2 points.
class CapBar final : public QWidget {
public:
    CapBar(double fraction, PaletteToken tone, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    PaletteToken tone_;
};

}  // namespace orvel::views
