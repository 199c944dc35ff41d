/*
 * Turns a stored event into text fit for display and into JSON and back. For a location, the
 * conferencing table is tried first and the plain first line is used only when no service matches;
 * both paths compare case-folded text. Participants pass through PersonName one by one. The
 * codec's two halves must agree on key names and on which keys may be absent.
 */
#include "OrvelCore/Records/CalendarEvent.h"

#include <array>
#include <utility>

#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

// Fragment → service, earliest row first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> conferencingTable{{
    {"zoom.us", "Zoom"},
    {"zoom meeting", "Zoom"},
    {"meet.google.com", "Google Meet"},
    {"teams.microsoft.com", "Microsoft Teams"},
    {"teams.live.com", "Microsoft Teams"},
    {"webex.com", "Webex"},
    {"whereby.com", "Whereby"},
    {"gotomeeting.com", "GoToMeeting"},
}};

// Counted in grapheme clusters, not bytes, so accented letters don't use up the limit faster.
constexpr std::size_t maxLocationLength = 120;

// Folds case but keeps diacritics. Text and fragment must both go through here, or a match could
// fail on case alone.
std::string caseFolded(std::string_view s) {
    return text::folded(s, {.caseInsensitive = true, .diacriticInsensitive = false}, text::currentLocale());
}

}  // namespace

bool CalendarEvent::isToday(Instant now, const Calendar& calendar) const {
    return calendar.isSameDay(interval.start, now);
}

std::optional<std::string> CalendarEvent::conferencingService(std::string_view text) {
    auto haystack = caseFolded(text);
    for (const auto& [fragment, service] : conferencingTable)
        if (haystack.find(caseFolded(fragment)) != std::string::npos) return std::string(service);
    return std::nullopt;
}

std::optional<std::string> CalendarEvent::readableLocation() const {
    if (!location) return std::nullopt;
    auto trimmed = text::trimmed(*location);
    if (trimmed.empty()) return std::nullopt;
    // Checks the whole trimmed text before it is cut to one line, so a meeting link on a later
    // line still names its service.
    if (auto service = conferencingService(trimmed)) return service;
    // The first line ends at its line feed; a carriage return before it
    // (locations written with CRLF line ends) belongs to the break, not the line.
    auto line = std::string_view(trimmed).substr(0, trimmed.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto firstLine = text::trimmedSpacesAndTabs(line);
    // A line that is too long is dropped, not shortened: 120 characters pass, 121 give no
    // location.
    if (firstLine.empty() || text::graphemeCount(firstLine) > maxLocationLength) return std::nullopt;
    // Looks anywhere in the line, so "Room 4, http..." is rejected too, and https is covered by
    // the same test.
    if (caseFolded(firstLine).find("http") != std::string::npos) return std::nullopt;
    return firstLine;
}

std::vector<std::string> CalendarEvent::readableParticipants() const {
    std::vector<std::string> out;
    for (const auto& participant : participants) {
        auto name = PersonName::readable(participant);
        // Dropping empty names means the result can be shorter than participants, so indexes in
        // the two lists need not match.
        if (!name.empty()) out.push_back(std::move(name));
    }
    return out;
}

Json Codec<CalendarEvent>::encode(const CalendarEvent& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["title"] = v.title;
    j["interval"] = orvel::encode(v.interval);
    j["isAllDay"] = v.isAllDay;
    // An absent location or note leaves its key out altogether, which decode reads back through
    // optional.
    if (v.location) j["location"] = *v.location;
    if (v.notes) j["notes"] = *v.notes;
    j["participants"] = orvel::encode(v.participants);
    j["calendarName"] = v.calendarName;
    j["office"] = orvel::encode(v.office);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

CalendarEvent Codec<CalendarEvent>::decode(const Decoder& d) {
    return CalendarEvent{
        .id = d.required<CalendarEventID>("id"),
        .title = d.required<std::string>("title"),
        .interval = d.required<DateInterval>("interval"),
        .isAllDay = d.required<bool>("isAllDay"),
        .location = d.optional<std::string>("location"),
        .notes = d.optional<std::string>("notes"),
        .participants = d.required<std::vector<std::string>>("participants"),
        .calendarName = d.required<std::string>("calendarName"),
        .office = d.required<Office>("office"),
        .sensitivity = d.required<Sensitivity>("sensitivity"),
        .provenance = d.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
