/*
 * Drives the desktop app through one test in which a spoken sentence becomes a proposal, the
 * proposal becomes a task, and the weekly review shows figures for a seeded Vault. The Vault is
 * filled first, then the app opens it with a loopback server as its model and a finished voice
 * turn as its conversation. Each step after that acts on a widget and then runs the event loop
 * until the result shows. Once the app has stopped, the Vault is opened again, so the last checks
 * read what was stored rather than what was drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/Reviews/Views/ProposalList.h"
#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/VoiceConversation.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// The voice session the bar reads: a finished turn, nothing more.
class SpokenTurn final : public VoiceConversation, public Observable<VoiceConversation::State> {
public:
    explicit SpokenTurn(std::string said) {
        State s;
        s.transcript.segments.push_back(TranscriptSegment{.id = "1", .text = std::move(said), .isFinal = true,
                                                          .confidence = Confidence::high()});
        // The state is set once, here, and the commands below do nothing, so the transcript stays
        // the same for the whole test.
        setState(std::move(s));
    }
    const State& conversation() const override { return state(); }
    Subscription observe(std::function<void(const State&)> l) override { return subscribe(std::move(l)); }
    void toggle() override {}
    void stop() override {}
    void cancel() override {}
    void respond() override {}
    void stopSpeaking() override {}
    void clearTranscript() override {}
    void dismissError() override {}
    void setMode(ConversationMode) override {}
};

// A model runner on this machine that reads one commitment out of anything.
ScriptedReply taskReply() {
    return ScriptedReply::handler([](const RecordedRequest& request) {
        // The part after the bar repeats words the turn says; the part before it is the title the
        // stored task is looked up by at the end.
        const std::string line = "TASK: Send Ana the board deck | I'll send Ana the board deck on Friday";
        // The request decides the shape of the answer: server-sent events closed by a DONE line
        // when it asks for a stream, otherwise a single JSON object. The match is on exact text,
        // with no space after the colon.
        if (request.body.find("\"stream\":true") != std::string::npos)
            return ScriptedReply::streamed(
                200, {{"Content-Type", "text/event-stream"}},
                {"data: {\"choices\":[{\"delta\":{\"content\":\"" + line + "\"},\"finish_reason\":\"stop\"}]}\n\n",
                 "data: [DONE]\n\n"});
        return ScriptedReply::canned(200, {{"Content-Type", "application/json"}},
                                     R"({"choices":[{"message":{"content":")" + line + R"("},"finish_reason":"stop"}]})");
    });
}

bool reviewsWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more because the loop can also end on the time limit: a condition that came true
    // in the last round of events still counts.
    return condition();
}

TEST(ReviewsApp, FindCommitmentsFilesAProposalAndAddItMakesTheTask) {
    TemporaryDirectory temp;
    LoopbackHttpServer server;
    // Queued more than once, so that repeated requests to the model can get the same answer.
    for (int i = 0; i < 4; ++i) server.enqueue(taskReply());
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    ModelEndpointStore(settings).save({ModelEndpoint::make(Uuid::random(), "local", server.url("/"))});

    // A week to review: a stalled project and a deadline that passed.
    const auto clock = SystemClock::shared();
    const auto now = clock->now();
    {
        // This store lives only inside the braces, so it is gone before the app opens the same
        // folder.
        auto vault = openVault(VaultLocation(temp / "vault"), *clock);
        // Both dates count back from one `now`, in seconds: 20 * 86400 = 1,728,000 puts the
        // project's last activity 20 days ago, and 86,400 makes the claim due yesterday.
        vault.store->tasks()->save(Project{.id = ProjectID("roof"), .name = "Roof repair",
                                           .lastMeaningfulActivity = now - 20 * 86400.0});
        vault.store->tasks()->save(NextAction{.id = TaskID("claim"), .title = "Send the insurance claim",
                                              .dueBy = now - 86400.0});
    }

    auto turn = std::make_shared<SpokenTurn>("I'll send Ana the board deck on Friday, promise.");
    OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US"), turn});
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(reviewsWaitFor([&] { return settled; }));

    // The bar is drawn afresh on each change: look the button up each time.
    auto find = [&] { return app.window().findChild<QPushButton*>(QStringLiteral("voiceFindCommitments")); };
    // Waits for enabled as well as present, since click() does nothing on a disabled button.
    ASSERT_TRUE(reviewsWaitFor([&] { return find() && find()->isEnabled(); }));
    find()->click();
    auto note = [&] { return app.window().findChild<QLabel*>(QStringLiteral("voiceCommitmentNote")); };
    // The whole text is compared, so a different count in the note does not pass; on a timeout the
    // text shown is printed.
    ASSERT_TRUE(reviewsWaitFor([&] {
        return note() && note()->text() ==
                             "One commitment is waiting for you in Inbox & approvals. Nothing has been added.";
    })) << (note() ? note()->text().toStdString() : "no note");

    auto* inbox = app.window().findChild<QAction*>(QStringLiteral("approvalsAction"));
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    inbox->trigger();
    auto* window = app.window().findChild<QWidget*>(QStringLiteral("approvalsWindow"));
    ASSERT_NE(window, nullptr);
    auto* list = window->findChild<views::FittedListView*>(QStringLiteral("proposalList"));
    ASSERT_NE(list, nullptr);
    auto* cards = static_cast<views::ProposalListModel*>(list->model());
    ASSERT_TRUE(reviewsWaitFor([&] { return list->isVisible() && cards->rowCount() > 0; }));
    EXPECT_EQ(cards->rowCount(), 1);
    // Lets pending layout events run, so the rectangle taken below is where the card really is.
    QApplication::processEvents();
    const auto first = cards->index(0);
    // The button is a region of the card and not a widget, so it cannot be found by name. Its
    // place is worked out from the row's rectangle, which is in the viewport's coordinates, and
    // the click goes to the viewport for that reason.
    const QRect add =
        views::ProposalCardDelegate::buttonRect(list->visualRect(first), views::ProposalCardDelegate::Button::add);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, add.center());
    ASSERT_TRUE(reviewsWaitFor([&] { return cards->rowCount() == 0; }));

    app.show("weeklyReview");
    // The cast gives null both when no widget has the name and when it is of another type, so one
    // check covers the two.
    auto* weekly =
        dynamic_cast<views::WeeklyReviewView*>(app.window().findChild<QWidget*>(QStringLiteral("weeklyReviewView")));
    ASSERT_NE(weekly, nullptr);
    // The list is tested for empty before its first figure is read, as the wait can begin before
    // there are any figures.
    ASSERT_TRUE(reviewsWaitFor([&] { return !weekly->shown().stats.empty() && weekly->shown().stats[0].value == "1"; }));
    EXPECT_EQ(weekly->shown().stats[1].value, "1");
    if (const char* keep = std::getenv("ORVEL_KEEP_SCREENSHOTS"); keep && *keep) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        app.window().grab().save(QString::fromUtf8(keep) + QStringLiteral("/weekly-review-app.png"));
        window->grab().save(QString::fromUtf8(keep) + QStringLiteral("/approvals-app.png"));
    }
    // Stopped before the same folder is opened again below.
    app.stop();

    // The task is in the Vault, the proposal approved.
    auto vault = openVault(VaultLocation(temp / "vault"), *clock);
    bool added = false;
    // The seeded claim is in this list too, so the new task is looked for by title and not by a
    // count.
    for (const auto& a : vault.store->tasks()->actions()) added = added || a.title == "Send Ana the board deck";
    EXPECT_TRUE(added);
    EXPECT_TRUE(vault.store->proposals()->pendingProposals().empty());
    // Exactly one: approving keeps the proposal on record under its new state, and the single
    // click made no second one.
    EXPECT_EQ(vault.store->proposals()->proposals(ProposedAction::State::approved).size(), 1u);
}

}  // namespace
}  // namespace orvel::testing
