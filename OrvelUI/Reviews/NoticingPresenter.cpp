/*
 * Turns the noticing model's state into finished text, chips, tones and button flags. The header
 * and any refusal or failure come first, then the conflict panel, the suggestion cards, and last
 * the signals, hours and sources the reading rests on. The conflict panel comes from the scan and
 * the rest mostly from the reading, so each part keeps its own health lines and one can be
 * complete while the other is not. Nothing is fetched here, and the model is not changed.
 */
#include "OrvelUI/Reviews/NoticingPresenter.h"

#include "OrvelUI/Support/SourceLine.h"

namespace orvel {

namespace {

// Serves both the reasons on a suggestion card and the list of signals read, so a kind looks the
// same in both places.
ChipState noticingSignalChip(Signal::Kind kind) {
    switch (kind) {
        case Signal::Kind::message: return {"Message", PaletteToken::cool, false};
        case Signal::Kind::commitment: return {"Calendar", PaletteToken::gold, false};
        case Signal::Kind::availability: return {"Free", PaletteToken::vital, false};
        case Signal::Kind::task: return {"Task", PaletteToken::caution, false};
    }
    return {};
}

PaletteToken noticingConflictTone(Conflict::Kind kind) {
    switch (kind) {
        case Conflict::Kind::doubleBooked: return PaletteToken::alarm;
        case Conflict::Kind::deadlinesCollide: return PaletteToken::caution;
        case Conflict::Kind::dayAgainstItsWeight: return PaletteToken::gold;
    }
    // A kind without a case above gets the same tone as a double booking.
    return PaletteToken::alarm;
}

std::string noticingQuoted(const std::string& s) { return "\u201C" + s + "\u201D"; }

}  // namespace

// The rows are built on the first call and live until the program ends, so callers may keep the
// reference.
const std::vector<std::pair<std::string, std::string>>& noticingPrinciples() {
    static const std::vector<std::pair<std::string, std::string>> rows{
        {"Tied to a record", "Every suggestion names the messages, meetings and tasks it came from. One that cannot "
                             "is thrown away rather than shown."},
        {"On this device", "Watched conversations are restricted, so this runs on the on-device model or not at all. "
                           "If no model may see it, Orvel says so instead of finding one that will."},
        {"Rules are quoted, not computed", "Only office hours have hours in them. Everything else Orvel can repeat "
                                           "back to you and weigh nothing by."},
        {"Conflicts are arithmetic", "No model reads them. A double booking is two records overlapping; a lopsided "
                                     "day is minutes against a weight you typed. Orvel names both sides and stops "
                                     "there."},
        {"Nothing is done", "Orvel has no way to reply, reschedule or add anything from this screen. The only button "
                            "writes a proposal for you to approve."},
    };
    return rows;
}

NoticingScreenState presentNoticing(const NoticingState& s, const OfficeDirectory& offices,
                                    const std::optional<CompanyLens>& lens, const Calendar& calendar) {
    const auto& n = s.noticing;
    NoticingScreenState out;
    out.sentence = n.sentence();
    out.lookTitle = s.isReading ? "Reading…" : "Look now";
    // `isReading` also covers the scan that precedes a reading, so the button stays off for the
    // whole refresh. It is off as well while no engine is attached.
    out.lookEnabled = !s.isReading && s.canLook;
    out.spinner = s.isReading;
    out.asOf = "as of " + formatShortTime(n.generatedAt, calendar);
    // Checked in order, so at most one of the two banners is filled and a refusal takes
    // precedence.
    if (const auto* refused = n.refusal())
        out.refusal = NoticingScreenState::Stop{refused->summary, refused->recoveryAction};
    else if (const auto* failed = n.failure())
        out.failure = NoticingScreenState::Stop{failed->summary, failed->recoveryAction};
    out.hold = s.lastHold;

    // There is no panel until a first scan has finished. "Checking…" therefore appears only on a
    // repeat scan, above the previous results, which stay visible meanwhile.
    if (s.conflicts) {
        const auto& scan = *s.conflicts;
        NoticingScreenState::Panel panel;
        panel.checkTitle = s.isScanning ? "Checking…" : "Check again";
        panel.checkEnabled = !s.isScanning;
        panel.sentence = scan.sentence();
        // The lens adds a note and nothing more: the loop below still lists every conflict in the
        // scan.
        if (lens)
            panel.lensNote = "Not narrowed by " + lens->name +
                             ". A collision you can only see from one side is not a collision Orvel would ever hide.";
        for (const auto& c : scan.conflicts) {
            // The fields are filled by position, so the order here must follow the struct's
            // declaration. The sides start empty and are added on the next line.
            NoticingScreenState::ConflictCard card{c.id(), {displayName(c.kind()), noticingConflictTone(c.kind()), false},
                                                   noticingConflictTone(c.kind()), c.headline(),
                                                   c.sensitivity() > Sensitivity::confidential, {}};
            for (const auto& side : c.sides()) card.sides.push_back(side.summary());
            panel.cards.push_back(std::move(card));
        }
        panel.silence = scan.silence();
        // A failure's own summary is preferred. Without one the source name is used, as in
        // "Calendar could not be read, so this is not the whole picture."
        for (const auto& h : scan.health)
            if (!h.isHealthy())
                panel.sourceLines.push_back(h.activeFailure ? h.activeFailure->summary
                                                            : h.sourceName +
                                                                  " could not be read, so this is not the whole picture.");
        out.conflicts = std::move(panel);
    }

    for (const auto& suggestion : n.suggestions) {
        // `canHold` is the same for every card, because it depends on the proposal store being
        // attached and not on the suggestion.
        NoticingScreenState::SuggestionCard card{suggestion.id.uuidString(), suggestion.line, offices.name(suggestion.office),
                                                 suggestion.sensitivity > Sensitivity::confidential, {}, {}, s.canHold};
        for (const auto& signal : suggestion.signals)
            card.because.push_back({noticingSignalChip(signal.kind), signal.summary,
                                    signal.quote ? std::optional(noticingQuoted(*signal.quote)) : std::nullopt});
        for (const auto& citation : suggestion.citations) card.rules.push_back(noticingQuoted(citation.statement));
        out.suggestions.push_back(std::move(card));
    }
    // Needs at least one suggestion on screen, since "further" makes no sense without it. One
    // dropped gives "1 further suggestion was discarded because it named"; three give "3 further
    // suggestions were discarded because they named".
    if (!n.suggestions.empty() && n.dropped() >= 1) {
        const int d = n.dropped();
        out.droppedNote = std::to_string(d) + " further suggestion" + (d == 1 ? " was" : "s were") +
                          " discarded because " + (d == 1 ? "it named" : "they named") +
                          " a message, meeting or task Orvel does not hold.";
    }

    // Quotes are left out of this list even when a signal has one; they appear only under the
    // suggestions that use them.
    for (const auto& signal : n.signals) out.read.push_back({noticingSignalChip(signal.kind), signal.summary, std::nullopt});
    out.nothingRead = n.nothingRead();
    // The hours come from the reading itself, so the note cites the rule that applied then, even
    // if the rules have been edited since. Without a citation the stated day was used.
    out.hoursNote = n.hours.citation
                        ? "Free windows are measured against your rule: " + noticingQuoted(n.hours.citation->statement)
                        : "Free windows are measured against the stated working day, 8am to 6pm. Write an "
                          "office-hours rule in Settings › Rules and Orvel will use yours instead.";
    for (const auto& h : n.sourceHealth)
        if (!h.isHealthy())
            out.sourceLines.push_back(sourceLine(h));
    return out;
}

}  // namespace orvel
