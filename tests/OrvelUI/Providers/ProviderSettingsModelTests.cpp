#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <atomic>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/Providers/ProviderSettingsModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/ManualExecutor.h"
#include "Support/SplitExecutor.h"
#include "OrvelUI/Providers/ProviderPanePresenter.h"

namespace orvel {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedReply;

struct ProviderRig {
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<testing::InMemorySettingsStore> defaults = std::make_shared<testing::InMemorySettingsStore>();
    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();
    ModelRouter router;
    std::vector<OrvelEvent> events;

    std::unique_ptr<ProviderSettingsModel> make() {
        return std::make_unique<ProviderSettingsModel>(ProviderSettingsModel::Wiring{
            secrets, router, defaults, [this](const OrvelEvent& e) { events.push_back(e); },
            std::make_shared<CurlHttpTransport>(), executor, std::make_shared<testing::FixedClock>()});
    }

    std::vector<std::string> registered() const {
        std::vector<std::string> ids;
        for (const auto& p : router.registeredProviders()) ids.push_back(p->identifier().rawValue);
        return ids;
    }
};

void expectUserEvent(const OrvelEvent& e, OrvelEventKind kind, const std::string& action, const std::string& result) {
    EXPECT_EQ(e.kind, kind);
    EXPECT_EQ(e.actor, OrvelActor::user());
    EXPECT_FALSE(e.office);
    EXPECT_FALSE(e.subject);
    ASSERT_TRUE(e.audit);
    EXPECT_EQ(e.audit->action, action);
    EXPECT_EQ(e.audit->result, result);
    EXPECT_FALSE(e.audit->accounting);
    EXPECT_FALSE(e.audit->contextBundle);
}

// A keyring that counts the questions put to it.
class CountingSecretStore final : public testing::InMemorySecretStore {
public:
    bool contains(const SecretKey& key) override {
        ++asked;
        if (cannotTell) throw SecretStoreError::unavailable(-1);
        return InMemorySecretStore::contains(key);
    }
    std::atomic<int> asked = 0;
    std::atomic<bool> cannotTell = false;
};

// The keyring can keep its first answer waiting while the session bus starts
// its service: making the model asks nothing on the screen thread, the pane
// says it is asking, and an answer read before a removal of the key landed
// is dropped.
TEST(ProviderSettingsModel, TheKeyringIsAskedOffTheScreenThreadAndAStaleAnswerIsDropped) {
    auto secrets = std::make_shared<CountingSecretStore>();
    auto executor = std::make_shared<testing::SplitExecutor>();
    ModelRouter router;
    auto make = [&] {
        return std::make_unique<ProviderSettingsModel>(ProviderSettingsModel::Wiring{
            secrets, router, std::make_shared<testing::InMemorySettingsStore>(), {},
            std::make_shared<CurlHttpTransport>(), executor, std::make_shared<testing::FixedClock>()});
    };
    secrets->store("sk-ant-1", SecretKey::anthropicAPIKey());
    auto model = make();
    EXPECT_EQ(secrets->asked, 0) << "asked on the screen thread";
    EXPECT_EQ(presentProviderPane(model->state()).cloud.keyAsking, "Asking the keyring whether it holds the key…");
    executor->runAllJobs();
    executor->runAll();
    EXPECT_TRUE(model->state().hasKey);
    EXPECT_FALSE(presentProviderPane(model->state()).cloud.keyAsking);

    // Read "held", then the removal lands before that answer does.
    model = make();
    executor->runAllJobs();
    model->removeKey();
    executor->runAllJobs();
    executor->runNewestContinuation();
    executor->runAll();
    EXPECT_FALSE(model->state().hasKey);
    EXPECT_FALSE(model->state().isAskingKeyring);

    // A keyring that cannot tell holds no key.
    secrets->store("sk-ant-1", SecretKey::anthropicAPIKey());
    secrets->cannotTell = true;
    model = make();
    executor->runAll();
    EXPECT_FALSE(model->state().hasKey);
    EXPECT_FALSE(model->state().isAskingKeyring);
}

TEST(ProviderSettingsModel, StoredCapReadsAndRestores) {
    struct Case {
        std::optional<std::int64_t> stored;
        std::optional<double> dollars;
        std::optional<std::int64_t> limitAfterRestore;
    };
    for (const auto& c : {Case{std::nullopt, 5.0, 500}, Case{-1, std::nullopt, std::nullopt}, Case{250, 2.5, 250}}) {
        ProviderRig rig;
        if (c.stored) rig.defaults->setInteger(ProviderSettingsModel::dailyCapKey, *c.stored);
        auto model = rig.make();
        EXPECT_EQ(model->state().dailyCapDollars, c.dollars);
        EXPECT_EQ(rig.router.dailySpendLimit(), std::nullopt) << "construction changes nothing in the router";
        model->restore();
        EXPECT_EQ(rig.router.dailySpendLimit(), c.limitAfterRestore);
        EXPECT_EQ(rig.defaults->integer(ProviderSettingsModel::dailyCapKey), c.stored) << "nothing written back";
    }
}

TEST(ProviderSettingsModel, SettingTheCapStoresCentsAndJournals) {
    struct Case {
        std::optional<double> dollars;
        std::int64_t stored;
        std::optional<std::int64_t> limit;
        std::string result;
        std::string summary;
    };
    for (const auto& c : {Case{0.125, 13, 13, "0.12", "Set the daily cloud model budget to $0.12."},
                          Case{19.99, 1999, 1999, "19.99", "Set the daily cloud model budget to $19.99."},
                          Case{std::nullopt, -1, std::nullopt, "none",
                               "Removed the daily cloud model budget. Spending is now unbounded."}}) {
        ProviderRig rig;
        auto model = rig.make();
        model->restore();  // the default cap of $5.00 is in force
        ASSERT_TRUE(model->setDailyCap(c.dollars));
        rig.executor->runAll();
        EXPECT_EQ(model->state().dailyCapDollars, c.dollars);
        EXPECT_EQ(rig.defaults->integer(ProviderSettingsModel::dailyCapKey), c.stored);
        EXPECT_EQ(rig.router.dailySpendLimit(), c.limit) << "no cap removes the router's limit";
        ASSERT_EQ(rig.events.size(), 1u);
        expectUserEvent(rig.events[0], OrvelEventKind::userAction, "provider.budget.set", c.result);
        EXPECT_EQ(rig.events[0].summary, c.summary);
    }
}

TEST(ProviderSettingsModel, AnAmountWithoutCentsIsRefusedBeforeAnythingChanges) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0, 1e17, -0.01}) {
        ProviderRig rig;
        auto model = rig.make();
        model->restore();
        EXPECT_FALSE(model->setDailyCap(bad)) << bad;
        rig.executor->runAll();
        EXPECT_EQ(model->state().dailyCapDollars, 5.0);
        EXPECT_FALSE(rig.defaults->contains(ProviderSettingsModel::dailyCapKey));
        EXPECT_EQ(rig.router.dailySpendLimit(), 500);
        EXPECT_TRUE(rig.events.empty());
    }
}

