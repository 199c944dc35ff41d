#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "OrvelCore/Net/HttpTransport.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelIntelligence/Answers/AnswerService.h"
#include "OrvelVoice/SpeechSynthesizing.h"
#include "OrvelVoice/SpokenAnswer.h"

namespace orvel {

class VaultStore;
class OfficeDirectory;
class SemanticIndex;
class ContextAssembler;
class ConstitutionRepository;

// The assistant's engines as the desktop app holds them: the model router
// with the providers the owner's settings allow, the context assembler and
// the answer service once the Vault is open, and the voices answers are
// spoken with. Built once by the composition root; thread-safe.
class DesktopAssistant {
public:
    struct Wiring {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<HttpTransport> http;
        std::shared_ptr<const Clock> clock;
    };

    explicit DesktopAssistant(Wiring wiring);

    // Registers the providers the settings allow, with the daily cap: the
    // cloud provider while "orvel.providers.cloudEnabled" is on, and every
    // saved endpoint. The on-device provider only where the system has a
    // built-in model, which this build does not.
    void registerProviders();
    // The Vault opened: the router journals and keeps its bundles there, and
    // answers can be worked out from its records.
    void attach(const VaultStore& vault, const OfficeDirectory& offices);

    ModelRouter& router() { return router_; }
    // The answer service once the Vault is open; none before. Each call
    // reads the owner's constitution as stored now, so a statement saved a
    // moment ago steers the next answer.
    std::shared_ptr<AnswerService> answers() const;
    // The wording index the answers rank memory with, shared with the
    // search; none before the Vault is open.
    std::shared_ptr<SemanticIndex> index() const;

    // A question asked out loud, answered in the spoken style; throws when
    // no answer can be worked out (the Vault not open, no provider, …).
    SpokenAnswer answerAloud(const std::string& question);

    // The voice answers are spoken with: the system voice, and the cloud
    // voice where the owner enabled it, stored its key and chose a voice.
    std::shared_ptr<SpeechSynthesizing> makeVoice();

private:
    Wiring w_;
    ModelRouter router_;
    mutable std::mutex mutex_;
    std::shared_ptr<ConstitutionRepository> constitution_;
    std::shared_ptr<ContextAssembler> assembler_;
    std::shared_ptr<AnswerService> answers_;
    std::shared_ptr<SemanticIndex> index_;
};

}  // namespace orvel
