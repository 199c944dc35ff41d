/*
 * Checks how SpokenVoice shares answers between an on-device voice and a preferred cloud voice. A
 * test builds a rig, sends text with a sensitivity through the router, then reads what the
 * recording voices and the notice list collected. The router compares the sensitivity with the
 * preferred voice's ceiling, falls back to the device voice when it is too high, and reports that
 * fallback through a callback.
 */
#include <gtest/gtest.h>

#include "OrvelVoice/SpokenVoice.h"

namespace orvel {
namespace {

struct RouterVoice final : SpeechSynthesizing {
    RouterVoice(std::string name, Sensitivity ceiling) : name(std::move(name)), ceiling(ceiling) {}
    SpeechProviderID identifier() const override { return SpeechProviderID(name); }
    std::string displayName() const override { return name; }
    bool isOnDevice() const override { return false; }
    DataResidency dataResidency() const override { return DataResidency::cloud(name); }
    Sensitivity maxSensitivityAccepted() const override { return ceiling; }
    void speak(const std::string& text) override { spoken.push_back(text); }
    void stopSpeaking() override { ++stops; }

    std::string name;
    Sensitivity ceiling;
    std::vector<std::string> spoken;
    int stops = 0;
};

// Member order matters: the router is built from both voices, and its callback writes to notices
// through this, so they must be declared before it and the rig must stay where it was built.
struct RouterRig {
    std::shared_ptr<RouterVoice> device = std::make_shared<RouterVoice>("device", Sensitivity::restricted);
    std::shared_ptr<RouterVoice> cloud = std::make_shared<RouterVoice>("Cloud", Sensitivity::confidential);
    std::vector<std::pair<Sensitivity, std::string>> notices;
    SpokenVoice router{device, cloud, [this](Sensitivity s, const std::string& name) { notices.emplace_back(s, name); }};
};

TEST(SpokenVoice, PicksThePreferredVoiceOnlyWhereItMayHear) {
    struct Case {
        Sensitivity sensitivity;
        const char* voice;
        bool notice;
    };
    // The cloud ceiling is confidential, so confidential still goes there, while restricted goes
    // to the device and leaves one notice naming the voice passed over.
    for (auto c : {Case{Sensitivity::general, "Cloud", false}, Case{Sensitivity::confidential, "Cloud", false},
                   Case{Sensitivity::restricted, "device", true}}) {
        RouterRig rig;
        rig.router.speak(SpokenAnswer{"answer", c.sensitivity});
        auto& chosen = std::string(c.voice) == "Cloud" ? rig.cloud : rig.device;
        EXPECT_EQ(chosen->spoken, std::vector<std::string>{"answer"});
        EXPECT_EQ(rig.notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(rig.notices[0], std::pair(Sensitivity::restricted, std::string("Cloud")));
        }
        EXPECT_EQ(rig.router.active(), nullptr);
    }
}

TEST(SpokenVoice, PlainTextIsRestrictedAndNoPreferredVoiceMeansNoNotice) {
    RouterRig rig;
    // A bare string carries no sensitivity and is treated as restricted, hence the device voice
    // and the first notice.
    rig.router.speak(std::string("hello"));
    EXPECT_EQ(rig.device->spoken.size(), 1u);
    EXPECT_EQ(rig.notices.size(), 1u);

    rig.router.use(nullptr);
    // General text would suit a cloud voice, but none is set, so the device speaks without a
    // second notice. Empty text is passed on too, which makes the device count 2.
    rig.router.speak(SpokenAnswer{"", Sensitivity::general});
    EXPECT_EQ(rig.device->spoken.size(), 2u);
    EXPECT_EQ(rig.notices.size(), 1u);
    EXPECT_EQ(rig.router.dataResidency(), DataResidency::onDevice());

    auto equal = std::make_shared<RouterVoice>("Exact", Sensitivity::general);
    rig.router.use(equal);
    rig.router.speak(SpokenAnswer{"g", Sensitivity::general});
    EXPECT_EQ(equal->spoken.size(), 1u);  // an equal ceiling is enough
}

TEST(SpokenVoice, StopReachesEveryVoice) {
    RouterRig rig;
    rig.router.stopSpeaking();
    EXPECT_EQ(rig.device->stops, 1);
    EXPECT_EQ(rig.cloud->stops, 1);
    EXPECT_EQ(rig.router.active(), nullptr);
}

}  // namespace
}  // namespace orvel
