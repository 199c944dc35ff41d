// The Projects screen after an edit: 10,000 next actions in 300 projects
// (and 200 unfiled), one task completed through the projects model, which
// writes it, reads the store back into a portfolio, and the page presented
// again (filter chips, counts, cards, the headline). The store keeps its
// records in memory, so the figure is the screen's own work. The baseline
// is the floor of any rebuild: the portfolio built once from the same
// records.
//
// And the landing of such a page in the list: the page after an edit, every
// project open (about 10,000 rows), handed to the list's item model that
// shows the page before, as the screen thread does when a page lands.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>
#include <mutex>

#include "BaselineReporter.h"
#include "OrvelCore/Records/ProjectPortfolio.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "OrvelUI/Projects/ProjectsPresenter.h"
#include "OrvelUI/Projects/Views/ProjectListView.h"

namespace {

using namespace orvel;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

class MemoryTasks final : public TaskRepository {
public:
    std::vector<Project> projects(bool) const override {
        std::lock_guard lock(mutex_);
        return projects_;
    }
    std::optional<Project> project(const ProjectID&) const override { return std::nullopt; }
    std::vector<NextAction> actions(bool) const override {
        std::lock_guard lock(mutex_);
        std::vector<NextAction> out;
        out.reserve(actions_.size());
        for (const auto& [id, a] : actions_) out.push_back(a);
        return out;
    }
    std::optional<NextAction> action(const TaskID&) const override { return std::nullopt; }
    void save(const Project& p) override {
        std::lock_guard lock(mutex_);
        projects_.push_back(p);
    }
    void save(const NextAction& a) override {
        std::lock_guard lock(mutex_);
        actions_[a.id.rawValue] = a;
    }
    void save(const std::vector<Project>& ps, const std::vector<NextAction>& as) override {
        for (const auto& p : ps) save(p);
        for (const auto& a : as) save(a);
    }
    std::optional<NextAction> updateAction(const TaskID& id, const std::function<void(NextAction&)>& change) override {
        std::lock_guard lock(mutex_);
        auto found = actions_.find(id.rawValue);
        if (found == actions_.end()) return std::nullopt;
        auto action = found->second;
        change(action);
        return found->second = action;
    }
    void deleteAction(const TaskID& id) override {
        std::lock_guard lock(mutex_);
        actions_.erase(id.rawValue);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Project> projects_;
    std::map<std::string, NextAction> actions_;
};

// Runs every job and its continuation at once, on the caller's thread.
class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

class StillClock final : public Clock {
public:
    Instant now() const override { return ::now; }
};

std::shared_ptr<MemoryTasks> portfolioStore() {
    auto store = std::make_shared<MemoryTasks>();
    const char* offices[] = {"chiefOfStaff", "homeOffice", "acme", "bolt"};
    for (int p = 0; p < 300; ++p)
        store->save(Project{.id = ProjectID("p" + std::to_string(p)),
                            .name = "Project " + std::to_string(p),
                            .office = Office(offices[p % 4]),
                            .lastMeaningfulActivity = now - (p % 40) * 86400.0});
    for (int a = 0; a < 10'000; ++a) {
        NextAction action{.id = TaskID("a" + std::to_string(a)),
                          .title = "Next action number " + std::to_string(a),
                          .office = Office(offices[a % 4]),
                          .sortOrder = a % 17};
        if (a >= 200) action.project = ProjectID("p" + std::to_string(a % 300));
        if (a % 7 == 0) action.dueBy = now + (a % 20 - 10) * 86400.0;
        if (a % 11 == 0) action.blockedBy = "Dana";
        if (a % 13 == 0) action.deferUntil = now + 3 * 86400.0;
        if (a % 5 == 0) action.completedAt = now - 86400;
        store->save(action);
    }
    return store;
}

void setUp() {
    Calendar::setCurrent(Calendar("UTC", "en_US"));
    text::setCurrentLocale("en_US");
}

void editAndRebuild(benchmark::State& state) {
    setUp();
    auto store = portfolioStore();
    ProjectsModel model(store, [](const OrvelEvent&) {}, [] {}, std::make_shared<InlineExecutor>(),
                        std::make_shared<StillClock>(), Calendar("UTC", "en_US"));
    model.reload();
    ProjectsScreenState screen;
    screen.expanded = {"p1", "p2", "p3"};
    std::size_t rows = 0;
    int i = 0;
    for (auto _ : state) {
        const auto& entry = model.portfolio().entries[static_cast<std::size_t>(i++ % 300)];
        model.toggleComplete(entry.actions.front());
        const auto page = presentProjectsPage(model, screen, std::nullopt, now, Calendar("UTC", "en_US"));
        rows += page.rows.size();
    }
    benchmark::DoNotOptimize(rows);
}

// Two pages one completed task apart, every project open; the model is
// handed one, then the other, in turn.
void pageLands(benchmark::State& state) {
    setUp();
    auto store = portfolioStore();
    ProjectsModel model(store, [](const OrvelEvent&) {}, [] {}, std::make_shared<InlineExecutor>(),
                        std::make_shared<StillClock>(), Calendar("UTC", "en_US"));
    model.reload();
    ProjectsScreenState screen;
    for (int p = 0; p < 300; ++p) screen.expanded.insert("p" + std::to_string(p));
    auto present = [&] {
        return std::make_shared<const ProjectsPageState>(
            presentProjectsPage(model, screen, std::nullopt, now, Calendar("UTC", "en_US")));
    };
    const auto before = present();
    model.toggleComplete(model.portfolio().entries[150].actions.front());
    const auto after = present();
    // How each page differs from the other, found where the page is made.
    auto changeOf = [](const std::shared_ptr<const ProjectsPageState>& from,
                       const std::shared_ptr<const ProjectsPageState>& to) {
        auto change = projectRowsChange(from->rows, to->rows);
        change.since = std::shared_ptr<const std::vector<ProjectsRow>>(from, &from->rows);
        return change;
    };
    const auto toAfter = changeOf(before, after);
    const auto toBefore = changeOf(after, before);
    views::ProjectRowsModel rows;
    rows.setRows(std::shared_ptr<const std::vector<ProjectsRow>>(before, &before->rows));
    int i = 0;
    for (auto _ : state) {
        const bool back = i++ % 2;
        const auto& page = back ? before : after;
        rows.setRows(std::shared_ptr<const std::vector<ProjectsRow>>(page, &page->rows), back ? &toBefore : &toAfter);
        benchmark::DoNotOptimize(rows.rowCount());
    }
    state.counters["rows"] = static_cast<double>(after->rows.size());
}

// What the page costs where it is made, off the screen thread.
void pageMade(benchmark::State& state) {
    setUp();
    auto store = portfolioStore();
    ProjectsModel model(store, [](const OrvelEvent&) {}, [] {}, std::make_shared<InlineExecutor>(),
                        std::make_shared<StillClock>(), Calendar("UTC", "en_US"));
    model.reload();
    ProjectsScreenState screen;
    for (int p = 0; p < 300; ++p) screen.expanded.insert("p" + std::to_string(p));
    for (auto _ : state) {
        auto page = presentProjectsPage(model, screen, std::nullopt, now, Calendar("UTC", "en_US"));
        benchmark::DoNotOptimize(page);
    }
}

void portfolioOnly(benchmark::State& state) {
    setUp();
    auto store = portfolioStore();
    const auto projects = store->projects(true);
    const auto actions = store->actions(true);
    for (auto _ : state) {
        auto portfolio = ProjectPortfolio::from(projects, actions, now);
        benchmark::DoNotOptimize(portfolio);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string name = "Projects 10k in 300/edit, read back, presented";
    benchmark::RegisterBenchmark(name.c_str(), editAndRebuild)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(orvel::bench::baselineName(name, "portfolio built once").c_str(), portfolioOnly)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    const std::string lands = "Projects 10k rows/a page after an edit lands in the list";
    benchmark::RegisterBenchmark(lands.c_str(), pageLands)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(orvel::bench::baselineName(lands, "the page made, off the screen thread").c_str(),
                                 pageMade)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return orvel::bench::runWithBaselines(argc, argv);
}
