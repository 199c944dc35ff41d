/*
 * Tests VoiceSettingsModel against real synthesizers and a real router whose outer edges are
 * replaced: a listed-voices engine, in-memory secret and settings stores, a loopback HTTP server
 * and a null audio device. VoiceRig holds these shared parts, and a model made from it queues its
 * slow work on a manual executor. A test therefore calls the model, looks at the state before
 * anything has run, drains the executor, and then looks at the state, the stores, the router and
 * the journaled events. Because the stores belong to the rig, making a second model from the same
 * rig stands for a restart.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelUI/Providers/VoiceSettingsModel.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "OrvelVoice/AudioOutputDevice.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "OrvelVoice/SpokenVoice.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/ManualExecutor.h"
#include "Support/SplitExecutor.h"
#include "OrvelUI/Providers/VoicePanePresenter.h"

namespace orvel {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedReply;

// Installed voices as listed; every utterance ends at once.
class ListedVoicesEngine final : public SpeechOutputEngine {
public:
    std::vector<SystemVoice> installed;
    std::vector<Utterance> spoken;

    bool isSpeaking() override { return false; }
    // The end notice is called before speak() returns, so a caller has to cope with an utterance
    // that ends while it is still being started. The utterance is recorded first, which lets tests
    // check its text and voice afterwards.
    void speak(Utterance utterance, EndNotice onEnd) override {
        spoken.push_back(utterance);
        onEnd(utterance.id, false);
    }
    void stopImmediately() override {}
    double defaultRate() override { return 175; }
    // The list is read at call time, so a test fills `installed` before it calls load().
    std::vector<SystemVoice> voices() override { return installed; }
};

// Member order matters here, since members are initialised in the order they are declared:
// `system` needs `engine`, `cloud` needs `secrets` and the server's address, and `router` needs
// `system`. Moving one of them above what it uses would read an object that does not exist yet.
struct VoiceRig {
    std::shared_ptr<ListedVoicesEngine> engine = std::make_shared<ListedVoicesEngine>();
    std::shared_ptr<AppleSpeechSynthesizer> system = std::make_shared<AppleSpeechSynthesizer>(std::nullopt, engine);
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<testing::InMemorySettingsStore> defaults = std::make_shared<testing::InMemorySettingsStore>();
    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();
    LoopbackHttpServer server;
    // The cloud voice uses the real HTTP transport but is pointed at the loopback server, so its
    // requests can be scripted and inspected, and no sound is played.
    std::shared_ptr<ElevenLabsSynthesizer> cloud = std::make_shared<ElevenLabsSynthesizer>(
        secrets, "", "model", std::make_shared<CurlHttpTransport>(), server.url("/v1"),
        std::make_shared<NullAudioOutputDevice>());
    std::shared_ptr<SpokenVoice> router = std::make_shared<SpokenVoice>(system, nullptr, nullptr);
    std::vector<OrvelEvent> events;

    std::unique_ptr<VoiceSettingsModel> make() {
        // The event callback captures the rig by pointer, so the rig has to stay in place and
        // outlive each model made from it. The tests get this by declaring the rig before the
        // model.
        return std::make_unique<VoiceSettingsModel>(VoiceSettingsModel::Wiring{
            system, engine, cloud, router, secrets, defaults, [this](const OrvelEvent& e) { events.push_back(e); },
            executor, std::make_shared<testing::FixedClock>(), "en_GB"});
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        // Reads the audit part of each event without checking it, so it suits only tests whose
        // events all carry one.
        for (const auto& e : events) out.push_back(e.audit->action);
        return out;
    }
};

// The language is the same for each voice, so cases differ only in identifier, name and quality.
SystemVoice voice(std::string id, std::string name, SystemVoice::Quality q = SystemVoice::Quality::standard) {
    return {std::move(id), "en-gb", std::move(name), q};
}

// A keyring that counts the questions put to it.
class CountingVoiceKeyring final : public testing::InMemorySecretStore {
public:
    // Only contains() is counted; reading or storing a secret leaves `asked` as it is.
    bool contains(const SecretKey& key) override {
        ++asked;
        return InMemorySecretStore::contains(key);
    }
    std::atomic<int> asked = 0;
};

// Making the model asks the keyring nothing on the screen thread; the router
// keeps its voice until the answer lands, and an answer read before a
// removal of the key landed is dropped.
TEST(VoiceSettingsModel, TheKeyringIsAskedOffTheScreenThreadAndAStaleAnswerIsDropped) {
    VoiceRig rig;
    auto secrets = std::make_shared<CountingVoiceKeyring>();
    // This executor lets a test run the jobs and deliver their continuations separately, which is
    // what makes it possible to land answers out of order.
    auto executor = std::make_shared<testing::SplitExecutor>();
    auto make = [&] {
        auto model = std::make_unique<VoiceSettingsModel>(VoiceSettingsModel::Wiring{
            rig.system, rig.engine, rig.cloud, rig.router, secrets, rig.defaults, {}, executor,
            std::make_shared<testing::FixedClock>(), "en_GB"});
        model->restore();
        return model;
    };
    rig.defaults->setBoolean(VoiceSettingsModel::cloudEnabledKey, true);
    secrets->store("sk_voice", SecretKey::elevenLabsAPIKey());
    auto model = make();
    EXPECT_EQ(secrets->asked, 0) << "asked on the screen thread";
    EXPECT_EQ(presentVoicePane(model->state(), ConversationMode::command).keyAsking,
              "Asking the keyring whether it holds the key…");
    EXPECT_EQ(rig.router->preferred(), nullptr);
    // Jobs first, so the keyring is asked; then the rest, so the answer reaches the model. Only
    // after both does the router get the cloud voice.
    executor->runAllJobs();
    executor->runAll();
    EXPECT_TRUE(model->state().isCloudVoiceLive());
    EXPECT_FALSE(presentVoicePane(model->state(), ConversationMode::command).keyAsking);
    EXPECT_EQ(rig.router->preferred(), rig.cloud);

    // Read "held", then the removal lands before that answer does.
    model = make();
    EXPECT_EQ(rig.router->preferred(), rig.cloud) << "kept while the keyring is asked";
    // The order is the point of this part. The first line reads "held" but leaves the answer
    // undelivered, the removal is then requested and carried out, and its continuation, being the
    // newest, lands first. The final runAll() delivers the old "held", which would bring the key
    // back in the state if the model did not recognise it as out of date.
    executor->runAllJobs();
    model->removeCloudKey();
    executor->runAllJobs();
    executor->runNewestContinuation();
    executor->runAll();
    EXPECT_FALSE(model->state().hasCloudKey);
    EXPECT_FALSE(model->state().isAskingKeyring);
    EXPECT_EQ(rig.router->preferred(), nullptr);
}

TEST(VoiceSettingsModel, LoadingSettlesTheChosenSystemVoice) {
    struct Case {
        std::string name;
        std::vector<SystemVoice> installed;
        std::optional<std::string> stored;
        std::optional<std::string> chosen;
        bool onlyCompact;
    };
    // A stored voice is kept if it is still installed, as with "b". One that is gone gives way to
    // "a" from the list, or to no voice when nothing is installed. With nothing stored, the
    // enhanced "e" wins over the standard "a" listed before it. An empty list does not count as
    // having only compact voices.
    const std::vector<Case> cases{
        {"no voices", {}, "gone", std::nullopt, false},
        {"stored voice gone", {voice("a", "Alan"), voice("b", "Beth")}, "gone", "a", true},
        {"stored voice kept", {voice("a", "Alan"), voice("b", "Beth")}, "b", "b", true},
        {"one better voice", {voice("a", "Alan"), voice("e", "Eve", SystemVoice::Quality::enhanced)}, std::nullopt,
         "e", false},
    };
    for (const auto& c : cases) {
        VoiceRig rig;
        rig.engine->installed = c.installed;
        // Storing nothing differs from storing an unknown identifier, so the key is written only
        // for cases that have one.
        if (c.stored) rig.defaults->setString(VoiceSettingsModel::synthesisVoiceKey, *c.stored);
        auto model = rig.make();
        model->load();
        rig.executor->runAll();
        // The state, the stored setting and the synthesizer have to agree after loading. With no
        // voices this means the stale "gone" is cleared from the settings as well.
        EXPECT_EQ(model->state().selectedID, c.chosen) << c.name;
        EXPECT_EQ(rig.defaults->string(VoiceSettingsModel::synthesisVoiceKey), c.chosen) << c.name;
        EXPECT_EQ(rig.system->voiceIdentifier(), c.chosen) << c.name;
        EXPECT_EQ(model->state().hasOnlyCompactVoices(), c.onlyCompact) << c.name;
        EXPECT_TRUE(rig.events.empty()) << c.name << ": loading journals nothing";
    }
}

TEST(VoiceSettingsModel, ChoosingAVoiceIsKeptAndJournaledOnlyWhenOffered) {
    VoiceRig rig;
    rig.engine->installed = {voice("a", "Alan"), voice("b", "Beth")};
    auto model = rig.make();
    model->load();
    rig.executor->runAll();
    EXPECT_EQ(model->state().options.at(0).language, "English");

    model->select("b", true);
    rig.executor->runAll();
    EXPECT_EQ(rig.system->voiceIdentifier(), "b");
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].summary, "Set the Orvel voice to Beth.");
    EXPECT_EQ(rig.events[0].audit->result, "Beth");

    // An identifier that is not among the options is still stored, but there is no name to put in
    // the journal, so the event count stays at one.
    model->select("not-installed", true);
    rig.executor->runAll();
    EXPECT_EQ(rig.defaults->string(VoiceSettingsModel::synthesisVoiceKey), "not-installed");
    EXPECT_EQ(rig.events.size(), 1u);

    // A new model reads the choice back.
    model->select("b", false);
    rig.executor->runAll();
    EXPECT_EQ(rig.make()->state().selectedID, "b");
}

TEST(VoiceSettingsModel, TheCloudVoiceIsLiveOnlyWithSwitchKeyAndVoice) {
    VoiceRig rig;
    auto model = rig.make();
    EXPECT_EQ(model->state().cloudVoiceID, VoiceSettingsModel::defaultCloudVoiceID);

    // The switch alone is not enough: without a key the router gets no preferred voice, though
    // turning the switch on is journaled.
    model->setCloudVoiceEnabled(true);
    rig.executor->runAll();
    EXPECT_FALSE(model->state().isCloudVoiceLive());
    EXPECT_EQ(rig.router->preferred(), nullptr) << "no key yet";

    // An entry of only white space counts as no key and stores nothing.
    model->setCloudKeyEntry(" \t");
    model->saveCloudKey();
    rig.executor->runAll();
    EXPECT_FALSE(model->state().hasCloudKey);

    // Surrounding white space is trimmed before storing, as a pasted key often brings a line break
    // with it. The second press must not store twice; the list of actions at the end of the test
    // holds a single "voice.credential.store".
    model->setCloudKeyEntry("  sk_voice\n");
    model->saveCloudKey();
    model->saveCloudKey();  // pressed again before the first landed
    EXPECT_FALSE(rig.secrets->contains(SecretKey::elevenLabsAPIKey())) << "the keyring is not written on the screen thread";
    EXPECT_FALSE(model->state().hasCloudKey);
    rig.executor->runAll();
    EXPECT_EQ(rig.secrets->read(SecretKey::elevenLabsAPIKey()), "sk_voice");
    EXPECT_TRUE(model->state().isCloudVoiceLive());
    EXPECT_EQ(rig.router->preferred(), rig.cloud);

    // An ID of only spaces takes the cloud voice out of use at once, even with switch and key in
    // place. A model made afterwards starts from the default ID again.
    model->setCloudVoiceID("  ");
    rig.executor->runAll();
    EXPECT_FALSE(model->state().isCloudVoiceLive());
    EXPECT_EQ(rig.router->preferred(), nullptr);
    EXPECT_EQ(rig.defaults->string(VoiceSettingsModel::cloudVoiceIDKey), "");
    EXPECT_EQ(rig.make()->state().cloudVoiceID, VoiceSettingsModel::defaultCloudVoiceID) << "after a restart";

    // A usable ID, trimmed like the key, brings the cloud voice back without the switch or the key
    // being touched.
    model->setCloudVoiceID(" voice42 ");
    rig.executor->runAll();
    EXPECT_EQ(rig.cloud->voiceID(), "voice42");
    EXPECT_EQ(rig.router->preferred(), rig.cloud);

    model->removeCloudKey();

    rig.executor->runAll();
    EXPECT_EQ(rig.router->preferred(), nullptr);
    // Three actions in all: the empty key entry, the repeated press and both changes of voice ID
    // journal nothing.
    EXPECT_EQ(rig.actions(), (std::vector<std::string>{"voice.cloud.enable", "voice.credential.store",
                                                       "voice.credential.remove"}));
    EXPECT_EQ(rig.events[0].audit->destination, "Cloud · ElevenLabs");
    EXPECT_EQ(rig.events[0].audit->toolOrModel, "ElevenLabs");
}

TEST(VoiceSettingsModel, KeyFailuresAreShownNotJournaled) {
    VoiceRig rig;
    auto model = rig.make();
    model->setCloudKeyEntry("sk_voice");
    // The failure stays in force for later calls until failWith(std::nullopt) lifts it.
    rig.secrets->failWith(SecretStoreError::unavailable(1));
    model->saveCloudKey();
    rig.executor->runAll();
    EXPECT_EQ(model->state().cloudOutcome, CloudVoiceOutcome::failed(SecretStoreError::unavailable(1).summary()));
    // The typed key survives a failed save, so the retry below can call saveCloudKey() without
    // entering it again.
    EXPECT_EQ(model->state().cloudKeyEntry, "sk_voice");
    EXPECT_TRUE(rig.events.empty());

    // A stored key the keyring will not remove is not reported as removed.
    rig.secrets->failWith(std::nullopt);
    model->saveCloudKey();
    rig.executor->runAll();
    // The successful save has journaled an event; clearing the list lets the check below speak for
    // the removal alone.
    rig.events.clear();
    rig.secrets->failWith(SecretStoreError::unavailable(2));
    model->removeCloudKey();
    rig.executor->runAll();
    EXPECT_EQ(model->state().cloudOutcome, CloudVoiceOutcome::failed(SecretStoreError::unavailable(2).summary()));
    EXPECT_TRUE(model->state().hasCloudKey);
    EXPECT_TRUE(rig.events.empty());

    // With nothing stored, a removal still counts and is journaled.
    rig.secrets->failWith(std::nullopt);
    // The first call removes the key saved above, the second finds nothing to remove, and each
    // adds an event, hence two.
    model->removeCloudKey();
    rig.executor->runAll();
    model->removeCloudKey();
    rig.executor->runAll();
    EXPECT_EQ(model->state().cloudOutcome, CloudVoiceOutcome::removed());
    EXPECT_EQ(rig.events.size(), 2u);
}

TEST(VoiceSettingsModel, PreviewSpeaksThroughTheVoiceThatWouldSpeakNow) {
    VoiceRig rig;
    rig.engine->installed = {voice("a", "Alan")};
    auto model = rig.make();
    model->load();
    rig.executor->runAll();
    // The flag is set at once, before the executor has run, and cleared when the utterance has
    // ended. With no cloud voice live, the chosen system voice speaks.
    model->preview();
    EXPECT_TRUE(model->state().isPreviewing);
    rig.executor->runAll();
    ASSERT_EQ(rig.engine->spoken.size(), 1u);
    EXPECT_EQ(rig.engine->spoken[0].text, VoiceSettingsModel::sampleSentence);
    EXPECT_EQ(rig.engine->spoken[0].voiceIdentifier, "a");
    EXPECT_FALSE(model->state().isPreviewing);

    // The live cloud voice speaks instead; its refusal becomes the outcome.
    rig.secrets->store("bad-key", SecretKey::elevenLabsAPIKey());
    auto cloudModel = rig.make();
    cloudModel->setCloudVoiceEnabled(true);
    rig.executor->runAll();
    cloudModel->restore();
    // The reply is queued before the preview that will ask for it. A 401 is used because the
    // preview must report a refused key rather than quietly speak through the system voice, so the
    // engine's count has to stay at one.
    rig.server.enqueue(ScriptedReply::canned(401, {}, R"({"detail":{"message":"Invalid API key"}})"));
    cloudModel->preview();
    rig.executor->runAll();
    EXPECT_EQ(rig.engine->spoken.size(), 1u);
    EXPECT_EQ(cloudModel->state().cloudOutcome.kind, CloudVoiceOutcome::Kind::failed);
    // rfind with position 0 tests for a prefix, which pins the opening of the message and leaves
    // the rest open.
    EXPECT_EQ(cloudModel->state().cloudOutcome.message.rfind("Orvel could not speak: ", 0), 0u)
        << cloudModel->state().cloudOutcome.message;
    ASSERT_EQ(rig.server.requests().size(), 1u);
    EXPECT_NE(rig.server.requests()[0].target.find(VoiceSettingsModel::defaultCloudVoiceID), std::string::npos);
}

TEST(VoiceSettingsModel, FallbackNoticeNamesTheMaterialAndTheVoice) {
    VoiceRig rig;
    auto model = rig.make();
    // Two notices in a row: the later one replaces the earlier, so only Restricted and ElevenLabs
    // appear in the sentence. Neither the notice nor its dismissal waits for the executor.
    model->noteFallback(Sensitivity::internal, "Other");
    model->noteFallback(Sensitivity::restricted, "ElevenLabs");
    EXPECT_EQ(model->state().lastFallback,
              "That answer drew on Restricted material, so Orvel used the on-device voice instead of ElevenLabs. "
              "Nothing was sent.");
    model->dismissFallback();
    EXPECT_FALSE(model->state().lastFallback);
    EXPECT_TRUE(rig.events.empty());
}

}  // namespace
}  // namespace orvel