TEST(ProviderSettingsModel, RegistrationOrderFollowsTheOwnersLastChange) {
    ProviderRig rig;
    rig.defaults->setBoolean(ProviderSettingsModel::cloudEnabledKey, true);
    rig.defaults->setString(ProviderSettingsModel::claudeModelKey, "something else");
    auto first = ModelEndpoint::make(Uuid::random(), "big", "https://models.example.com");
    ModelEndpointStore(rig.defaults).save({first});
    auto model = rig.make();
    EXPECT_EQ(model->state().selectedModel, ClaudeModel::opus5);
    EXPECT_TRUE(rig.registered().empty());

    model->restore();
    const std::string cloud = "anthropic.claude";
    EXPECT_EQ(rig.registered(), (std::vector<std::string>{cloud, first.providerID().rawValue}));
    EXPECT_FALSE(model->state().isCloudLive()) << "registered without a key, but not live";

    model->select(ClaudeModel::haiku45);
    rig.executor->runAll();
    EXPECT_EQ(rig.registered(), (std::vector<std::string>{first.providerID().rawValue, cloud}));
    EXPECT_EQ(rig.defaults->string(ProviderSettingsModel::claudeModelKey), "claude-haiku-4-5");
    EXPECT_TRUE(rig.events.empty()) << "choosing a model is not journaled";

    model->setEndpointModelEntry("small");
    model->setEndpointURLEntry("  https://other.example.com/v1 \n");
    model->addEndpoint();
    rig.executor->runAll();
    const auto second = model->state().endpoints.at(1);
    EXPECT_EQ(rig.registered(),
              (std::vector<std::string>{cloud, first.providerID().rawValue, second.providerID().rawValue}));

    model->setCloudEnabled(false);
    rig.executor->runAll();
    model->setCloudEnabled(false);
    rig.executor->runAll();
    EXPECT_EQ(rig.registered(), (std::vector<std::string>{first.providerID().rawValue, second.providerID().rawValue}));
    ASSERT_EQ(rig.events.size(), 3u) << "the switch journals even when it did not move";
    expectUserEvent(rig.events[2], OrvelEventKind::userAction, "provider.cloud.disable", "disabled");
    EXPECT_EQ(rig.events[2].audit->toolOrModel, "Claude Haiku 4.5");
    EXPECT_EQ(rig.events[2].audit->destination, "Cloud · Anthropic");
}

