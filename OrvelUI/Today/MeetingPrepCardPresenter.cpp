/*
 * Turns a meeting dossier into the finished text and rows of the preparation card. The card
 * function fills one section after another and leans on the two line helpers for the time label
 * and for each waiting message. Time left and overdue marks are measured from the moment the
 * dossier was assembled, not from a clock, so drawing an old dossier again does not move them.
 */
#include "OrvelUI/Today/MeetingPrepCardPresenter.h"

#include <cmath>

#include "OrvelCore/Support/Text.h"

namespace orvel {

std::string meetingPrepTimeLabel(const MeetingDossier& d) {
    const double seconds = d.event.interval.start - d.assembledAt;
    // Truncation drops the started minute: 890 seconds gives 14.83 and reads "in 14 min". Anything
    // under 60 seconds gives 0 and already reads "under way".
    const auto minutes = static_cast<long long>(std::trunc(seconds / 60.0));
    return minutes <= 0 ? "under way" : "in " + std::to_string(minutes) + " min";
}

std::string meetingPrepMessageLine(const WaitingMessage& m, const Calendar& calendar) {
    std::string line = displayName(m.medium) + " \u00B7 " + m.context;
    if (m.sentAt) line += " \u00B7 " + formatDate(*m.sentAt, DateStyle::medium, DateStyle::shortStyle, calendar);
    if (m.excerpt && !m.excerpt->empty()) {
        auto excerpt = *m.excerpt;
        // Counting graphemes keeps the cut from splitting an accented letter or an emoji. An
        // excerpt of exactly 140 stays whole; one of 141 loses its last character to the ellipsis.
        if (text::graphemeCount(excerpt) > 140) excerpt = text::prefix(excerpt, 140) + "\u2026";
        line += " \u2014 \u201C" + excerpt + "\u201D";
    }
    return line;
}

MeetingPrepCardState presentMeetingPrepCard(const MeetingDossier& d, const OfficeDirectory& offices, bool offersNotes,
                                            const Calendar& calendar) {
    MeetingPrepCardState s;
    s.timeLabel = meetingPrepTimeLabel(d);
    s.title = d.event.title;
    s.location = d.event.readableLocation();
    for (const auto& p : d.people) {
        MeetingPrepPersonRow row;
        row.name = p.name;
        if (p.standing)
            if (auto label = p.standing->shortLabel()) row.chips.push_back({*label, PaletteToken::gold, false});
        if (p.affiliation)
            if (auto label = p.affiliation->shortLabel(offices)) row.chips.push_back({*label, PaletteToken::cool, false});
        if (!p.waiting.empty()) {
            row.chips.push_back({"waiting on you", PaletteToken::caution, true});
            // The match note depends on the waiting chip: a person matched by first name with no
            // messages gets neither.
            if (p.match == NameMatch::firstNameOnly)
                row.chips.push_back({"matched by first name", PaletteToken::textSecondary, false});
        }
        for (const auto& m : p.waiting) row.messageLines.push_back(meetingPrepMessageLine(m, calendar));
        s.people.push_back(std::move(row));
    }
    for (const auto& a : d.commitments) {
        MeetingPrepOpenRow row{a.title, std::nullopt, false};
        if (a.dueBy) {
            row.due = formatDate(*a.dueBy, DateStyle::medium, DateStyle::none, calendar);
            // Compares instants, not days: an item due at 9:00 is overdue in a dossier assembled
            // at 9:01, and not in one assembled at 9:00 sharp.
            row.isOverdue = *a.dueBy < d.assembledAt;
        }
        s.open.push_back(std::move(row));
    }
    for (const auto& r : d.memory)
        s.memory.push_back({r.title, formatDate(r.updatedAt, DateStyle::medium, DateStyle::none, calendar)});
    if (d.foundNothing())
        s.nothingOnFile =
            "Nothing on file for anyone in this meeting \u2014 no one waiting, nothing open, nothing remembered. That "
            "is what Orvel can see, not a verdict on the meeting.";
    s.offersNotes = offersNotes;
    return s;
}

}  // namespace orvel
