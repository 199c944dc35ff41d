# Sources whose file-local names clash with another source of their target,
# so they cannot share a batch; paths are relative to the source folder.
# scripts/batched.sh finds any new ones by itself; list them here so that
# a plain build batches too.
set(ORVEL_UNITY_KNOWN_SEPARATE
  OrvelCore/Attention/MatteringEvidence.cpp
  OrvelHost/App/PeopleWiring.cpp
  OrvelUI/People/PeopleModel.cpp
  OrvelUI/People/PeoplePresenter.cpp
  OrvelUI/People/Views/PeopleList.cpp
  OrvelUI/People/Views/PeopleView.cpp
  OrvelUI/People/Views/PersonDetailView.cpp
  OrvelUI/People/Views/PersonEditors.cpp
  OrvelUI/Shell/Views/RootWindow.cpp
  OrvelUI/Shell/Views/VoiceBarView.cpp
  tests/OrvelCore/Attention/FollowUpNudgeTests.cpp
  tests/OrvelCore/Attention/MatteringEvidenceTests.cpp
  tests/OrvelCore/Attention/SignalBriefTests.cpp
  tests/OrvelCore/Attention/SuggestionGroundingTests.cpp
  tests/OrvelCore/People/OfficeDirectoryTests.cpp
  tests/OrvelCore/People/PersonMatcherTests.cpp
  tests/OrvelCore/Proposals/WeeklyReviewAssemblyTests.cpp
  tests/OrvelCore/Proposals/WeeklyReviewTests.cpp
  tests/OrvelCore/Records/ProjectPortfolioTests.cpp
  OrvelUI/Projects/OmniFocusImportModel.cpp
  OrvelUI/Projects/OmniFocusPanePresenter.cpp
  OrvelUI/Projects/ProjectsModel.cpp
  OrvelUI/Projects/ProjectsPresenter.cpp
  OrvelUI/Projects/ProjectsScreenModel.cpp
  OrvelUI/Projects/Views/OmniFocusSettingsPane.cpp
  OrvelUI/Projects/Views/ProjectListView.cpp
  OrvelUI/Projects/Views/ProjectsView.cpp
  tests/OrvelHostApp/App/ProjectsImportAppTests.cpp
  tests/OrvelUI/Projects/OmniFocusImportModelTests.cpp
  tests/OrvelUI/Projects/ProjectsModelTests.cpp
  tests/OrvelUI/Projects/ProjectsPresenterTests.cpp
  tests/OrvelUI/Projects/ProjectsScreenModelTests.cpp
  tests/OrvelUIViews/Projects/ProjectsViewTests.cpp
  tests/OrvelUI/Today/DailyBriefBuilderTests.cpp
  tests/OrvelUI/Today/TodayPresenterTests.cpp
  tests/OrvelUI/People/PeopleIndexerTests.cpp
  tests/OrvelUI/People/PeopleModelTests.cpp
  tests/OrvelUI/People/PeoplePresenterTests.cpp
)
