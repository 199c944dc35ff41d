#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "OrvelCore/People/MeetingDossier.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct MeetingPrepState {
    std::optional<MeetingDossier> dossier;
    bool isLoading = false;

    friend bool operator==(const MeetingPrepState&, const MeetingPrepState&) = default;
};

// Keeps the dossier of the meeting about to start current: a pulse every
// 180 seconds on the scheduler, and a refresh whenever Today is shown or the
// day is rebuilt. The build runs off the screen thread; a refresh while one
// runs is dropped. The first dossier of each calendar event is journaled
// once ("meeting.prepared"). Lives on the screen thread.
class MeetingPrepModel final : public Observable<MeetingPrepState> {
public:
    using Build = std::function<std::optional<MeetingDossier>(Instant now)>;
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    static constexpr double pulse = 180;

    MeetingPrepModel(Build build, RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                     std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const Clock> clock);
    ~MeetingPrepModel();

    const std::optional<MeetingDossier>& dossier() const { return state().dossier; }

    // Takes effect from the next refresh.
    void attach(Build build);
    // `done` runs on the screen thread when this refresh has finished, or
    // at once when it was dropped.
    void refresh(Instant now, std::function<void()> done = {});
    // A refresh now, then one every pulse; a second start does nothing.
    void start();
    void stop();
    bool isPulsing() const { return ticker_ != nullptr; }

    // "Prepared for “Budget review” — 3 attendees, 2 waiting on a reply, 1 open item."
    static std::string preparedSummary(const MeetingDossier& dossier);
    static OrvelEvent preparedEntry(const MeetingDossier& dossier, Instant now);

private:
    Build build_;
    RecordEvent recordEvent_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<ScheduledAction> ticker_;
    std::set<std::string> journaled_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
