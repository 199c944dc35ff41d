#include <gtest/gtest.h>

#include <tuple>

#include "OrvelCore/People/Company.h"
#include "OrvelUI/Projects/ProjectsScreenModel.h"
#include "ProjectsFixtures.h"
#include "Support/ManualScheduler.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

using ScrollTo = ProjectsScreenModel::ScrollTo;

struct ScreenFixture : ::testing::Test {
    ProjectsHarness h{std::make_shared<InMemoryTasks>(
        std::vector<Project>{makeProject("p", "Launch"), makeProject("done", "Old", "chiefOfStaff",
                                                                    ProjectStatus::complete)},
        std::vector<NextAction>{makeAction("t", "Draft", "p"), makeAction("u", "Loose")})};
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    OrvelNavigator navigator{OrvelSection::projects};
    CompanyModeModel mode{scheduler};
    std::unique_ptr<ProjectsScreenModel> screen;
    std::vector<std::pair<std::string, ScrollTo>> scrolls;

    void SetUp() override {
        screen = std::make_unique<ProjectsScreenModel>(*h.model, navigator, mode, scheduler);
        screen->onScroll([this](const std::string& id, ScrollTo where) { scrolls.emplace_back(id, where); });
        h.model->setStatusFilter(ProjectStatus::stalled);
        h.model->setOfficeFilter(Office("elsewhere"));
    }
    void enterAcme() {
        OfficeDirectory offices;
        offices.add(Company{Office("acme"), "Acme", "", "", Sensitivity::internal, std::nullopt, false});
        mode.enter(*offices.company(Office("acme")), projectsNow);
    }
};

TEST_F(ScreenFixture, RevealingATaskOpensItsProjectScrollsToTheCentreAndRingsForFourSeconds) {
    navigator.go(OrvelSection::projects, OrvelFocus::action(TaskID("t")));
    h.executor->runAll();  // the first read
    EXPECT_EQ(h.model->state().statusFilter, std::nullopt);
    EXPECT_EQ(h.model->state().officeFilter, std::nullopt);
    EXPECT_TRUE(h.model->state().showsCompleted);
    EXPECT_TRUE(screen->state().expanded.contains("p"));
    EXPECT_EQ(screen->state().revealed, "t");
    EXPECT_FALSE(navigator.focus());
    EXPECT_FALSE(screen->state().isShowingHeld);

    scheduler->advance(0.079);
    EXPECT_TRUE(scrolls.empty());
    scheduler->advance(0.001);
    EXPECT_EQ(scrolls, (std::vector<std::pair<std::string, ScrollTo>>{{"t", ScrollTo::centre}}));
    scheduler->advance(3.999);
    EXPECT_EQ(screen->state().revealed, "t");
    scheduler->advance(0.001);
    EXPECT_FALSE(screen->state().revealed);
}

TEST_F(ScreenFixture, AnUnfiledTaskOpensNoProjectAndAProjectScrollsToTheTop) {
    navigator.go(OrvelSection::projects, OrvelFocus::action(TaskID("u")));
    h.executor->runAll();
    EXPECT_TRUE(screen->state().expanded.empty());
    scheduler->advance(5);
    navigator.go(OrvelSection::projects, OrvelFocus::project(ProjectID("done")));
    h.executor->runAll();
    scheduler->advance(0.08);
    EXPECT_EQ(scrolls.back(), (std::pair<std::string, ScrollTo>{"done", ScrollTo::top}));
    EXPECT_TRUE(screen->state().expanded.contains("done"));
}

TEST_F(ScreenFixture, ANewerFocusReplacesARevealUnderWayAndOtherFocusesAreLeftAlone) {
    navigator.go(OrvelSection::projects, OrvelFocus::action(TaskID("t")));
    h.executor->runAll();
    scheduler->advance(2);
    navigator.go(OrvelSection::projects, OrvelFocus::project(ProjectID("p")));
    h.executor->runAll();
    EXPECT_EQ(screen->state().revealed, "p");
    scheduler->advance(2.5);  // the first ring would have ended here
    EXPECT_EQ(screen->state().revealed, "p");
    scheduler->advance(2);
    EXPECT_FALSE(screen->state().revealed);

    navigator.go(OrvelSection::projects, OrvelFocus::note(NoteID("n")));
    h.executor->runAll();
    EXPECT_TRUE(navigator.focus());
}

