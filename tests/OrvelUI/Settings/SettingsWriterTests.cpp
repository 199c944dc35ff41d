// A model's settings writes leave the screen thread, land in the order they
// were made, and only then change what the model shows.

#include <gtest/gtest.h>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelUI/Providers/ProviderSettingsModel.h"
#include "OrvelUI/Support/SettingsChange.h"
#include "OrvelUI/Support/SettingsWriter.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/ManualExecutor.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

TEST(SettingsWriter, WritesOneAfterAnotherAndHearsEachOutcomeInOrder) {
    auto executor = std::make_shared<SplitExecutor>();
    std::vector<std::string> heard;
    std::vector<int> written;
    {
        SettingsWriter writer(executor);
        writer.write([&] { written.push_back(1); }, [&] { heard.push_back("1 landed"); },
                     [&](std::exception_ptr) { heard.push_back("1 refused"); });
        writer.write([&] { throw std::runtime_error("full"); }, [&] { heard.push_back("2 landed"); },
                     [&](std::exception_ptr e) { heard.push_back("2 refused: " + settingsErrorText(e)); });
        writer.write([&] { written.push_back(3); }, [&] { heard.push_back("3 landed"); }, {});
        // The second waits for the first to land: a later write never
        // overtakes an earlier one on the pool.
        EXPECT_EQ(executor->pendingJobs(), 1u);
        EXPECT_TRUE(writer.isBusy());
        executor->runAllJobs();
        EXPECT_EQ(written, std::vector<int>{1});
        executor->runAll();
        EXPECT_EQ(written, (std::vector<int>{1, 3}));
        EXPECT_EQ(heard, (std::vector<std::string>{"1 landed", "2 refused: full", "3 landed"}));
        EXPECT_FALSE(writer.isBusy());

        // A write queued before the model went still runs; its outcome is not heard.
        writer.write([&] { written.push_back(4); }, [&] { heard.push_back("4 landed"); }, {});
    }
    executor->runAll();
    EXPECT_EQ(written, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(heard.size(), 3u);
}

// A model whose own landed or refused throws: nothing leaves, the next
// write still runs, and the fault is noted without what the error said.
TEST(SettingsWriter, AModelThrowingOnItsOutcomeIsNotedAndTheQueueGoesOn) {
    auto executor = std::make_shared<ManualExecutor>();
    std::vector<std::string> noted;
    std::vector<int> written;
    SettingsWriter writer(executor, [&](const std::string& line) { noted.push_back(line); });
    writer.write([&] { written.push_back(1); }, [] { throw std::runtime_error("sk-ant-typed-by-the-owner"); }, {});
    writer.write([] { throw std::runtime_error("full"); }, {},
                 [](std::exception_ptr) { throw std::logic_error("sk-ant-typed-by-the-owner"); });
    writer.write([&] { written.push_back(3); }, {}, {});
    EXPECT_NO_THROW(executor->runAll());
    EXPECT_EQ(written, (std::vector<int>{1, 3}));
    ASSERT_EQ(noted.size(), 2u);
    EXPECT_NE(noted[0].find("landed"), std::string::npos) << noted[0];
    EXPECT_NE(noted[0].find("std::runtime_error"), std::string::npos) << noted[0];
    EXPECT_NE(noted[1].find("refused"), std::string::npos) << noted[1];
    EXPECT_NE(noted[1].find("std::logic_error"), std::string::npos) << noted[1];
    for (const auto& line : noted) EXPECT_EQ(line.find("sk-ant"), std::string::npos) << line;
}

TEST(SettingsWriter, AProviderSwitchShowsAndActsOnlyOnceItsWriteLanded) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto executor = std::make_shared<ManualExecutor>();
    ModelRouter router;
    std::vector<OrvelEvent> journal;
    ProviderSettingsModel model({std::make_shared<InMemorySecretStore>(), router, settings,
                                 [&](const OrvelEvent& e) { journal.push_back(e); },
                                 std::make_shared<CurlHttpTransport>(), executor, std::make_shared<FixedClock>()});
    auto cloudRegistered = [&] { return !router.registeredProviders().empty(); };

    model.setCloudEnabled(true);
    EXPECT_FALSE(settings->contains(ProviderSettingsModel::cloudEnabledKey)) << "nothing written on the screen thread";
    EXPECT_FALSE(model.state().isCloudEnabled);
    EXPECT_FALSE(cloudRegistered());
    EXPECT_TRUE(journal.empty());
    executor->runAll();
    EXPECT_TRUE(model.state().isCloudEnabled);
    EXPECT_TRUE(cloudRegistered());
    EXPECT_EQ(journal.size(), 1u);

    settings->failWrites = true;
    model.setCloudEnabled(false);
    model.setDailyCap(1.0);
    executor->runAll();
    EXPECT_TRUE(model.state().isCloudEnabled);
    EXPECT_TRUE(cloudRegistered());
    EXPECT_EQ(model.state().dailyCapDollars, 5.0);
    ASSERT_TRUE(model.state().settingsFailure);
    EXPECT_EQ(model.state().settingsFailureAt, ProviderSettingsState::Setting::dailyCap) << "the last refusal is shown";
    EXPECT_EQ(journal.size(), 1u);
}

}  // namespace
}  // namespace orvel::testing
