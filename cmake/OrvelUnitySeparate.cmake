# Sources whose file-local names clash with another source of their target,
# so they cannot share a batch; paths are relative to the source folder.
# scripts/batched.sh finds any new ones by itself; list them here so that
# a plain build batches too.
set(ORVEL_UNITY_KNOWN_SEPARATE
  OrvelCore/Attention/MatteringEvidence.cpp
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
)
