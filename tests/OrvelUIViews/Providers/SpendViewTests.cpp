/*
 * Checks how the spend screen renders for three kinds of input: a readable report, an unreadable
 * store and a closed Vault. A sample input is built once, held in a rig and handed to the view
 * through callbacks, which also log when the view starts and stops refreshing. The test edits the
 * rig's input between views, so each view is built from the state left by the steps before it, and
 * their order matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "OrvelUI/Providers/Views/SpendView.h"
#include "OrvelUIViews/Shell/GoldenImage.h"

namespace orvel {
namespace {

void settleSpend() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The unknown flag sets both the destination and costIsUnknown, so a call cannot be unpriced
// without a destination. A nonzero dropped count fills in the context window; the default of 0
// leaves it alone.
SpendCall spendCall(std::string id, std::string provider, bool unknown, std::int64_t cents, std::int64_t dropped = 0) {
    SpendCall c;
    c.id = std::move(id);
    c.occurredAt = Instant::fromSeconds(1'800'000'000);
    c.provider = std::move(provider);
    c.destination = unknown ? std::optional<std::string>("models.example.com") : std::nullopt;
    c.summary = "Answered: what is on my plate this week?";
    c.accounting.costIsUnknown = unknown;
    c.accounting.costMinorUnits = cents;
    if (dropped)
        c.accounting.window = ContextWindowUse{.estimatedTokens = 7900, .tokenBudget = 8000, .windowTokens = 200000,
                                               .itemsDroppedForBudget = dropped};
    return c;
}

SpendScreenInput readInput() {
    SpendScreenInput in;
    in.kind = SpendScreenInput::Kind::read;
    SpendReport r(Instant::fromSeconds(1'800'000'000), Instant::fromSeconds(1'798'761'600));
    r.thisMonth = {2, 412, 1};
    // The totals agree by hand: calls b and c cost 212 + 200 = 412 over 2 priced calls, and call a
    // is the 1 unpriced one. Keep the groupings in step with this when changing a call.
    r.byProvider = {{"Claude Opus 5", {2, 412, 0}}, {"big · models.example.com", {0, 0, 1}}};
    r.byOffice = {{"Chief of staff", {2, 412, 1}}};
    r.recentCalls = {spendCall("a", "big · models.example.com", true, 0),
                     spendCall("b", "Claude Opus 5", false, 212, 3), spendCall("c", "Claude Opus 5", false, 200)};
    r.callsRead = 3;
    in.report = r;
    in.spentTodayMinorUnits = 400;
    in.dailyCapMinorUnits = 500;
    in.unpricedCallsToday = 1;
    in.unpricedCallLimit = 200;
    // Worked out here, not by the view: 400 / 500 = 0.8, and below it 1 / 200 = 0.005.
    in.capUsed = 0.8;
    in.unpricedUsed = 0.005;
    in.capProvenance = "Counted by the router as each call returns, and restored from the journal when Orvel launched.";
    in.trimmedCalls = {r.recentCalls[1]};
    return in;
}

// The callbacks capture this, so a rig must outlive its views. Input is copied out at each call.
struct SpendRig {
    SpendScreenInput input = readInput();
    std::vector<std::string> calls;

    views::SpendView::Wiring wiring() {
        return {[this] { return input; }, {}, [this] { calls.push_back("refresh+start"); },
                [this] { calls.push_back("stop"); }, Calendar("UTC", "en_US")};
    }
};

TEST(SpendViewTest, ReadUnreadableAndWaiting) {
    SpendRig rig;
    {
        views::SpendView view(rig.wiring());
        view.resize(720, 1700);
        view.show();
        settleSpend();
        EXPECT_EQ(rig.calls, std::vector<std::string>{"refresh+start"});
        auto* today = view.findChild<QWidget*>("spendToday");
        EXPECT_EQ(today->property("tint").toString(), "caution");
        auto* bar = view.findChild<views::CapBar*>("spendCapBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_DOUBLE_EQ(bar->fraction(), 0.8);
        // 500 - 400 = 100 cents left.
        EXPECT_EQ(view.findChild<QLabel*>("spendLeft")->text(), "$1.00 left before Orvel stops calling paid models today.");
        EXPECT_NE(view.findChild<QWidget*>("spendTrimmed"), nullptr);
        EXPECT_NE(view.findChild<QWidget*>("spendMonth"), nullptr);
        EXPECT_EQ(view.findChildren<QWidget*>("spendRecentCall").size(), 3);
        EXPECT_EQ(view.findChild<QWidget*>("spendWaiting"), nullptr);
        expectMatchesGolden(view, "spend-screen");
        view.hide();
        EXPECT_EQ(rig.calls, (std::vector<std::string>{"refresh+start", "stop"}));
    }

    // Only the kind and message change. The report is still in the input, so the missing month
    // card shows that the kind decides.
    rig.input.kind = SpendScreenInput::Kind::unreadable;
    rig.input.message = "database disk image is malformed <b>x</b>";
    {
        views::SpendView view(rig.wiring());
        settleSpend();
        ASSERT_NE(view.findChild<QWidget*>("spendUnreadable"), nullptr);
        auto* message = view.findChild<QLabel*>("spendUnreadableMessage");
        EXPECT_EQ(message->text(), "database disk image is malformed <b>x</b>");
        // Plain text keeps QLabel from reading the tags in the message as markup.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(view.findChild<QWidget*>("spendMonth"), nullptr);
        EXPECT_EQ(view.findChild<QWidget*>("spendTrimmed"), nullptr);
    }

    rig.input.kind = SpendScreenInput::Kind::waitingForVault;
    rig.input.dailyCapMinorUnits = std::nullopt;
    rig.input.capUsed = std::nullopt;
    rig.input.unpricedCallLimit = std::nullopt;
    rig.input.unpricedUsed = std::nullopt;
    views::SpendView view(rig.wiring());
    settleSpend();
    EXPECT_NE(view.findChild<QWidget*>("spendWaiting"), nullptr);
    EXPECT_NE(view.findChild<QWidget*>("spendNoCap"), nullptr);
    EXPECT_EQ(view.findChild<views::CapBar*>("spendCapBar"), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>("spendNoTrim"), nullptr) << "nothing under the context heading";
    // With the limit cleared the count stands alone, still 1 from the sample input.
    EXPECT_EQ(view.findChild<QLabel*>("spendUnpricedCount")->text(), "1 today");
}

}  // namespace
}  // namespace orvel
