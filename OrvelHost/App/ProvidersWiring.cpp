#include <mutex>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelUI/Providers/ProviderSettingsModel.h"
#include "OrvelUI/Providers/VoiceSettingsModel.h"
#include "OrvelUI/Companies/SpendModel.h"
#include "OrvelUI/Providers/Views/ProviderSettingsPane.h"
#include "OrvelUI/Providers/Views/SpendView.h"
#include "OrvelUI/Providers/Views/VoiceSettingsPane.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "OrvelVoice/AudioOutputDevice.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "OrvelVoice/EspeakSpeechEngine.h"
#include "OrvelVoice/SpokenVoice.h"

namespace orvel {

namespace {

constexpr const char* providersCloudVoiceURL = "https://api.elevenlabs.io/v1";
constexpr const char* providersCloudVoiceModel = "eleven_multilingual_v2";

// The voices answers are spoken with, shared by the voice session and the
// Voice pane so that the pane's choices reach spoken answers. Opening the
// audio output can take a moment, so they are made on first use: by the
// first spoken answer (off the screen thread) or the first showing of the
// pane, whichever comes first.
struct ProvidersVoices {
    std::mutex mutex;
    std::shared_ptr<EspeakSpeechEngine> engine;
    std::shared_ptr<AppleSpeechSynthesizer> system;
    std::shared_ptr<ElevenLabsSynthesizer> cloud;
    std::shared_ptr<SpokenVoice> router;
    // The settings model, once made (on the screen thread).
    std::shared_ptr<VoiceSettingsModel> model;

    void build(OrvelApp::Parts& p) {
        std::lock_guard lock(mutex);
        if (router) return;
        const auto& settings = *p.options.settings;
        engine = std::make_shared<EspeakSpeechEngine>(std::make_shared<PortAudioOutputDevice>());
        system = std::make_shared<AppleSpeechSynthesizer>(settings.string(VoiceSettingsModel::synthesisVoiceKey), engine);
        auto voiceID = settings.string(VoiceSettingsModel::cloudVoiceIDKey).value_or("");
        if (voiceID.empty()) voiceID = VoiceSettingsModel::defaultCloudVoiceID;
        cloud = std::make_shared<ElevenLabsSynthesizer>(p.secrets, voiceID, providersCloudVoiceModel,
                                                        std::make_shared<CurlHttpTransport>(), providersCloudVoiceURL,
                                                        std::make_shared<PortAudioOutputDevice>());
        // A fallback may be told from any thread; the notice is the pane's.
        std::weak_ptr<ProvidersVoices> self = weak;
        router = std::make_shared<SpokenVoice>(
            system, nullptr, [self, executor = p.executor, stopping = p.stopping](Sensitivity s, const std::string& name) {
                executor->post([self, stopping, s, name] {
                    if (*stopping) return;
                    if (auto voices = self.lock(); voices && voices->model) voices->model->noteFallback(s, name);
                });
            });
        // What the settings and the keyring hold until the pane's model puts
        // it in force. The keyring is asked on the executor: its first answer
        // can wait while the session bus starts its service, and the first
        // showing of the pane builds on the screen thread.
        if (settings.boolean(VoiceSettingsModel::cloudEnabledKey).value_or(false) &&
            !settings.string(VoiceSettingsModel::cloudVoiceIDKey).value_or(voiceID).empty() && p.secrets) {
            auto held = std::make_shared<bool>(false);
            p.executor->run(
                [secrets = p.secrets, held] {
                    try {
                        *held = secrets->contains(SecretKey::elevenLabsAPIKey());
                    } catch (...) {
                        // A keyring that cannot tell holds no key.
                    }
                },
                [self, held, stopping = p.stopping] {
                    if (*stopping || !*held) return;
                    // Once made, the pane's model decides from its own answer.
                    if (auto voices = self.lock(); voices && !voices->model) voices->router->use(voices->cloud);
                });
        }
    }

