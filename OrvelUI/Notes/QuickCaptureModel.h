#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct QuickCaptureState {
    std::string text{};
    std::optional<OrvelFailure> lastFailure{};
    std::optional<std::string> savedTitle{};  // the last kept capture's title
    bool isConnected = false;                 // a note store is attached
    bool isSaving = false;                    // a capture is being written

    // There are words to keep and no capture is being written.
    bool canSave() const;
    friend bool operator==(const QuickCaptureState&, const QuickCaptureState&) = default;
};

// Files a thought as a note in one keystroke. A captured note is an ordinary
// note under the chief-of-staff office, restricted. One capture at a time: a
// second Keep while one is written is refused, so one keystroke files one
// note; words typed while it is written stay in the field when it lands.
// Lives on the screen thread; the store runs through the executor.
class QuickCaptureModel final : public Observable<QuickCaptureState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    QuickCaptureModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock);
    ~QuickCaptureModel() { *alive_ = false; }

    void attach(std::shared_ptr<NoteRepository> notes);
    void setText(std::string text);
    // Files the text as a note; `done(true)` on the screen thread when kept.
    void save(Instant now, std::function<void(bool)> done = {});
    void dismissConfirmation();
    void dismissFailure();

    static Note makeNote(const std::string& text, Instant createdAt, Instant now);

private:
    OrvelFailure failure(Instant now, std::string summary, std::string detail, std::string recovery) const;

    RecordEvent recordEvent_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<NoteRepository> store_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