TEST(ProviderSettingsModel, CloudKeyIsStoredTrimmedAndFailuresAreNotJournaled) {
    ProviderRig rig;
    auto model = rig.make();
    model->setCloudEnabled(true);
    rig.executor->runAll();
    rig.events.clear();

    model->setKeyEntry(" \n ");
    model->saveKey();
    rig.executor->runAll();
    EXPECT_EQ(model->state().outcome, ProviderKeyOutcome::idle());

    model->setKeyEntry("  sk-ant-secret\n");
    rig.secrets->failWith(SecretStoreError::unavailable(2));
    model->saveKey();
    rig.executor->runAll();
    EXPECT_EQ(model->state().outcome, ProviderKeyOutcome::failed(SecretStoreError::unavailable(2).summary()));
    EXPECT_EQ(model->state().keyEntry, "  sk-ant-secret\n") << "kept so it can be saved again";
    EXPECT_TRUE(rig.events.empty());

    rig.secrets->failWith(std::nullopt);
    model->saveKey();
    model->saveKey();  // pressed again before the first landed
    EXPECT_FALSE(rig.secrets->contains(SecretKey::anthropicAPIKey())) << "the keyring is not written on the screen thread";
    EXPECT_FALSE(model->state().hasKey);
    rig.executor->runAll();
    EXPECT_EQ(rig.secrets->read(SecretKey::anthropicAPIKey()), "sk-ant-secret");
    EXPECT_EQ(model->state().outcome, ProviderKeyOutcome::saved());
    EXPECT_TRUE(model->state().keyEntry.empty());
    EXPECT_TRUE(model->state().isCloudLive());
    ASSERT_EQ(rig.events.size(), 1u);
    expectUserEvent(rig.events[0], OrvelEventKind::userAction, "provider.credential.store", "stored");
    EXPECT_EQ(rig.events[0].summary.find("sk-ant"), std::string::npos);

    rig.secrets->failWith(SecretStoreError::unavailable(4));
    model->removeKey();
    rig.executor->runAll();
    EXPECT_EQ(model->state().outcome.kind, ProviderKeyOutcome::Kind::failed);
    EXPECT_TRUE(model->state().hasKey);
    EXPECT_EQ(rig.events.size(), 1u);

    rig.secrets->failWith(std::nullopt);
    model->removeKey();
    EXPECT_TRUE(rig.secrets->contains(SecretKey::anthropicAPIKey())) << "the keyring is not written on the screen thread";
    EXPECT_TRUE(model->state().hasKey);
    rig.executor->runAll();
    EXPECT_EQ(model->state().outcome, ProviderKeyOutcome::removed());
    EXPECT_FALSE(model->state().hasKey);
    EXPECT_FALSE(rig.secrets->contains(SecretKey::anthropicAPIKey()));
    ASSERT_EQ(rig.events.size(), 2u);
    expectUserEvent(rig.events[1], OrvelEventKind::userAction, "provider.credential.remove", "removed");
}

