#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Shell/VoiceConversation.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

class PolicyEngine;

// The result of the last save.
struct MemoryCaptureOutcome {
    enum class Case { saved, failed, idle };
    Case kind = Case::idle;
    std::string title{};  // saved: the record's trimmed title
    MemoryKind memoryKind = MemoryKind::fact;
    std::optional<OrvelFailure> failure{};

    static MemoryCaptureOutcome saved(std::string title, MemoryKind kind) {
        return {Case::saved, std::move(title), kind, std::nullopt};
    }
    static MemoryCaptureOutcome failed(OrvelFailure failure) { return {Case::failed, {}, {}, std::move(failure)}; }
    friend bool operator==(const MemoryCaptureOutcome&, const MemoryCaptureOutcome&) = default;
};

struct MemoryCaptureState {
    MemoryKind kind = MemoryKind::fact;
    std::string title{};
    std::string body{};
    Office office = Office::chiefOfStaff();
    Sensitivity sensitivity = Sensitivity::internal;
    bool sensitivityWasChosen = false;
    Confidence::Band confidence = Confidence::Band::high;
    std::string rationale{};  // a decision's reasoning
    bool needsTranscriptConfirmation = false;
    bool transcriptConfirmed = false;
    MemoryCaptureOutcome outcome{};
    bool isSaving = false;
    bool isAttached = false;  // a memory store and the policy engine are there

    // Why Save is off, the first that holds; none when nothing blocks.
    std::optional<std::string> blockedReason() const;
    bool canSave() const { return !isSaving && !blockedReason(); }
    friend bool operator==(const MemoryCaptureState&, const MemoryCaptureState&) = default;
};

// The save-to-memory form: one typed memory entry being written, whether it
// may be saved and why not, and the save itself. Every record goes to the
// policy engine with the owner's in-app confirmation before the store takes
// it; each finished save, stored or not, becomes one journal event.
//
// Lives on the screen thread; the sanction, the store and the journal run
// through the executor. It is also what the voice bar fills from a finished
// voice turn.
class MemoryCaptureModel final : public Observable<MemoryCaptureState>, public TranscriptCapture {
public:
    // Writes one journal event; called off the screen thread, may throw.
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    MemoryCaptureModel(std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock, RecordEvent recordEvent);
    ~MemoryCaptureModel() override { *alive_ = false; }

    // The Vault opened: its memory store, and the policy engine over its
    // journal.
    void attach(std::shared_ptr<MemoryRepository> memory, std::shared_ptr<PolicyEngine> engine);

    void setKind(MemoryKind kind);
    void setTitle(std::string title);
    void setBody(std::string body);
    // The sensitivity follows the office until the owner picks one.
    void setOffice(Office office);
    void setSensitivity(Sensitivity sensitivity);
    void setConfidence(Confidence::Band band);
    void setRationale(std::string rationale);
    void setTranscriptConfirmed(bool confirmed);

    void reset();
    void loadFromTranscript(const std::string& text, bool wasUncertain) override;
    // Saves the entry unless it is blocked or a save is under way.
    void save();

    static Sensitivity suggestedSensitivity(const Office& office);
    static std::string suggestedTitle(std::string_view text);
    static std::set<DataClass> dataClasses(const Office& office);
    // The record the form stands for at `now`.
    MemoryRecord makeRecord(Instant now) const;

private:
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    RecordEvent recordEvent_;
    std::shared_ptr<MemoryRepository> memory_;
    std::shared_ptr<PolicyEngine> engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
