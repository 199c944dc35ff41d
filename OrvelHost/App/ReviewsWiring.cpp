#include <QAction>
#include <QToolBar>

#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelIntelligence/Answers/CommitmentExtractor.h"
#include "OrvelHost/App/AppSources.h"
#include "OrvelUI/Reviews/ApprovalsModel.h"
#include "OrvelIntelligence/Answers/SuggestionEngine.h"
#include "OrvelUI/Reviews/NoticingModel.h"
#include "OrvelUI/Reviews/TomorrowModel.h"
#include "OrvelUI/Reviews/Views/NoticingView.h"
#include "OrvelUI/Reviews/WeeklyReviewModel.h"
#include "OrvelUI/Reviews/Views/TomorrowView.h"
#include "OrvelUI/Reviews/Views/ApprovalsView.h"
#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"

namespace orvel {

namespace {

std::shared_ptr<CalendarReading> reviewsCalendar(OrvelApp::Parts& p) { return CalendarReading::of(p.sources->calendar); }

std::function<void(const OrvelEvent&)> reviewsJournal(OrvelApp::Parts& p) {
    return [services = p.services.get()](const OrvelEvent& e) { services->record(e); };
}

// The approvals model, its window and its place in the voice bar.
void wireApprovals(OrvelApp::Parts& p) {
    ApprovalsModel::Wiring wiring{
        .engine = nullptr,
        .extractor =
            [assistant = p.assistant.get()](std::string_view passage, const Office& office, Sensitivity sensitivity,
                                            Instant now, const CommitmentExtractor::AlreadyProposed& already) {
                auto answers = assistant->answers();
                if (!answers) throw OrvelError("Orvel cannot read for commitments until the Vault is open.");
                return CommitmentExtractor(*answers).propose(passage, office, sensitivity, now, already);
            },
        .recordEvent = reviewsJournal(p),
        .onChange =
            [&p] {
                if (p.reloadBrief) p.reloadBrief();
                if (p.reloadProjects) p.reloadProjects();
            },
        .executor = p.executor,
        .clock = p.options.clock,
        .calendar = p.options.calendar};
    auto approvals = std::make_shared<ApprovalsModel>(std::move(wiring));
    p.areaState.push_back(approvals);
    p.commitmentReader = approvals.get();

    p.onVaultOpened.push_back([&p, model = approvals.get()](const OpenedVault& v) {
        if (!p.policyEngine)
            p.policyEngine = std::make_shared<PolicyEngine>(AuthorityPolicy::orvelDefaults(), v.store->journal());
        model->attach(p.policyEngine);
        model->attach(v.store->proposals(), v.store->tasks());
        model->load();
    });

    p.approvalsScreen = [&p, model = approvals.get()]() -> QWidget* {
        return new views::ApprovalsView(
            *model, [companies = p.companies.get()] { return companies->directory(); }, p.options.clock,
            p.options.calendar);
    };

    // Not a section: the approvals open in a window of their own.
    p.onWindowBuilt.push_back([&p] {
        auto* action = new QAction(QStringLiteral("Inbox && approvals"), p.window.get());
        action->setObjectName(QStringLiteral("approvalsAction"));
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
        action->setToolTip(QStringLiteral("What Orvel prepared, waiting for your decision (Ctrl+I)"));
        auto* toolbar = p.window->toolbar();
        const auto actions = toolbar->actions();
        // Before the spacer that pushes Refresh and Quit to the end.
        toolbar->insertAction(actions.size() >= 3 ? actions[actions.size() - 3] : nullptr, action);
        QObject::connect(action, &QAction::triggered, [&p] {
            auto* window = p.window->findChild<QWidget*>(QStringLiteral("approvalsWindow"));
            if (!window) {
                window = p.approvalsScreen();
                window->setParent(p.window.get(), Qt::Window);
                window->setObjectName(QStringLiteral("approvalsWindow"));
                window->setWindowTitle(QStringLiteral("Inbox & approvals"));
                window->resize(760, 720);
            }
            window->show();
            window->raise();
            window->activateWindow();
        });
    });
}

// The week in review: the section's screen, its sources once the Vault opens.
void wireWeeklyReview(OrvelApp::Parts& p) {
    auto model = std::make_shared<WeeklyReviewModel>(WeeklyReviewModel::Wiring{
        .builder = WeeklyReviewBuilder{.calendar = reviewsCalendar(p), .cal = p.options.calendar},
        .recordEvent = reviewsJournal(p),
        .executor = p.executor,
        .clock = p.options.clock,
        .offices = [companies = p.companies.get()] { return companies->directory(); }});
    p.areaState.push_back(model);
    // Who is waiting on a reply: the same reading the People screen shows.
    p.onVaultOpened.push_back([m = model.get(), sources = p.sources](const OpenedVault& v) {
        m->attach(v.store->tasks(), v.store->people(), v.store->journal(), v.store->proposals(),
                  [sources](Instant now) { return sources->waitingOnYou(now); });
    });
    // A company renamed: the page names it again, off the screen thread.
    p.onOfficesChanged.push_back([m = model.get()](const OfficeDirectory&) { m->officesChanged(); });
    // A week built on another day is built again after the next rebuild of
    // the day. Each build is journaled, so a rebuild on the same day does
    // not repeat it.
    p.afterRebuild.push_back([m = model.get(), clock = p.options.clock, cal = p.options.calendar] {
        const auto& review = m->state().review;
        if (review.sourceHealth.empty()) return;  // never built: it builds when shown
        const auto now = clock->now();
        if (!cal.isSameDay(review.generatedAt, now)) m->reload(now);
    });
    p.screens[OrvelSection::weeklyReview] = [&p, m = model.get()]() -> QWidget* {
        return new views::WeeklyReviewView(
            *m, [companies = p.companies.get()] { return companies->directory(); }, p.options.clock, p.options.calendar);
    };
}

// Tomorrow: the calendar at once, the task list once the Vault opens.
void wireTomorrow(OrvelApp::Parts& p) {
    auto model = std::make_shared<TomorrowModel>(
        TomorrowBuilder{.calendar = reviewsCalendar(p), .tasks = nullptr, .cal = p.options.calendar}, p.executor,
        p.options.clock);
    p.areaState.push_back(model);
    p.onVaultOpened.push_back([m = model.get(), clock = p.options.clock](const OpenedVault& v) {
        m->attach(v.store->tasks());
        // A brief read before the Vault opened lacks what is due.
        if (!m->state().brief.sourceHealth.empty()) m->reload(clock->now());
    });
    // Once read, tomorrow is read again with every rebuild of the day, so
    // after midnight it is the new tomorrow.
    p.afterRebuild.push_back([m = model.get(), clock = p.options.clock] {
        if (!m->state().brief.sourceHealth.empty()) m->reload(clock->now());
    });
    p.screens[OrvelSection::tomorrow] = [&p, m = model.get()]() -> QWidget* {
        return new views::TomorrowView(
            *m, [companies = p.companies.get()] { return companies->directory(); }, p.options.calendar);
    };
}

// Noticing: the conflict scan at once; the reading once the Vault (and so
// the answer service) is open. The watched Slack conversations are read
// through the app's Slack source; its health says when it is not set up.
void wireNoticing(OrvelApp::Parts& p) {
    auto messages = [sources = p.sources](Instant from, Instant now) {
        auto watched = sources->watchedMessages(from, now);
        return NoticingBuilder::Messages{std::move(watched.messages), std::move(watched.health)};
    };
    auto model = std::make_shared<NoticingModel>(NoticingModel::Wiring{
        .builder = NoticingBuilder{.calendar = reviewsCalendar(p), .messages = messages, .tasks = nullptr,
                                   .rules = nullptr, .cal = p.options.calendar},
        .engine = nullptr,
        .recordEvent = reviewsJournal(p),
        .executor = p.executor,
        .clock = p.options.clock});
    p.areaState.push_back(model);
    p.onVaultOpened.push_back([&p, m = model.get()](const OpenedVault& v) {
        m->setOffices(p.companies->directory());
        m->attach(v.store->tasks(), v.store->rules(), v.store->proposals());
        m->attach([assistant = p.assistant.get()](const SignalBrief& brief, const Office& office, Instant now) {
            auto answers = assistant->answers();
            if (!answers) throw OrvelError("Orvel cannot read the day until the Vault is open.");
            return SuggestionEngine(*answers).read(brief, office, now);
        });
    });
    p.screens[OrvelSection::noticing] = [&p, m = model.get()]() -> QWidget* {
        m->setOffices(p.companies->directory());
        return new views::NoticingView(
            *m, *p.companyMode, [companies = p.companies.get()] { return companies->directory(); }, p.options.clock,
            p.options.calendar);
    };
}

}  // namespace

void wireReviews(OrvelApp::Parts& p) {
    wireApprovals(p);
    wireNoticing(p);
    wireTomorrow(p);
    wireWeeklyReview(p);
}

}  // namespace orvel