// The entry stays filled until the endpoint lands: pressing Add again
// meanwhile adds it once, with one key and one journal row.
TEST(ProviderSettingsModel, AddPressedTwiceBeforeItLandsAddsTheEndpointOnce) {
    ProviderRig rig;
    auto model = rig.make();
    model->setEndpointModelEntry("llama3.1:8b");
    model->setEndpointURLEntry("http://localhost:11434");
    model->setEndpointKeyEntry("k");
    model->addEndpoint();
    model->addEndpoint();
    rig.executor->runAll();
    ASSERT_EQ(model->state().endpoints.size(), 1u);
    EXPECT_EQ(ModelEndpointStore(rig.defaults).endpoints().size(), 1u);
    EXPECT_EQ(rig.events.size(), 1u);

    // Once it landed, another endpoint can be added.
    model->setEndpointModelEntry("small");
    model->setEndpointURLEntry("https://other.example.com/v1");
    model->addEndpoint();
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpoints.size(), 2u);
}

TEST(ProviderSettingsModel, AddingEndpointsChecksTheAddressAndJournals) {
    ProviderRig rig;
    auto model = rig.make();

    // No scheme: refused without a journal row.
    model->setEndpointModelEntry("llama3.1:8b");
    model->setEndpointURLEntry("localhost");
    model->addEndpoint();
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome,
              EndpointOutcome::failed(EndpointRejection::unusableAddress("localhost").summary()));
    EXPECT_TRUE(rig.events.empty());

    // Plain http to another computer: refused and journaled as a failure.
    model->setEndpointURLEntry("http://gpu.example.com:8080");
    model->addEndpoint();
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome,
              EndpointOutcome::failed(EndpointRejection::plaintextEgress("gpu.example.com").summary()));
    ASSERT_EQ(rig.events.size(), 1u);
    expectUserEvent(rig.events[0], OrvelEventKind::failure, "provider.endpoint.refuse", "refused");
    EXPECT_EQ(rig.events[0].audit->destination, "gpu.example.com");
    EXPECT_EQ(model->state().endpointURLEntry, "http://gpu.example.com:8080") << "kept for correcting";
    EXPECT_TRUE(model->state().endpoints.empty());

    // A key the keyring refuses: nothing added, nothing journaled.
    model->setEndpointURLEntry("http://localhost:11434");
    model->setEndpointKeyEntry("k");
    rig.secrets->failWith(SecretStoreError::malformedValue());
    model->addEndpoint();
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome, EndpointOutcome::failed(SecretStoreError::malformedValue().summary()));
    EXPECT_TRUE(model->state().endpoints.empty());
    EXPECT_EQ(rig.events.size(), 1u);

    // On this computer, without a key.
    rig.secrets->failWith(std::nullopt);
    model->setEndpointKeyEntry(" ");
    model->setEndpointWindowEntry(100);
    model->addEndpoint();
    rig.executor->runAll();
    ASSERT_EQ(model->state().endpoints.size(), 1u);
    const auto added = model->state().endpoints[0];
    EXPECT_EQ(added.contextWindowTokens(), 1024);
    EXPECT_EQ(model->state().endpointOutcome, EndpointOutcome::added("llama3.1:8b · on this computer"));
    EXPECT_TRUE(model->state().endpointModelEntry.empty());
    EXPECT_TRUE(model->state().endpointURLEntry.empty());
    EXPECT_EQ(model->state().endpointWindowEntry, 100);
    EXPECT_FALSE(rig.secrets->contains(added.secretKey()));
    EXPECT_EQ(ModelEndpointStore(rig.defaults).endpoints(), model->state().endpoints);
    EXPECT_EQ(model->state().onDeviceProviders, std::vector<std::string>{"llama3.1:8b · on this computer"});
    ASSERT_EQ(rig.events.size(), 2u);
    expectUserEvent(rig.events[1], OrvelEventKind::userAction, "provider.endpoint.add", "restricted");
    EXPECT_EQ(rig.events[1].audit->toolOrModel, "llama3.1:8b");
    EXPECT_EQ(rig.events[1].audit->destination, "On device");
    EXPECT_EQ(rig.events[1].summary,
              "Added the model endpoint llama3.1:8b · on this computer. It runs on this computer, so nothing leaves — "
              "it is the first model that may see Restricted material.");
}

