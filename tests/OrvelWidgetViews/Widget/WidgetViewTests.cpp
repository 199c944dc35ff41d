/*
 * Renders the widget view offscreen and checks its labels by object name, then compares the
 * drawing with stored golden images. Each case passes a snapshot, or none, through presentWidget
 * with a fixed time and calendar and hands the result to render.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "OrvelUIViews/Shell/GoldenImage.h"
#include "OrvelWidget/Views/OrvelWidgetView.h"
#include "Support/FixedClock.h"

namespace orvel::testing {
namespace {

const Instant noon = at("2026-12-16T12:00:00Z");
const Calendar utc("UTC", "en_US");

// Gives a placeholder naming the label when it is absent, so an expectation fails with a readable
// text instead of dereferencing null.
QString text(QWidget& root, const QString& name) {
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

OrvelSnapshot busy() {
    OrvelSnapshot s;
    s.capturedAt = noon;
    s.meetingsLeft = 4;
    s.peopleWaiting = 2;
    s.dueToday = 1;
    s.focusMinutes = 95;
    // The tags are part of the title: the small view must show them as typed, which the PlainText
    // check on its labels backs up.
    s.nextTitle = "Quarterly review with <b>finance</b> and the board";
    s.nextAt = noon + 40 * 60;
    return s;
}

TEST(OrvelWidgetView, BothFamiliesDrawThePresentersTexts) {
    views::OrvelWidgetView small(WidgetFamily::small);
    small.render(presentWidget({noon, busy()}, WidgetFamily::small, noon, utc));
    EXPECT_EQ(text(small, "widgetHeader"), "ORVEL");
    EXPECT_EQ(text(small, "widgetNextTitle"), "Quarterly review with <b>finance</b> and the board");
    EXPECT_EQ(text(small, "widgetCellValue:waiting"), "2");
    EXPECT_EQ(text(small, "widgetCellLabel:due"), "DUE");
    EXPECT_EQ(small.findChild<QLabel*>("widgetCellValue:focus"), nullptr);
    for (auto* label : small.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    expectMatchesGolden(small, "widget-small");

    views::OrvelWidgetView medium(WidgetFamily::medium);
    medium.render(presentWidget({noon, busy()}, WidgetFamily::medium, noon, utc));
    // 95 focus minutes are 1 h 35 min; the small view has no such cell.
    EXPECT_EQ(text(medium, "widgetCellValue:focus"), "1h 35m");
    EXPECT_EQ(text(medium, "widgetNextDistance"), "in 40 minutes");
    expectMatchesGolden(medium, "widget-medium");

    // Rendering again into the same medium view must replace the earlier texts. The snapshot still
    // dates from noon while now is 3 * 3600 seconds later, hence "3h ago".
    auto stale = busy();
    stale.unavailableSources = {"Mail"};
    medium.render(presentWidget({noon + 3 * 3600, stale}, WidgetFamily::medium, noon + 3 * 3600, utc));
    EXPECT_EQ(text(medium, "widgetHeader"), "3h ago");
    EXPECT_EQ(medium.findChild<QLabel*>("widgetHeader")->property("tone").toString(), "caution");
    ASSERT_NE(medium.findChild<QLabel*>("widgetBlind"), nullptr);

    views::OrvelWidgetView empty(WidgetFamily::small);
    empty.render(presentWidget({noon, std::nullopt}, WidgetFamily::small, noon, utc));
    EXPECT_EQ(text(empty, "widgetEmpty"), "Open Orvel to fill this in.");
    EXPECT_EQ(empty.findChild<QLabel*>("widgetHeader"), nullptr);
    expectMatchesGolden(empty, "widget-empty");
}

}  // namespace
}  // namespace orvel::testing
