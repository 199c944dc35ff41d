/*
 * Turns the owner's settings and the opened Vault into working answers and a voice. Providers are
 * registered on the router from the settings; once `attach` has supplied the Vault's stores,
 * `answers()` hands out the answer service, and `answerAloud` goes through it. The mutex guards
 * the four objects `attach` publishes, while the router and the wiring sit outside it. Slow or
 * fallible work, such as building those objects or loading the constitution, is kept outside the
 * lock.
 */
#include "OrvelHost/App/DesktopAssistant.h"

#include "OrvelCore/Authority/Constitution.h"
#include "OrvelCore/Authority/ConstitutionRepository.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelIntelligence/Context/ContextAssembler.h"
#include "OrvelIntelligence/Context/SemanticIndex.h"
#include "OrvelIntelligence/Providers/AnthropicProvider.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "OrvelVoice/AudioOutputDevice.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "OrvelVoice/EspeakSpeechEngine.h"
#include "OrvelVoice/SpokenVoice.h"

namespace orvel {

namespace {

// Settings are saved under these exact names, so changing one makes the owner's stored choice read
// as absent and the default apply.
constexpr const char* cloudEnabledKey = "orvel.providers.cloudEnabled";
constexpr const char* claudeModelKey = "orvel.providers.claudeModel";
// Whole cents: 500 stands for five dollars.
constexpr const char* dailyCapKey = "orvel.providers.dailyCapCents";
constexpr const char* synthesisVoiceKey = "orvel.voice.synthesisVoice";
constexpr const char* cloudVoiceEnabledKey = "orvel.voice.cloudEnabled";
constexpr const char* cloudVoiceIDKey = "orvel.voice.cloudVoiceID";
constexpr const char* cloudVoiceBaseURL = "https://api.elevenlabs.io/v1";
constexpr const char* cloudVoiceModel = "eleven_multilingual_v2";

}  // namespace

// `w_` is declared before `router_` and so is initialised first; that is why the clock is taken
// from `w_` and not from the moved-from parameter. The router starts with no providers and no
// stores.
DesktopAssistant::DesktopAssistant(Wiring wiring)
    : w_(std::move(wiring)), router_({}, nullptr, nullptr, w_.clock) {}

// Reads the settings once, at the call; a setting changed later has no effect on the router until
// this runs again.
void DesktopAssistant::registerProviders() {
    const auto& settings = *w_.settings;
    // Absent: five dollars a day; -1: no cap.
    const auto cap = settings.integer(dailyCapKey).value_or(500);
    // Any negative value lifts the cap, not just -1. Zero is kept as a real limit of nothing: 0
    // gives a cap of 0 cents, -1 gives no cap.
    router_.setDailySpendLimit(cap < 0 ? std::nullopt : std::optional<std::int64_t>(cap));

    // The switch counts as off when it was never set, so the cloud provider needs a deliberate yes
    // from the owner as well as a secret store to read its key from.
    if (settings.boolean(cloudEnabledKey).value_or(false) && w_.secrets) {
        // A stored name that matches no known model falls back to the default instead of leaving
        // the provider out.
        const auto model = fromRawValue<ClaudeModel>(settings.string(claudeModelKey).value_or(""))
                               .value_or(ClaudeModel::opus5);
        router_.registerProvider(std::make_shared<AnthropicProvider>(model, w_.secrets, w_.http));
    }
    // Saved endpoints do not depend on the cloud switch; they are registered even while it is off.
    for (const auto& endpoint : ModelEndpointStore(w_.settings).endpoints())
        router_.registerProvider(std::make_shared<OpenAICompatibleProvider>(endpoint, w_.secrets, w_.http));
}

namespace {

// The constitution in force: the owner's as stored, else the shipped one
// (also when the stored one cannot be read).
Constitution constitutionIn(ConstitutionRepository& store) {
    // Nothing stored and a failed load end the same way, so a damaged record cannot stop answers
    // from being given.
    try {
        if (auto stored = store.load()) return *stored;
    } catch (...) {
    }
    return Constitution::asShipped();
}

}  // namespace

// Everything is built first and the lock taken only to publish, so a thread in `answers()` never
// waits on the building and never sees an assembler without its service.
void DesktopAssistant::attach(const VaultStore& vault, const OfficeDirectory& offices) {
    router_.attach(vault.journal(), vault.contexts());
    router_.attach(vault.jobs());
    auto constitution = vault.constitution();
    // This runs on the screen thread as the Vault opens: the stored
    // constitution is read where answers are handed out, off it.
    auto assembler = std::make_shared<ContextAssembler>(Constitution::asShipped(), vault.memory(), vault.journal());
    auto index = std::make_shared<SemanticIndex>("en");
    assembler->attach(index);
    assembler->attach(offices);
    std::lock_guard lock(mutex_);
    constitution_ = std::move(constitution);
    assembler_ = assembler;
    answers_ = std::make_shared<AnswerService>(assembler, router_);
    index_ = std::move(index);
}

// Copies the pointers under the lock, then refreshes the shared assembler from the store. The
// copies keep the objects alive if `attach` swaps in new ones meanwhile. It may read storage, so
// keep it off the screen thread.
std::shared_ptr<AnswerService> DesktopAssistant::answers() const {
    std::shared_ptr<ConstitutionRepository> constitution;
    std::shared_ptr<ContextAssembler> assembler;
    std::shared_ptr<AnswerService> answers;
    {
        std::lock_guard lock(mutex_);
        constitution = constitution_;
        assembler = assembler_;
        answers = answers_;
    }
    // Read outside the lock: the store has its own.
    if (constitution && assembler) assembler->adopt(constitutionIn(*constitution));
    return answers;
}

std::shared_ptr<SemanticIndex> DesktopAssistant::index() const {
    std::lock_guard lock(mutex_);
    return index_;
}

// Blocks until the answer is worked out. Besides the check below, whatever the answer service
// throws passes straight to the caller.
SpokenAnswer DesktopAssistant::answerAloud(const std::string& question) {
    auto answers = this->answers();
    if (!answers) throw OrvelError("Orvel cannot work out answers until the Vault is open.");
    const auto answer = answers->answer(question, AnswerStyle::spoken, Office::chiefOfStaff(), false, std::nullopt, {},
                                        w_.clock->now());
    // The highest sensitivity travels with the text, so whoever speaks it can still take that into
    // account.
    return SpokenAnswer{answer.text, answer.maxSensitivity()};
}

// Settings are read at the call, so a voice already made keeps the choices it was made with.
std::shared_ptr<SpeechSynthesizing> DesktopAssistant::makeVoice() {
    const auto& settings = *w_.settings;
    auto engine = std::make_shared<EspeakSpeechEngine>(std::make_shared<PortAudioOutputDevice>());
    auto system = std::make_shared<AppleSpeechSynthesizer>(settings.string(synthesisVoiceKey), engine);
    std::shared_ptr<SpeechSynthesizing> cloud;
    const auto voiceID = settings.string(cloudVoiceIDKey).value_or("");
    // All four conditions must hold: switch on, voice chosen, secret store present, key stored.
    // Otherwise `cloud` stays null and `SpokenVoice` has the system voice alone.
    if (settings.boolean(cloudVoiceEnabledKey).value_or(false) && !voiceID.empty() && w_.secrets &&
        w_.secrets->contains(SecretKey::elevenLabsAPIKey()))
        cloud = std::make_shared<ElevenLabsSynthesizer>(w_.secrets, voiceID, cloudVoiceModel, w_.http, cloudVoiceBaseURL,
                                                        std::make_shared<PortAudioOutputDevice>());
    // The voice settings screen turns a fallback into a notice; until it
    // exists the fallback simply speaks on this computer.
    return std::make_shared<SpokenVoice>(system, cloud, nullptr);
}

}  // namespace orvel
