#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Photos/PhotoLibrary.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelConnectors/Support/SourceState.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/SourceHealthProviding.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// How the day went in pictures: how many photos were taken on a day, in
// which hours, and how many carry a place. Reads no image and never
// writes. Thread-safe; its lock is never held while the library is called.
class PhotoSource final : public SourceHealthProviding {
public:
    struct DayInPictures {
        Instant date{};             // the start of the day counted; the date as passed when not read
        int count = 0;
        std::vector<int> hours{};   // distinct hours (0-23), ascending
        int withPlace = 0;

        // "3 photos today, between 9:00 and 14:59." or "1 photo today.";
        // none without photos.
        std::optional<std::string> sentence() const;

        friend bool operator==(const DayInPictures&, const DayInPictures&) = default;
    };

    explicit PhotoSource(std::shared_ptr<PhotoLibrary> library,
                         std::shared_ptr<const Clock> clock = SystemClock::shared());

    const ConnectorID& identifier() const { return identifier_; }  // "apple.photos"
    const std::string& displayName() const { return displayName_; }  // "Photos"

    CapabilityAvailability availability() const;
    CapabilityAvailability requestAccess();
    // The photos of the day holding `date` in `calendar`. Never throws:
    // without access, the empty day of the date as passed; when no chosen
    // folder could be listed, the empty day, and `lastDayCounted` is false.
    DayInPictures day(Instant date, const Calendar& calendar);
    SourceHealth health() override;

    std::optional<Instant> lastFetch() const { return state_.lastFetch(); }
    std::optional<OrvelFailure> lastFailure() const { return state_.lastFailure(); }
    // The folders (and their sub-folders) the last reading passed over.
    std::vector<sourcefailures::Skipped> lastSkipped() const { return state_.lastSkipped(); }
    // The last day read was counted: false when no chosen folder could be
    // listed, so its empty day is no count.
    bool lastDayCounted() const { return !state_.lastReadFailed(); }

    static CapabilityAvailability availability(PhotoLibrary::Authorization authorization);

private:
    using Authorization = PhotoLibrary::Authorization;

    const ConnectorID identifier_{"apple.photos"};
    const std::string displayName_{"Photos"};
    std::shared_ptr<PhotoLibrary> library_;
    std::shared_ptr<const Clock> clock_;
    SourceState state_;
};

}  // namespace orvel

template <>
struct std::hash<orvel::PhotoSource::DayInPictures> {
    std::size_t operator()(const orvel::PhotoSource::DayInPictures& day) const noexcept;
};
