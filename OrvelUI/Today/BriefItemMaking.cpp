/*
 * Builds brief items from calendar events, focus windows, Slack messages, tasks, email and photos,
 * and also the day's highlights and opening line. Each maker fills an item's texts, starting
 * level, provenance and sensitivity; timed events, Slack conversations and single tasks then go
 * through score, which reads those fields and may change the level and sensitivity. All-day
 * entries, focus windows, the overdue backlog, email and photos stay at the routine level without
 * an assessment. No state is kept between calls, so the makers agree with each other only when
 * given the same `now`.
 */
#include "OrvelUI/Today/BriefItemMaking.h"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Attention/AttentionScorer.h"
#include "OrvelCore/Support/Saturating.h"
#include "OrvelCore/Support/Text.h"

namespace orvel::briefitems {

namespace {

// What a maker passes to score for the lookups: the office finds the quoted rule and the
// observations, the names find people, and the stakes come already worked out.
struct Evidence {
    Office office;
    std::vector<std::string> names;
    std::optional<StatedWeight> stakes;
};

// The scoring steps every scored item goes through: the evidence, the
// assessment, the sensitivity it quotes, and the lift.
void score(BriefItem& item, const Evidence& facts, AttentionScorer::Input input, const MatteringGatherer& gatherer,
           Instant now) {
    // The item must arrive with its id, sensitivity and assigned level set: the id finds earlier
    // corrections, and the other two are compared and changed below. Whatever the caller put in
    // the input's confidence or mattering is overwritten.
    MatteringEvidence evidence;
    evidence.stakes = facts.stakes;
    evidence.people = gatherer.people(facts.names);
    evidence.quotedRule = gatherer.quotedRule(facts.office);
    evidence.corrections = gatherer.correctionsFor(item.id.rawValue);
    evidence.observed = gatherer.observed(facts.office);
    input.confidence = Confidence::high();
    input.mattering = evidence;
    // The assessment uses the sensitivity the caller put in the input; the rise on the next line
    // touches the item alone.
    item.rationale.assessment = AttentionScorer().assess(input, now);
    // Quoting a rule brings its words into the item, so a quote ranked above the item raises it.
    // One ranked equal or lower changes nothing, so this step cannot lower the sensitivity.
    if (auto quoted = evidence.quotedSensitivity(); quoted && *quoted > item.sensitivity) item.sensitivity = *quoted;
    // Level and reason are written together, so the reason always belongs to the level it
    // explains. Without a lift both stay as the maker left them.
    if (auto lift = evidence.lift(item.assignedLevel, now)) {
        item.assignedLevel = lift->to;
        item.levelReason = lift->because;
    }
}

// An office without a significance gives no stakes at all, which is not the same as stakes of zero
// weight.
std::optional<StatedWeight> officeStakes(const Office& office, const MatteringGatherer& gatherer) {
    if (auto weight = gatherer.offices.significance(office))
        return StatedWeight{gatherer.offices.name(office), *weight, std::nullopt};
    return std::nullopt;
}

long long wholeMinutes(TimeInterval seconds) { return saturatingMinutes<long long>(seconds); }

// The separator goes only between parts: one part comes back bare, and an empty list gives an
// empty string, as for a task with no notes, tags or estimate.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// With a location and five participants this reads like "9:00 AM, 30 min. At Room 2. With Ann,
// Ben, Cy and 2 more. From Work." The location and people sentences drop out when there is nothing
// readable to put in them.
std::string eventDetail(const CalendarEvent& event, const Calendar& cal) {
    std::vector<std::string> sentences;
    sentences.push_back(formatShortTime(event.interval.start, cal) + ", " +
                        std::to_string(wholeMinutes(event.interval.duration)) + " min.");
    if (auto where = event.readableLocation()) sentences.push_back("At " + *where + ".");
    const auto people = event.readableParticipants();
    if (!people.empty()) {
        // The min keeps the end iterator inside the list when fewer than three people are named.
        std::vector<std::string> first(people.begin(), people.begin() + std::min<std::size_t>(3, people.size()));
        std::string with = "With " + join(first, ", ");
        if (people.size() >= 4) with += " and " + std::to_string(people.size() - 3) + " more";
        sentences.push_back(with + ".");
    }
    sentences.push_back("From " + event.calendarName + ".");
    return join(sentences, " ");
}

// Only the id of this zero-length window is used, so the all-day id writes its number the same way
// the focus ids do.
std::string shortestSeconds(Instant t) {
    // The start of the day as FocusWindow writes its start: shortest decimal, with a fraction.
    return FocusWindow{DateInterval(t, 0)}.id();
}

// Counts and cuts by grapheme, so an emoji or accented letter is not split. The ellipsis comes on
// top: a cut text is 180 graphemes plus one.
std::string slackText(const std::string& text) {
    if (text::graphemeCount(text) <= 180) return text;
    return text::prefix(text, 180) + "\u2026";
}

}  // namespace

// The limits are inclusive: 30 minutes away still names the number, 31 to 120 reads "under two
// hours", and 121 falls through to the last sentence.
std::string eventReason(const CalendarEvent& event, Instant now) {
    if (event.interval.contains(now)) return "Happening now.";
    const auto m = wholeMinutes(event.interval.start - now);
    // The max turns a negative count, from a start already past, into 0.
    if (m <= 30) return "Starts in " + std::to_string(std::max<long long>(m, 0)) + " minutes.";
    if (m <= 120) return "Starts in under two hours.";
    return "On today's calendar.";
}

std::vector<BriefItem> timedEvents(const std::vector<CalendarEvent>& events, const MatteringGatherer& gatherer,
                                   Instant now, const Calendar& cal) {
    std::vector<BriefItem> out;
    for (const auto& event : events) {
        // The comparison is strict, so an event ending exactly at `now` is still listed.
        if (event.isAllDay || event.interval.end() < now) continue;
        BriefItem item;
        item.id = BriefItemID(event.id.rawValue);
        item.section = BriefSection::mattersToday;
        item.headline = event.title;
        item.detail = eventDetail(event, cal);
        item.rationale.summary = eventReason(event, now);
        // This compares unrounded minutes, inclusive at 60. A start 45 minutes off is important
        // although its reason says "under two hours"; a start 90 minutes off is routine. Score may
        // still lift either.
        const bool soon = event.interval.contains(now) || (event.interval.start - now) / 60 <= 60;
        item.assignedLevel = soon ? InterruptionLevel::important : InterruptionLevel::routine;
        item.provenance = event.provenance;
        item.office = event.office;
        item.sensitivity = event.sensitivity;
        item.relevantUntil = event.interval.end();
        AttentionScorer::Input input;
        // The deadline is the start while relevance runs to the end: a meeting from 10:00 to 11:00
        // is due at 10:00 and stays relevant until 11:00.
        input.deadline = event.interval.start;
        input.isPerishable = true;
        input.freshness = event.provenance.freshness;
        // Holds only while the event is running, so the same event can be assessed differently
        // before and after it starts.
        input.isDuringProtectedTime = event.interval.contains(now);
        input.sensitivity = event.sensitivity;
        score(item, {event.office, event.readableParticipants(), officeStakes(event.office, gatherer)}, input,
              gatherer, now);
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<BriefItem> allDay(const std::vector<CalendarEvent>& events, Instant now, const Calendar& cal) {
    // Pointers into `events`, which outlives them here; nothing is copied until the titles are
    // read.
    std::vector<const CalendarEvent*> days;
    for (const auto& event : events)
        if (event.isAllDay) days.push_back(&event);
    if (days.empty()) return std::nullopt;
    const auto n = days.size();
    BriefItem item;
    // The id comes from the start of the day, not from `now`, so rebuilding later the same day
    // gives the same id.
    item.id = BriefItemID("calendar.allday." + shortestSeconds(cal.startOfDay(now)));
    // A single entry is shown as itself under what matters today; two or more fold into one item
    // that can wait.
    item.section = n == 1 ? BriefSection::mattersToday : BriefSection::canWait;
    item.headline = n == 1 ? days.front()->title : std::to_string(n) + " all-day entries";
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, n); ++i) titles.push_back(days[i]->title);
    item.detail = join(titles, " \u00B7 ");
    // Up to four titles are listed, so six entries show four titles and "and 2 more".
    if (n >= 5) item.detail += " \u00B7 and " + std::to_string(n - 4) + " more";
    item.rationale.summary =
        n == 1 ? "On today's calendar, all day." : "Background for the day rather than something to act on.";
    item.assignedLevel = InterruptionLevel::routine;
    item.provenance = days.front()->provenance;
    item.office = days.front()->office;
    item.sensitivity = days.front()->sensitivity;
    // The provenance and office come from the first entry alone, but the sensitivity is the
    // highest of the whole group, because titles of other entries are shown too.
    for (const auto* event : days) item.sensitivity = std::max(item.sensitivity, event->sensitivity);
    return item;
}

std::vector<BriefItem> focusWindows(const std::vector<FocusWindow>& windows, const WorkingHours& hours,
                                    const std::optional<OrvelFailure>& rulesFailure, Instant now, const Calendar& cal) {
    std::vector<BriefItem> out;
    // With no windows neither loop reads the list, so index 0 is never used. The strict comparison
    // below lets the earliest window win a tie.
    std::size_t longest = 0;
    for (std::size_t i = 1; i < windows.size(); ++i)
        if (windows[i].minutes() > windows[longest].minutes()) longest = i;
    // The same references feed the provenance and the related objects, so an item points at the
    // rule that set its day. Without a citation the list stays empty and the text names the
    // assumed day.
    std::vector<OrvelReference> rules;
    std::string day = "Inside the 8am\u20136pm day Orvel assumes until you write an office-hours rule in Settings \u203A "
                      "Rules";
    if (hours.citation) {
        rules.push_back(OrvelReference::rule(*hours.citation));
        day = "Your rule sets the day: \u201C" + hours.citation->statement + "\u201D";
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& window = windows[i];
        BriefItem item;
        item.id = BriefItemID("focus." + window.id());
        item.section = BriefSection::focusWindows;
        item.headline = formatShortTime(window.interval.start, cal) + " \u2013 " +
                        formatShortTime(window.interval.end(), cal);
        item.detail = std::to_string(window.minutes()) + " minutes with nothing scheduled against it. " + day;
        // A lone window is not called the longest, since there is nothing to compare it with.
        item.rationale.summary = i == longest && windows.size() >= 2 ? "The longest uninterrupted block left today."
                                                                     : "Nothing is scheduled against it.";
        item.assignedLevel = InterruptionLevel::routine;
        item.provenance = Provenance(Provenance::Source::derived(rules), now, Freshness::asOf(now));
        item.office = Office::chiefOfStaff();
        item.sensitivity = Sensitivity::internal;
        item.relatedObjects = rules;
        item.relevantUntil = window.interval.end();
        // The failure, if there is one, goes on each window, because all of them depend on the
        // same working hours.
        item.degradation = rulesFailure;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<BriefItem> slack(const std::vector<SlackMessage>& messages, const MatteringGatherer& gatherer, Instant now,
                             const Calendar& cal) {
    // Groups in the order their conversations first appear; the
    // representative is the earliest message (the first of equal times).
    std::vector<std::string> order;
    // Holds the representative and the number of other messages, so the count starts at 0 for the
    // first one seen. The pointers refer into `messages`, which must stay unchanged while they are
    // used.
    std::unordered_map<std::string, std::pair<const SlackMessage*, int>> groups;
    for (const auto& message : messages) {
        auto [it, fresh] = groups.try_emplace(message.conversationID, &message, 0);
        if (fresh) {
            order.push_back(message.conversationID);
            continue;
        }
        // Counted before the comparison, so a replaced representative is still one of the others.
        // Messages at 9:00, 8:00 and 10:00 end with 8:00 representing and 2 others.
        ++it->second.second;
        if (message.sentAt < it->second.first->sentAt) it->second.first = &message;
    }
    std::vector<BriefItem> out;
    for (const auto& conversation : order) {
        const auto& [rep, others] = groups.at(conversation);
        const auto& m = *rep;
        const double hours = (now - m.sentAt) / 3600;
        BriefItem item;
        item.id = BriefItemID("slack." + m.conversationID);
        item.section = BriefSection::responses;
        item.headline = m.isDirectMessage ? m.authorName + " is waiting on you"
                                          : m.authorName + " mentioned you in " + m.conversationName;
        item.detail = formatShortTime(m.sentAt, cal) + " \u2014 \"" + slackText(m.text) + "\"";
        if (others >= 1)
            item.detail += " " + std::to_string(others) + " more message" + (others == 1 ? "" : "s") + " since.";
        const std::string opening = m.isDirectMessage ? "A direct message" : "You were mentioned by name";
        // The age is that of the earliest message, cut down to whole units: 5.9 hours reads "5
        // hours ago" and 50 hours reads "2 days ago". A time ahead of `now` gives negative hours
        // and lands in this first branch.
        if (hours < 1)
            item.rationale.summary = opening + ", and you have not replied.";
        else if (hours < 24)
            item.rationale.summary = opening + " " + std::to_string(saturatingTrunc<long long>(hours)) +
                                     " hours ago, and you have not replied.";
        else
            item.rationale.summary = opening + " " + std::to_string(saturatingTrunc<long long>(hours / 24)) +
                                     " days ago, and you have not replied.";
        // A direct message becomes important after 24 hours, a mention after 72. At 50 hours the
        // first is important and the second still routine.
        item.assignedLevel = hours >= 72 || (m.isDirectMessage && hours >= 24) ? InterruptionLevel::important
                                                                               : InterruptionLevel::routine;
        item.provenance = m.provenance;
        item.office = m.office;
        item.sensitivity = m.sensitivity;
        item.relatedObjects.push_back(
            OrvelReference(OrvelReference::Kind::communication, m.id.rawValue, m.conversationName));
        AttentionScorer::Input input;
        // Each conversation counts as someone waiting, with the representative's author as the
        // waiting party and the one name looked up for the evidence.
        input.blocksSomeone = true;
        input.waitingParty = m.authorName;
        input.freshness = m.provenance.freshness;
        input.sensitivity = m.sensitivity;
        score(item, {m.office, {m.authorName}, officeStakes(m.office, gatherer)}, input, gatherer, now);
        out.push_back(std::move(item));
    }
    // Headline order, compared byte by byte, replaces the order of first appearance, which
    // survives only between equal headlines. The assessment plays no part in it.
    std::stable_sort(out.begin(), out.end(),
                     [](const BriefItem& a, const BriefItem& b) { return a.headline < b.headline; });
    return out;
}

std::vector<BriefItem> tasks(const TodaysWork& work, const MatteringGatherer& gatherer, Instant now,
                             const Calendar& cal) {
    std::vector<BriefItem> out;
    // Shared by due and flagged tasks; `due` decides the summary and the starting level, and the
    // rest is built alike.
    auto add = [&](const NextAction& action, bool due) {
        BriefItem item;
        item.id = BriefItemID("task." + action.id.rawValue);
        item.section = BriefSection::mattersToday;
        item.headline = action.title;
        std::vector<std::string> parts;
        if (action.notes && !action.notes->empty()) parts.push_back(*action.notes);
        if (!action.tags.empty()) parts.push_back("Tagged " + join(action.tags, ", ") + ".");
        if (action.estimatedMinutes) parts.push_back("About " + std::to_string(*action.estimatedMinutes) + " minutes.");
        item.detail = join(parts, " ");
        item.rationale.summary = due ? "It is due today." : "You flagged it, and nothing is blocking it.";
        item.assignedLevel = due ? InterruptionLevel::important : InterruptionLevel::routine;
        item.provenance = action.provenance;
        item.office = action.office;
        item.sensitivity = action.sensitivity;
        item.relatedObjects.push_back(OrvelReference(OrvelReference::Kind::task, action.id.rawValue, action.title));
        // Without a due date this stays empty and so does the deadline below, so a flagged task
        // may have neither.
        item.relevantUntil = action.dueBy;
        AttentionScorer::Input input;
        input.deadline = action.dueBy;
        input.blocksSomeone = action.isWaiting();
        input.sensitivity = action.sensitivity;
        std::vector<std::string> names;
        if (action.blockedBy) names.push_back(*action.blockedBy);
        // Stakes here take the project into account as well as the office, unlike events and Slack
        // messages, which go by office alone.
        score(item, {action.office, names, gatherer.stakes(action.office, action.project)}, input, gatherer, now);
        out.push_back(std::move(item));
    };
    for (const auto& action : work.due) add(action, true);
    for (const auto& action : work.flagged) add(action, false);
    // Overdue tasks are folded into one item however many there are, and it is not scored.
    if (!work.overdue.empty()) {
        // The first entry is taken as the oldest without a check, so the list must come sorted by
        // due date.
        const auto& oldest = work.overdue.front();
        const auto n = work.overdue.size();
        int d = 0;
        if (oldest.dueBy) {
            try {
                // Both times are moved to the start of their day, so calendar days are counted,
                // not spans of 24 hours: due at 23:00 yesterday is 1 day late at 01:00 today. The
                // max keeps a due date later than today at 0.
                d = std::max(0, cal.difference(CalendarUnit::day, cal.startOfDay(*oldest.dueBy), cal.startOfDay(now)));
            } catch (...) {
                d = 0;  // days the calendar cannot count read as none; the item still shows
            }
        }
        BriefItem item;
        item.id = BriefItemID("task.backlog");
        item.section = BriefSection::canWait;
        item.headline = std::to_string(n) + " task" + (n == 1 ? "" : "s") + " past due";
        item.detail = "Oldest is " + std::to_string(d) + " day" + (d == 1 ? "" : "s") + " late: " + oldest.title +
                      ". The full picture is in Projects & Tasks.";
        item.rationale.summary = "Not today's work, but it is not getting smaller on its own.";
        item.assignedLevel = InterruptionLevel::routine;
        item.provenance = oldest.provenance;
        item.office = oldest.office;
        item.sensitivity = oldest.sensitivity;
        // The item takes the highest sensitivity of the backlog, although only the oldest title is
        // quoted.
        for (const auto& action : work.overdue) item.sensitivity = std::max(item.sensitivity, action.sensitivity);
        out.push_back(std::move(item));
    }
    return out;
}

BriefItem email(const EmailSource::Waiting& message, const ConnectorID& source, Instant now) {
    BriefItem item;
    item.id = BriefItemID("email." + message.id);
    item.section = BriefSection::responses;
    item.headline = message.from + " is waiting on a reply";
    item.detail = message.subject.empty() ? "No subject." : message.subject;
    item.rationale.summary = "You named " + message.from + " as someone worth reading.";
    item.assignedLevel = InterruptionLevel::routine;
    // The freshness is the moment of building; no time of the message itself is used.
    item.provenance = Provenance(Provenance::Source::connector(source), now, Freshness::asOf(now));
    item.office = Office::chiefOfStaff();
    // Set outright, without looking at the message, since the item repeats a sender and a subject.
    item.sensitivity = Sensitivity::restricted;
    return item;
}

std::optional<BriefItem> photos(const PhotoSource::DayInPictures& day, const ConnectorID& source, Instant now) {
    auto sentence = day.sentence();
    // Without a sentence for the day there is no item at all.
    if (!sentence) return std::nullopt;
    BriefItem item;
    item.id = BriefItemID("photos.today");
    item.section = BriefSection::canWait;
    item.headline = *sentence;
    item.detail = day.withPlace < 1 ? "Orvel counted them; it did not look at them."
                                    : std::to_string(day.withPlace) +
                                          " of them recorded a place. Orvel counted them; it did not look at them.";
    item.rationale.summary = "Where the day actually went, as opposed to where it was scheduled to go.";
    item.assignedLevel = InterruptionLevel::routine;
    item.provenance = Provenance(Provenance::Source::connector(source), now, Freshness::asOf(now));
    item.office = Office::homeOffice();
    item.sensitivity = Sensitivity::restricted;
    return item;
}

namespace {

// Timed events not over before `now`, by start; equal starts keep calendar order.
std::vector<const CalendarEvent*> remaining(const std::vector<CalendarEvent>& events, Instant now) {
    // The result points into `events`, so it must not outlive the caller's list.
    std::vector<const CalendarEvent*> out;
    for (const auto& event : events)
        if (!event.isAllDay && event.interval.end() >= now) out.push_back(&event);
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarEvent* a, const CalendarEvent* b) { return a->interval.start < b->interval.start; });
    return out;
}

}  // namespace

BriefHighlights highlights(const std::vector<CalendarEvent>& events, int peopleWaiting, int dueToday,
                           int focusMinutes, Instant now) {
    BriefHighlights out;
    const auto left = remaining(events, now);
    out.meetingsLeft = static_cast<int>(left.size());
    const CalendarEvent* next = nullptr;
    // The list is sorted by start, so the first match is the earliest event yet to begin. At
    // 10:00, with meetings at 9:30 to 10:30 and at 11:00, two are left and the next is the one at
    // 11:00.
    for (const auto* event : left)
        if (event->interval.start >= now) {
            next = event;
            break;
        }
    // When everything left is already under way, the one that started first is shown instead.
    if (!next && !left.empty()) next = left.front();
    if (next) {
        out.nextTitle = next->title;
        out.nextAt = next->interval.start;
        std::vector<std::string> parts{std::to_string(wholeMinutes(next->interval.duration)) + " min"};
        if (auto where = next->readableLocation()) parts.push_back(*where);
        const auto people = next->readableParticipants();
        if (!people.empty()) {
            std::string with = "with " + people[0];
            if (people.size() >= 2) with += ", " + people[1];
            // Two names are shown and the rest counted, so five people read "with Ann, Ben +3".
            if (people.size() >= 3) with += " +" + std::to_string(people.size() - 2);
            parts.push_back(with);
        }
        out.nextDetail = join(parts, " \u00B7 ");
    }
    // The three counts are passed through even when no event is left; the next title, time and
    // detail then keep their defaults.
    out.peopleWaiting = peopleWaiting;
    out.dueToday = dueToday;
    out.focusMinutes = focusMinutes;
    return out;
}

std::string openingLine(const std::vector<CalendarEvent>& events, int peopleWaiting, int overdue, Instant now,
                        const Calendar& cal, bool calendarUnread) {
    std::string line;
    const auto left = remaining(events, now);
    // Tested before the empty list, because an unread calendar may also bring no events and would
    // then be reported as a free day.
    if (calendarUnread)
        line = "Orvel could not read the calendar, so it cannot say what today holds.";
    else if (events.empty())
        line = "Nothing on the calendar today.";
    else if (left.empty())
        line = "Nothing left on the calendar today.";
    else
        line = std::to_string(left.size()) + (left.size() == 1 ? " thing" : " things") + " left today. Next is " +
               left.front()->title + " at " + formatShortTime(left.front()->interval.start, cal) + ".";
    // Added after whichever calendar sentence was chosen, so waiting people and late tasks are
    // reported even when the calendar was not read. Counts of zero or less add nothing.
    if (peopleWaiting > 0)
        line += " " + std::to_string(peopleWaiting) + (peopleWaiting == 1 ? " person is" : " people are") +
                " waiting on you.";
    if (overdue > 0) line += " " + std::to_string(overdue) + " task" + (overdue == 1 ? " is" : "s are") + " past due.";
    return line;
}

}  // namespace orvel::briefitems