TEST_F(ScreenFixture, InsideACompanyARevealOpensTheHeldListAndChangingCompanyClearsOnlyTheOfficeFilter) {
    enterAcme();
    EXPECT_EQ(h.model->state().officeFilter, std::nullopt);
    EXPECT_EQ(h.model->state().statusFilter, ProjectStatus::stalled);
    navigator.go(OrvelSection::projects, OrvelFocus::project(ProjectID("p")));
    h.executor->runAll();
    EXPECT_TRUE(screen->state().isShowingHeld);
    h.model->setOfficeFilter(Office("acme"));
    mode.leave();
    EXPECT_EQ(h.model->state().officeFilter, std::nullopt);
}

TEST_F(ScreenFixture, TheNewProjectSheetKeepsTheNameUntrimmedAndShowsWhyCreateFailed) {
    screen->openNewProject();
    screen->setNewProjectName(" \t ");
    EXPECT_FALSE(screen->canCreate());
    screen->setNewProjectName("  Garden");
    screen->setNewProjectOffice(Office::homeOffice());
    h.store->failWith("disk full");
    screen->create();
    h.executor->runAll();
    EXPECT_TRUE(screen->state().isAddingProject);
    EXPECT_EQ(screen->state().newProjectProblem, "Orvel could not add that project.");
    EXPECT_EQ(h.model->state().failure->preservedInput, "  Garden");

    screen->cancelNewProject();
    EXPECT_EQ(screen->state().newProjectName, "");
    EXPECT_FALSE(screen->state().newProjectProblem);
    screen->openNewProject();
    EXPECT_EQ(screen->state().newProjectOffice, Office::homeOffice());

    h.store->failWith(std::nullopt);
    screen->setNewProjectName("Garden");
    screen->create();
    h.executor->runAll();
    EXPECT_FALSE(screen->state().isAddingProject);
    EXPECT_EQ(h.store->projects(true).back().name, "Garden");
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

// The page is made as a job: the last page stays on show meanwhile, and one
// begun before a newer one never replaces it.
TEST(ProjectsScreenPage, ThePageIsMadeAsAJobAndAnOlderPageLandingLastIsDropped) {
    ProjectsHarness h{std::make_shared<InMemoryTasks>(std::vector<Project>{makeProject("p", "Launch")},
                                                      std::vector<NextAction>{makeAction("t", "Draft", "p")})};
    auto scheduler = std::make_shared<ManualScheduler>();
    auto split = std::make_shared<SplitExecutor>();
    OrvelNavigator navigator{OrvelSection::projects};
    CompanyModeModel mode{scheduler};
    ProjectsScreenModel screen(*h.model, navigator, mode, scheduler, split);
    screen.appeared();
    h.executor->runAll();  // the read
    const Calendar calendar("UTC", "en_US");

    screen.present(projectsNow, calendar);
    EXPECT_TRUE(screen.state().isPresenting);
    EXPECT_FALSE(screen.state().page);  // nothing drawn yet: the view shows it is reading
    ASSERT_TRUE(split->runJob());
    EXPECT_FALSE(screen.state().page);  // made, not yet handed to the screen
    ASSERT_TRUE(split->runContinuation());
    ASSERT_TRUE(screen.state().page);
    EXPECT_FALSE(screen.state().isPresenting);
    const auto first = screen.state().page;
    ASSERT_EQ(first->rows.size(), 1u);  // the card, closed
    EXPECT_FALSE(screen.state().rowsChange);  // nothing was on show to differ from

    screen.toggleExpanded(ProjectID("p"));
    screen.present(projectsNow, calendar);  // with the task open
    h.model->setStatusFilter(ProjectStatus::complete);
    screen.present(projectsNow, calendar);  // newest: nothing matches
    EXPECT_EQ(screen.state().page, first);  // the last page stays meanwhile
    EXPECT_TRUE(screen.state().isPresenting);
    split->runJobsThenContinuationsNewestFirst();
    ASSERT_EQ(screen.state().page->rows.size(), 1u);
    EXPECT_EQ(screen.state().page->rows[0].kind, ProjectsRow::Kind::message);
    EXPECT_FALSE(screen.state().isPresenting);
    // It comes with how it differs from the page on show when it was begun
    // (the card gave way to the message), found where it was made.
    const auto change = screen.state().rowsChange;
    ASSERT_TRUE(change);
    EXPECT_EQ(change->since.lock().get(), &first->rows);
    EXPECT_EQ(std::tuple(change->prefix, change->removed, change->inserted), std::tuple(0u, 1u, 1u));
}

}  // namespace
}  // namespace orvel::testing
