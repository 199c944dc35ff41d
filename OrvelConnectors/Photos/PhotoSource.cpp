/*
 * Counts a day's photos and turns the library's access state and read problems into availability
 * and health. day() checks access, fetches the assets between two day boundaries, sums them up and
 * records the outcome in state_, from which health() answers later. A day without photos, a lack
 * of access and folders that could not be listed all give a count of 0; what sets them apart is
 * the health, not the count.
 */
#include "OrvelConnectors/Photos/PhotoSource.h"

#include <set>

#include "OrvelConnectors/Support/HashCombine.h"
#include "OrvelConnectors/Support/SourceFailures.h"

namespace orvel {

namespace {
constexpr auto kPhotos = PermissionDenial::Capability::photos;

bool mayRead(PhotoLibrary::Authorization state) {
    return state == PhotoLibrary::Authorization::authorized || state == PhotoLibrary::Authorization::limited;
}
}  // namespace

// Expects hours in ascending order, as day() delivers them. Five photos with hours 9 and 14 read
// "5 photos today, between 9:00 and 14:59."; when they share one hour the range is left out.
std::optional<std::string> PhotoSource::DayInPictures::sentence() const {
    if (count < 1) return std::nullopt;
    std::string text = count == 1 ? "1 photo" : std::to_string(count) + " photos";
    if (!hours.empty() && hours.front() != hours.back())
        return text + " today, between " + std::to_string(hours.front()) + ":00 and " + std::to_string(hours.back()) +
               ":59.";
    return text + " today.";
}

PhotoSource::PhotoSource(std::shared_ptr<PhotoLibrary> library, std::shared_ptr<const Clock> clock)
    : library_(std::move(library)), clock_(std::move(clock)) {}

// The undecided states leave the switch and end as needing permission.
CapabilityAvailability PhotoSource::availability(Authorization authorization) {
    switch (authorization) {
        case Authorization::authorized:
        case Authorization::limited: return CapabilityAvailability::available();
        case Authorization::restricted:
        case Authorization::denied: return CapabilityAvailability::denied({kPhotos, true});
        case Authorization::notDetermined:
        case Authorization::unknown: break;
    }
    return CapabilityAvailability::needsPermission(kPhotos);
}

CapabilityAvailability PhotoSource::availability() const { return availability(library_->authorization()); }

// Asks the library only while the state is undecided; an earlier yes or no is answered as it
// stands.
CapabilityAvailability PhotoSource::requestAccess() {
    const auto state = library_->authorization();
    if (state != Authorization::notDetermined && state != Authorization::unknown) return availability(state);
    return availability(library_->requestAuthorization());
}

PhotoSource::DayInPictures PhotoSource::day(Instant date, const Calendar& calendar) {
    // Leaves state_ alone and returns the date as given, not moved to the start of its day.
    if (!mayRead(library_->authorization())) return DayInPictures{date, 0, {}, 0};

    const Instant start = calendar.startOfDay(date);
    Instant end = calendar.addingDays(1, start);
    // Keeps the window from running backwards; it is then empty.
    if (end < start) end = start;
    auto fetch = library_->imageAssets(start, end);

    std::set<int> hours;
    int withPlace = 0;
    for (const auto& asset : fetch.assets) {
        // The set keeps each hour once and in ascending order, which sentence() relies on.
        if (asset.creationDate) hours.insert(calendar.parts(*asset.creationDate).hour);
        if (asset.hasLocation) ++withPlace;
    }

    std::vector<sourcefailures::Skipped> skipped;
    for (auto& p : fetch.problems) skipped.push_back({std::move(p.item), std::move(p.reason), false, p.chosenFolder});
    const auto now = clock_->now();
    auto failure =
        sourcefailures::chosenFolders(skipped, "photo folder", "Settings \u203A Photos", fetch.someFolderListed, now);
    // When some folder was listed, a failure is kept but the day is still counted and recorded as
    // read below.
    if (failure && !fetch.someFolderListed) {
        // Nothing was counted: not a day without photos.
        state_.failed(*failure, std::move(skipped));
        return DayInPictures{start, 0, {}, 0};
    }
    // Skipped files are reported only when no chosen-folder failure takes precedence.
    if (!failure)
        failure = sourcefailures::skippedFiles(skipped, "photo folder",
                                               "The other photos were counted. Check that Orvel can open the "
                                               "folders listed.",
                                               now);
    state_.readAt(now, std::move(failure), std::move(skipped));
    return DayInPictures{start, static_cast<int>(fetch.assets.size()), {hours.begin(), hours.end()}, withPlace};
}

SourceHealth PhotoSource::health() {
    // Limited access counts as readable here, as it does in day(). Without access the last
    // recorded failure is still passed along.
    if (mayRead(library_->authorization()))
        return state_.readableHealth(displayName_, "Photos has not been read yet this session.");
    return SourceHealth{.sourceName = displayName_,
                        .freshness = Freshness::unavailable("Orvel has not been given access to Photos."),
                        .lastSuccessfulSync = std::nullopt,
                        .activeFailure = state_.lastFailure()};
}

}  // namespace orvel

std::size_t std::hash<orvel::PhotoSource::DayInPictures>::operator()(
    const orvel::PhotoSource::DayInPictures& day) const noexcept {
    std::size_t seed = std::hash<orvel::Instant>{}(day.date);
    orvel::hashCombine(seed, std::hash<int>{}(day.count));
    // Folding in the length marks where the hours end before withPlace follows.
    orvel::hashCombine(seed, day.hours.size());
    for (int h : day.hours) orvel::hashCombine(seed, std::hash<int>{}(h));
    orvel::hashCombine(seed, std::hash<int>{}(day.withPlace));
    return seed;
}