TEST(ProviderSettingsModel, TestingAnEndpointRunsOffTheScreenThreadAgainstTheServer) {
    ProviderRig rig;
    LoopbackHttpServer server;
    auto model = rig.make();
    model->setEndpointModelEntry("llama3");
    model->setEndpointURLEntry(server.url("/"));
    model->addEndpoint();
    rig.executor->runAll();
    const auto endpoint = model->state().endpoints.at(0);
    rig.events.clear();

    server.enqueue(ScriptedReply::canned(200, {}, R"({"model":"llama3:8b","choices":[{"message":{"content":"ready"}}]})"));
    model->testEndpoint(endpoint);
    EXPECT_EQ(model->state().endpointOutcome, EndpointOutcome::checking(endpoint.id()));
    EXPECT_TRUE(server.requests().empty()) << "nothing is sent on the screen thread";
    rig.executor->runAll();
    const auto& answered = model->state().endpointOutcome;
    EXPECT_EQ(answered.kind, EndpointOutcome::Kind::answered);
    EXPECT_EQ(answered.endpoint, endpoint.id());
    EXPECT_TRUE(std::regex_match(answered.text, std::regex(R"(Answered in \d+\.\ds: "ready"\. It calls itself llama3:8b\.)")))
        << answered.text;
    ASSERT_EQ(rig.events.size(), 1u);
    expectUserEvent(rig.events[0], OrvelEventKind::userAction, "provider.endpoint.test", "answered");
    EXPECT_EQ(rig.events[0].summary, "Tested the model endpoint llama3 · on this computer. It answered.");

    // The same model name: no second sentence.
    server.enqueue(ScriptedReply::canned(200, {}, R"({"model":"llama3","choices":[{"message":{"content":"ready"}}]})"));
    model->testEndpoint(endpoint);
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome.text.find("calls itself"), std::string::npos);

    server.enqueue(ScriptedReply::canned(404, {}, R"({"error":{"message":"model not found"}})"));
    model->testEndpoint(endpoint);
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome.kind, EndpointOutcome::Kind::failed);
    ASSERT_EQ(rig.events.size(), 3u);
    expectUserEvent(rig.events[2], OrvelEventKind::failure, "provider.endpoint.test", "failed");
    EXPECT_EQ(rig.registered().size(), 1u) << "testing registers nothing";
}

TEST(ProviderSettingsModel, RemovingAnEndpointTakesItsKeyOrReportsWhyNot) {
    ProviderRig rig;
    auto model = rig.make();
    model->setEndpointModelEntry("big");
    model->setEndpointURLEntry("https://models.example.com");
    model->setEndpointKeyEntry(" key-1 ");
    model->addEndpoint();
    rig.executor->runAll();
    const auto endpoint = model->state().endpoints.at(0);
    EXPECT_EQ(rig.secrets->read(endpoint.secretKey()), "key-1");
    rig.events.clear();

    // The keyring refuses and the key is still there: nothing is removed.
    rig.secrets->failWith(SecretStoreError::unavailable(2));
    model->removeEndpoint(endpoint);
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome, EndpointOutcome::failed(SecretStoreError::unavailable(2).summary()));
    EXPECT_EQ(model->state().endpoints.size(), 1u);
    EXPECT_EQ(rig.registered().size(), 1u);
    EXPECT_TRUE(rig.events.empty());

    rig.secrets->failWith(std::nullopt);
    model->removeEndpoint(endpoint);
    rig.executor->runAll();
    EXPECT_EQ(model->state().endpointOutcome, EndpointOutcome::removed("big · models.example.com"));
    EXPECT_TRUE(model->state().endpoints.empty());
    EXPECT_TRUE(ModelEndpointStore(rig.defaults).endpoints().empty());
    EXPECT_FALSE(rig.secrets->contains(endpoint.secretKey()));
    EXPECT_TRUE(rig.registered().empty());
    ASSERT_EQ(rig.events.size(), 1u);
    expectUserEvent(rig.events[0], OrvelEventKind::userAction, "provider.endpoint.remove", "removed");
    EXPECT_EQ(rig.events[0].audit->destination, "Cloud · models.example.com");
}

}  // namespace
}  // namespace orvel