    std::weak_ptr<ProvidersVoices> weak;
};

// What the spend screen reads of the shared spend model.
SpendScreenInput spendInput(const SpendModelState& m) {
    SpendScreenInput in;
    switch (m.reading) {
        case SpendReading::read:
            in.kind = SpendScreenInput::Kind::read;
            break;
        case SpendReading::unreadable:
            in.kind = SpendScreenInput::Kind::unreadable;
            break;
        case SpendReading::waitingForVault:
            in.kind = SpendScreenInput::Kind::waitingForVault;
            break;
    }
    in.report = m.report;
    in.message = m.unreadableReason;
    in.spentTodayMinorUnits = m.spentTodayMinorUnits;
    in.dailyCapMinorUnits = m.dailyCapMinorUnits;
    in.unpricedCallsToday = m.unpricedCallsToday;
    in.unpricedCallLimit = m.unpricedCallLimit;
    in.capUsed = m.capUsed();
    in.unpricedUsed = m.unpricedUsed();
    in.capProvenance = m.capProvenance();
    in.trimmedCalls = m.trimmedCalls();
    return in;
}

void wireSpend(OrvelApp::Parts& p) {
    // The office screen shares the model; whichever area comes first makes it.
    if (!p.spendModel) {
        auto made = std::make_shared<SpendModel>(SpendModel::figuresOf(p.assistant->router()), p.executor, p.scheduler,
                                                 p.options.clock);
        p.spendModel = made;
        p.onVaultOpened.push_back([made](const OpenedVault& v) { made->attach(v.store->journal()); });
        p.onOfficesChanged.push_back([made](const OfficeDirectory& d) { made->setOffices(d); });
        p.onStop.push_back({"the model spend", [made] { made->stop(); }});
    }
    p.panes[SettingsFramePane::spend] = [model = p.spendModel](const SettingsFrameState&) -> QWidget* {
        return new views::SpendView(views::SpendView::Wiring{
            [model] { return spendInput(model->state()); },
            [model](std::function<void()> changed) {
                return model->subscribe([changed](const SpendModelState&) { changed(); });
            },
            // Refreshes, then polls: starting refreshes at once; when the
            // office screen already polls, one refresh is enough.
            [model] {
                if (model->isPolling())
                    model->refresh();
                else
                    model->start();
            },
            [model] { model->stop(); }, Calendar::current()});
    };
}

}  // namespace

void wireProviders(OrvelApp::Parts& p) {
    // Journal rows go through the screens' services, which refuse them
    // while the Vault is closed.
    auto record = [services = p.services.get()](const OrvelEvent& e) { services->record(e); };

    auto providers = std::make_shared<ProviderSettingsModel>(ProviderSettingsModel::Wiring{
        p.secrets, p.assistant->router(), p.options.settings, record, std::make_shared<CurlHttpTransport>(),
        p.executor, p.options.clock});
    providers->restore();
    p.areaState.push_back(providers);
    p.panes[SettingsFramePane::providers] = [providers](const SettingsFrameState&) -> QWidget* {
        return new views::ProviderSettingsPane(*providers);
    };

    auto voices = std::make_shared<ProvidersVoices>();
    voices->weak = voices;
    p.areaState.push_back(voices);
    p.spokenVoice = [&p, voices]() -> std::shared_ptr<SpeechSynthesizing> {
        voices->build(p);
        return voices->router;
    };
    auto voiceModel = [&p, voices, record]() -> VoiceSettingsModel& {
        if (!voices->model) {
            voices->build(p);
            voices->model = std::make_shared<VoiceSettingsModel>(VoiceSettingsModel::Wiring{
                voices->system, voices->engine, voices->cloud, voices->router, p.secrets, p.options.settings, record,
                p.executor, p.options.clock, text::currentLocale()});
            voices->model->restore();
        }
        return *voices->model;
    };
    p.panes[SettingsFramePane::voice] = [&p, voiceModel](const SettingsFrameState&) -> QWidget* {
        VoiceConversation* conversation =
            p.options.conversation ? p.options.conversation.get() : static_cast<VoiceConversation*>(p.voice.get());
        return new views::VoiceSettingsPane(voiceModel(), [conversation] {
            return conversation ? conversation->conversation().mode : ConversationMode::command;
        });
    };
    wireSpend(p);
    p.onStop.push_back({"speech", [voices] {
                            std::lock_guard lock(voices->mutex);
                            if (voices->router) voices->router->stopSpeaking();
                        }});
}

}  // namespace orvel
