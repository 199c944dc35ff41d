/*
 * Turns the People model's state into the values the page, the list, the detail pane and the two
 * editors draw; nothing here changes the model. The list is made in two steps: `presentPeopleList`
 * narrows by search, then by company, groups what is left by stated weight and stores light lines,
 * and `item` builds a row when it is asked for one. That works because a line holds an index into
 * the same directory the list's row context keeps hold of, where summaries and standings share one
 * order. The editors compare the owner's input with what the records state now, through shared
 * helpers, to decide whether there is anything to save.
 */
#include "OrvelUI/People/PeoplePresenter.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

ChipState chipOf(std::string text, PaletteToken color) { return ChipState{std::move(text), color, false}; }

// Offices match on their raw value alone, so a difference in anything else an `Office` holds would
// not count here.
bool includes(const std::vector<Office>& offices, const Office& office) {
    return std::any_of(offices.begin(), offices.end(), [&](const Office& o) { return o.rawValue == office.rawValue; });
}

// The indexes are positions in the directory, not in the list. The last one is marked as closing
// its group: {4, 9} gives a line for 4 unmarked and a line for 9 marked. An empty vector adds
// nothing.
void addRows(std::vector<PeopleListLine>& lines, const std::vector<std::size_t>& indexes) {
    for (std::size_t i = 0; i < indexes.size(); ++i)
        lines.push_back({PeopleListItem::Kind::row, i + 1 == indexes.size(), static_cast<std::uint32_t>(indexes[i])});
}

// The line has to be pushed before the heading: it takes the current size of `headings` as its
// index, which is the slot the heading is about to fill. The other way round it would point one
// past it, and `kind` would be read from a moved-from heading.
void addHeading(PeopleListState& list, PeopleListItem heading) {
    list.lines.push_back({heading.kind, false, static_cast<std::uint32_t>(list.headings.size())});
    list.headings.push_back(std::move(heading));
}

// 87970 → "87,970".
std::string groupedCount(std::size_t n) {
    auto digits = std::to_string(n);
    // Works from the right so that an inserted comma never shifts a position still to come:
    // 1234567 gets one at 4, then at 1, giving "1,234,567". The position is signed because a short
    // number starts at zero or below, which must end the loop; "100" starts at 0 and stays as it
    // is.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// "left  ·  right", as the load wrote it for each suggestion.
std::vector<SuggestionRowState> suggestionRows(const PeopleDirectory& directory) {
    std::vector<SuggestionRowState> out;
    out.reserve(directory.suggestions.size());
    for (std::size_t i = 0; i < directory.suggestions.size(); ++i) {
        const auto& s = directory.suggestions[i];
        // Texts are matched to suggestions by position. Where there is no text for a position, the
        // two bare names are joined instead, without whatever would tell two people of the same
        // name apart.
        out.push_back({s.id(),
                       i < directory.suggestionTexts.size() ? directory.suggestionTexts[i]
                                                            : s.leftName + "  \u00B7  " + s.rightName,
                       s.left, s.right});
    }
    return out;
}

// The separator depends on whether anything has been written yet, so an empty list gives an empty
// string. Callers test for that first, or the sentence would have a hole in it.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

}  // namespace

// Keeps the owner's word apart from what was merely observed. Without a lens only a stated
// affiliation gives a chip. Under a lens, a stated match reads "Works here" in gold and an
// observed match "Seen here" in the cool color; someone stated elsewhere still shows that label,
// while someone only seen elsewhere, or placed nowhere, gets no chip.
std::optional<ChipState> placementChip(const PersonSummary& summary, const std::optional<CompanyLens>& lens,
                                       const OfficeDirectory& offices) {
    auto stated = [&]() -> std::optional<ChipState> {
        if (!summary.affiliation) return std::nullopt;
        auto label = summary.affiliation->shortLabel(offices);
        // An affiliation can be stated and still have no short label; that leaves the row without
        // a chip rather than with a blank one.
        if (!label) return std::nullopt;
        return chipOf(*label, PaletteToken::gold);
    };
    if (!lens) return stated();
    switch (summary.placement.kind()) {
        case PersonPlacement::Case::stated:
            if (includes(summary.placement.offices(), lens->office)) return chipOf("Works here", PaletteToken::gold);
            return stated();
        case PersonPlacement::Case::seen:
            if (includes(summary.placement.offices(), lens->office)) return chipOf("Seen here", PaletteToken::cool);
            return std::nullopt;
        case PersonPlacement::Case::unknown: return std::nullopt;
    }
    return std::nullopt;
}

// Search comes first and the lens second, so the held-back people are those who match the search
// but not the company. Without a lens nobody is held and the held fields keep their defaults.
PeopleListState presentPeopleList(const PeopleState& state, const std::optional<CompanyLens>& lens,
                                  const OfficeDirectory& offices, bool isShowingHeld) {
    const auto& directory = *state.directory;
    auto visible = PeopleModel::visible(directory, state.search);
    PeopleListState out;
    // A snapshot for building rows later. It shares ownership of the directory, so the indexes in
    // `lines` still point at the right people after a new load has replaced the model's directory.
    out.rows = PeopleRowContext{state.directory, state.selected, state.tasksUnreadable, lens, offices};
    std::vector<std::size_t> shown = std::move(visible);
    std::vector<std::size_t> held;
    if (lens) {
        auto lensed = lens->apply(
            shown, offices,
            [&](const std::size_t& i) { return directory.summaries[i].placement.offices(); },
            [](const std::size_t&) { return false; });
        // The count and the note are filled in whether or not the held people are being shown;
        // `isShowingHeld` decides only whether their rows are added further down.
        out.heldCount = static_cast<int>(lensed.held.size());
        out.heldNote = presentHeldBackNote(lensed.heldSentence("person", "people"), std::nullopt,
                                           lensed.held.size(), isShowingHeld);
        shown = std::move(lensed.shown);
        held = std::move(lensed.held);
    }
    // Counts the people left after search and lens. Those held back are not in this number, even
    // when they are listed at the bottom.
    out.eyebrow = std::to_string(shown.size()) + " people";

    // Bands: the stated weights heaviest first, then the unweighed.
    std::vector<std::optional<Significance>> weights;
    for (auto w : heaviestFirst()) weights.emplace_back(w);
    weights.emplace_back(std::nullopt);
    // Runs parallel to `weights`: `members[b]` holds the people of the band `weights[b]`, and the
    // last slot takes those without a weight.
    std::vector<std::vector<std::size_t>> members(weights.size());
    for (auto i : shown) {
        const auto& standing = directory.summaries[i].standing;
        // Two cases end up unweighed: nothing stated at all, and a statement that gives a
        // relationship but no significance.
        const std::optional<Significance> weight = standing ? standing->significance : std::nullopt;
        // Relies on `heaviestFirst()` listing every significance a person can have. A value absent
        // from it would not be found, and the position would then be one past the end of
        // `members`.
        const auto at = std::find(weights.begin(), weights.end(), weight) - weights.begin();
        members[static_cast<std::size_t>(at)].push_back(i);
    }
    // An upper bound: the rows shown, a heading for each possible band, the held rows and their
    // one heading. Empty bands and hidden held rows leave part of it unused.
    out.lines.reserve(shown.size() + weights.size() + held.size() + 1);
    for (std::size_t b = 0; b < weights.size(); ++b) {
        // A band without people gets no heading, so a heading always has at least one row under
        // it.
        if (members[b].empty()) continue;
        const StandingBand band{weights[b], {}};
        PeopleListItem heading;
        heading.kind = PeopleListItem::Kind::bandHeading;
        heading.bandID = band.id();
        heading.title = band.title();
        heading.titleTone = weights[b] ? PaletteToken::goldBright : PaletteToken::textTertiary;
        heading.count = std::to_string(members[b].size());
        heading.note = band.note();
        addHeading(out, std::move(heading));
        addRows(out.lines, members[b]);
    }
    // Held people follow in one group after the bands, not sorted by weight. With none held the
    // heading is left out too.
    if (lens && isShowingHeld && !held.empty()) {
        PeopleListItem heading;
        heading.kind = PeopleListItem::Kind::heldHeading;
        heading.heldHeading = presentHeldBackHeading(lens->name);
        addHeading(out, std::move(heading));
        addRows(out.lines, held);
    }
    return out;
}

// Builds one row on demand. `index` must come from a line made with this same directory, since it
// is used unchecked on both `summaries` and `standings`.
PersonRowState presentPersonRow(const PeopleRowContext& context, std::size_t index) {
    const auto& directory = *context.directory;
    const auto& summary = directory.summaries[index];
    // Made with its id: an identifier made empty would draw a fresh one.
    PersonRowState out{.id = directory.standings[index].id()};
    out.name = summary.displayName;
    out.isSelected = context.selected && *context.selected == out.id;
    if (summary.restsOnAWeakName) out.weakName = chipOf("First name only", PaletteToken::caution);
    if (summary.standing && summary.standing->relationship && !summary.standing->relationship->empty())
        out.relationship = chipOf(*summary.standing->relationship, PaletteToken::gold);
    out.placement = placementChip(summary, context.lens, context.offices);
    // Zero gives no chip at all, so a chip here means something is waiting.
    if (summary.waitingCount > 0) out.waiting = chipOf(std::to_string(summary.waitingCount), PaletteToken::caution);
    // When the tasks could not be read, a summary with nothing waiting would pass off the unknown
    // as nothing open, so its headline is replaced. With at least one message waiting, the
    // headline stands.
    out.headline = context.tasksUnreadable && summary.waitingCount == 0 ? std::string("Open tasks could not be read.")
                                                                        : summary.headline;
    return out;
}

// What `line.index` means depends on the kind: for a heading it is a place in `headings`, for a
// row a place in the directory. Headings are copied as stored, rows are built afresh on each call.
// `at` must be below `lines.size()`.
PeopleListItem PeopleListState::item(std::size_t at) const {
    const auto& line = lines[at];
    if (line.kind != PeopleListItem::Kind::row) return headings[line.index];
    PeopleListItem out;
    out.kind = PeopleListItem::Kind::row;
    out.row = presentPersonRow(rows, line.index);
    out.isLastInGroup = line.isLastInGroup;
    return out;
}

// Builds every row at once, so its cost grows with the whole list; use `item` where only some
// lines are needed.
std::vector<PeopleListItem> PeopleListState::items() const {
    std::vector<PeopleListItem> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) out.push_back(item(i));
    return out;
}

// Gives nothing for zero or less, which lets the caller leave the line out instead of announcing
// that nobody waits.
std::optional<std::string> waitingLine(int peopleWaiting) {
    if (peopleWaiting < 1) return std::nullopt;
    if (peopleWaiting == 1) return "One person is waiting on a reply from you.";
    return std::to_string(peopleWaiting) + " people are waiting on a reply from you.";
}

// Two independent parts: the lines need a finished pass, while the note about the owner's own
// record is decided even when there has been none.
LastReadState presentLastRead(const std::optional<PeopleIndexer::Pass>& pass, bool knowsWhoYouAre,
                              int excludedAsYou) {
    LastReadState out;
    if (pass) {
        out.hasPass = true;
        const auto& p = *pass;
        if (p.read.empty())
            out.lines.push_back({"No source could be read.", PaletteToken::textTertiary});
        else
            out.lines.push_back({"Read " + joined(p.read) + ". " + std::to_string(p.sightings) +
                                     (p.sightings == 1 ? " sighting" : " sightings") + ".",
                                 PaletteToken::textTertiary});
        if (!p.unreadable.empty())
            out.lines.push_back({"Could not read " + joined(p.unreadable) + ". Anyone known only from those is missing.",
                                 PaletteToken::caution});
        // These sentences arrive ready-made and go in as they are, one line apiece, after the line
        // that names the sources.
        for (const auto& line : p.unreadableSaid) out.lines.push_back({line, PaletteToken::caution});
        for (const auto& line : p.withoutAccess) out.lines.push_back({line, PaletteToken::textTertiary});
        // Noun and verb change together: 1 gives "1 record was joined", 3 gives "3 records were
        // joined". A count of zero adds no line.
        if (p.joinedFromContacts >= 1)
            out.lines.push_back({std::to_string(p.joinedFromContacts) + " record" +
                                     (p.joinedFromContacts == 1 ? " was" : "s were") +
                                     " joined because a card in your Contacts lists the addresses together. Each "
                                     "says so, and each can be separated.",
                                 PaletteToken::textTertiary});
        // Pairs the owner had already separated: the card in Contacts does not override that
        // answer. One reads "1 pair is", two read "2 pairs are".
        if (p.heldBySeparation >= 1) {
            const bool one = p.heldBySeparation == 1;
            out.lines.push_back({std::to_string(p.heldBySeparation) + " pair" + (one ? "" : "s") + " " +
                                     (one ? "is" : "are") +
                                     " on one card in your Contacts but stayed apart, because you separated them "
                                     "here. Your answer wins.",
                                 PaletteToken::textTertiary});
        }
        if (p.heldByName >= 1) {
            const bool one = p.heldByName == 1;
            out.lines.push_back({std::to_string(p.heldByName) + " pair" + (one ? "" : "s") + " on one card " +
                                     (one ? "was" : "were") +
                                     " left apart because the two records name different people. A card shared by "
                                     "a household is the usual reason.",
                                 PaletteToken::textTertiary});
        }
    }
    // Three outcomes: the owner's accounts are unknown and the note says why; they are known and
    // records were left out, which is said; or they are known and nothing was left out, and there
    // is no note.
    if (!knowsWhoYouAre)
        out.ownRecordNote =
            "No connected source has told Orvel which account is yours, so your own record may be in this list. "
            "Orvel will not work it out from names \u2014 being wrong that way would quietly remove a colleague. "
            "Connecting Slack or a mailbox answers it.";
    else if (excludedAsYou > 0)
        out.ownRecordNote = "Your own record is kept out of this list.";
    return out;
}

// The waiting line, the failure and the last read are filled in before the connection is checked,
// so they appear even while the Vault is not open. The empty panel looks at the search alone, not
// the lens: a company view that holds everyone back does not say that nobody matches.
PeoplePageState presentPeoplePage(const PeopleState& state, bool isInsideCompany) {
    PeoplePageState out;
    out.title = "People";
    out.subtitle =
        "Everyone Orvel has met in a source you connected. Nothing here was written by Orvel \u2014 it is what "
        "your calendar, Slack, mailbox and tasks said, and when.";
    const auto& directory = *state.directory;
    // Counts people, not messages, across the whole directory whatever the search: someone with
    // three messages waiting counts once.
    const int waiting = static_cast<int>(std::count_if(directory.summaries.begin(), directory.summaries.end(),
                                                       [](const PersonSummary& s) { return s.waitingCount > 0; }));
    out.waitingLine = waitingLine(waiting);
    if (out.waitingLine && isInsideCompany)
        out.waitingCaption = "Counted across every company, including the ones held back below.";
    if (state.failure) out.failure = PeopleFailureBanner{state.failure->summary, state.failure->recoveryAction};
    out.lastRead = presentLastRead(state.lastPass, state.knowsWhoYouAre, state.excludedAsYou);
    // Leaves early, so suggestions, captions and the empty panel keep their defaults. Without this
    // the page could say "Nobody yet." before there was a store to read from.
    if (!state.isConnected) {
        out.vaultNotOpen = PanelText{"Orvel cannot look yet.",
                                     "The Vault is still opening. This screen reads from it and nowhere else."};
        return out;
    }
    // Reading again is offered only while no pass is running.
    out.reindexEnabled = !state.isIndexing;
    if (state.isIndexing) out.readingCaption = "Reading\u2026";
    if (state.tasksUnreadable)
        out.tasksNote =
            "Orvel could not read your tasks just now, so what is open with each person is not shown. Read the "
            "sources again to try once more.";
    out.suggestions = suggestionRows(directory);
    // With 5 suggestions and 1200 left over this reads "The likeliest 5 are shown; 1,200 more
    // pairs were found." If nothing was left over, the line is omitted.
    if (!out.suggestions.empty() && directory.suggestionsNotShown > 0)
        out.suggestionsMore = "The likeliest " + std::to_string(out.suggestions.size()) + " are shown; " +
                              groupedCount(directory.suggestionsNotShown) +
                              " more pairs were found.";
    if (isInsideCompany)
        out.lensCaption =
            "Narrowed by who you said someone works for, and by where Orvel has seen them when you have not said. "
            "Rows say which \u2014 \"Works here\" is your answer, \"Seen here\" is only where their material turned "
            "up. Orvel will not turn the second into the first, however often somebody appears. Anyone placed "
            "anywhere outside your other companies is still here.";
    // Before the first read lands there is nobody to count yet, not nobody.
    if (directory.standings.empty() && !state.hasRead && (state.isLoading || state.isIndexing))
        out.empty = PanelText{"Reading\u2026", std::nullopt};
    else if (!PeopleModel::anyVisible(directory, state.search))
        out.empty = state.search.empty()
                        ? PanelText{"Nobody yet.",
                                    "Orvel builds this from the calendar, Slack, your mailbox and the tasks that say "
                                    "who they are waiting on. Connect one of those and read the sources again."}
                        : PanelText{"Nobody matches that.", std::nullopt};
    return out;
}

// ---- the detail pane --------------------------------------------------------------

PersonDetailState presentPersonDetail(const PersonStanding* standing, const PeopleState& state,
                                      const OfficeDirectory& offices, const Calendar& calendar) {
    PersonDetailState out;
    // Set before the null check, so the proposal state and the last nudge are there even when
    // nobody is picked.
    out.canPropose = state.canPropose;
    out.followUpNote = "Goes to Inbox & approvals. Orvel never adds a task itself.";
    out.nudge = state.lastNudge;
    if (!standing) {
        out.placeholder =
            PanelText{"Pick someone.", "Orvel will show what is open with them and where it got each piece."};
        return out;
    }
    const auto& entry = standing->person;
    out.name = entry.displayName();
    const auto sensitivity = standing->sensitivity();
    out.sensitivity = chipOf(displayName(sensitivity), sensitivity == Sensitivity::restricted ? PaletteToken::vital
                                                                                              : PaletteToken::caution);
    // The same rule as in the list row, so row and pane agree: unreadable tasks replace the
    // headline unless a message is waiting.
    out.headline = state.tasksUnreadable && standing->waitingOnYou.empty() ? std::string("Open tasks could not be read.")
                                                                           : standing->headline();
    for (auto channel : entry.channels()) out.chips.push_back(chipOf(displayName(channel), PaletteToken::textSecondary));
    for (const auto& office : entry.offices()) out.chips.push_back(chipOf(offices.name(office), PaletteToken::cool));
    const auto heard = standing->lastHeardFrom();
    out.heardLine = heard ? "Last heard from " + formatDate(*heard, DateStyle::medium, DateStyle::none, calendar)
                          : "Orvel has no record of hearing from them in a source it reads.";

    // Either reason is enough for the caution tint: a weak name, or a join that was made
    // automatically.
    const bool cautious = entry.restsOnAWeakName() || !entry.automaticMerges().empty();
    if (cautious) out.provenanceTint = PaletteToken::caution;
    out.confidenceNote = entry.confidenceNote();
    for (const auto& record : entry.all()) {
        ProvenanceRowState r;
        r.id = record.id;
        r.name = record.name;
        r.channel = chipOf(displayName(record.channel), PaletteToken::textSecondary);
        // A record from the task channel is marked because it brings a name and no account to go
        // with it.
        if (record.channel == PersonChannel::task) r.nameOnly = chipOf("Name only", PaletteToken::caution);
        // Only a record that was joined to another explains itself. A join on the full name is
        // shown in the caution color, other kinds of match in a quieter one.
        if (record.mergedBy)
            r.sentence = ReportLine{caveat(*record.mergedBy), *record.mergedBy == PersonMatch::fullName
                                                                   ? PaletteToken::caution
                                                                   : PaletteToken::textTertiary};
        // Separating is offered for a record that was joined into another one; a record joined
        // into nothing has nothing to be separated from.
        r.canSeparate = record.mergedInto.has_value();
        out.records.push_back(std::move(r));
    }
    auto monthDay = [&](Instant t) { return formatSkeleton(t, "MMMd", calendar); };
    for (const auto& m : standing->waitingOnYou)
        out.waitingOnYou.push_back({m.id, chipOf(displayName(m.medium), PaletteToken::textSecondary), std::nullopt,
                                    m.context, m.sentAt ? std::optional(monthDay(*m.sentAt)) : std::nullopt});
    auto taskRow = [&](const NextAction& a) {
        return DatedRowState{a.id.rawValue, std::nullopt, std::string("circle"), a.title,
                             a.dueBy ? std::optional(monthDay(*a.dueBy)) : std::nullopt};
    };
    for (const auto& a : standing->youAreWaitingOn) out.youAreWaitingOn.push_back(taskRow(a));
    for (const auto& a : standing->openWithThem) out.openWithThem.push_back(taskRow(a));
    const auto contacts = entry.contacts();
    if (contacts.empty()) out.noContacts = "Nothing yet. This person is known from a name in your tasks.";
    // Shows the first eight in the order `contacts()` gives them: twelve contacts make eight rows,
    // three make three.
    for (std::size_t i = 0; i < contacts.size() && i < 8; ++i) {
        const auto& c = contacts[i];
        out.contacts.push_back({c.id, chipOf(displayName(c.channel), PaletteToken::textSecondary), std::nullopt,
                                c.context, formatDate(c.occurredAt, DateStyle::medium, DateStyle::none, calendar)});
    }
    return out;
}

// ---- the editors ----------------------------------------------------------------

namespace {

// No statement and a statement without a relationship both become the empty string, so an
// untouched blank field does not count as a change.
std::string statedRelationship(const PersonStanding& standing) {
    const auto stated = standing.person.standing();
    return stated && stated->relationship ? *stated->relationship : std::string();
}

std::optional<Significance> statedSignificance(const PersonStanding& standing) {
    const auto stated = standing.person.standing();
    return stated ? stated->significance : std::nullopt;
}

// A set drops order and repeats, so ticking the same offices in another order compares as equal.
std::set<Office> statedOffices(const PersonStanding& standing) {
    const auto stated = standing.person.affiliation();
    return stated ? std::set<Office>(stated->offices.begin(), stated->offices.end()) : std::set<Office>{};
}

}  // namespace

// Starts the editor from the same helpers that `standingHasChanges` compares against; the two must
// stay in step.
StandingInput initialStandingInput(const PersonStanding& standing) {
    return {statedRelationship(standing), statedSignificance(standing)};
}

// Only the typed text is trimmed: " mentor " equals a stored "mentor", and a field of spaces
// equals nothing stated.
bool standingHasChanges(const PersonStanding& standing, const StandingInput& input) {
    return text::trimmed(input.relationship) != statedRelationship(standing) ||
           input.significance != statedSignificance(standing);
}

// "Not said" comes first, then the weights heaviest first. `presentStandingEditor` makes its
// labels by walking this list, so a label's position leads back to its value.
std::vector<std::optional<Significance>> significanceOptions() {
    std::vector<std::optional<Significance>> out{std::nullopt};
    for (auto s : heaviestFirst()) out.emplace_back(s);
    return out;
}

// The tint and the clear button follow what is stored; the explanation and the save button follow
// the input as it is being edited.
StandingEditorState presentStandingEditor(const PersonStanding& standing, const StandingInput& input) {
    StandingEditorState out;
    const bool stated = standing.person.standing().has_value();
    if (stated) out.tint = PaletteToken::gold;
    for (const auto& option : significanceOptions())
        out.options.push_back(option ? displayName(*option) : std::string("Not said"));
    out.explanation = input.significance
                          ? explanation(*input.significance)
                          : "Nothing is assumed from silence. Orvel will not work this out from how often somebody "
                            "writes to you \u2014 writing often and mattering are different things.";
    if (standing.person.standingsDisagree())
        out.disagreement =
            "Two of the records joined into this person say different things about them. The most recent is shown. "
            "If they are two people, separate them below and each keeps what you said about it.";
    out.saveEnabled = standingHasChanges(standing, input);
    out.showsClear = stated;
    return out;
}

std::set<Office> initialAffiliationInput(const PersonStanding& standing) { return statedOffices(standing); }

// Active companies first, then the two fixed offices, then whatever is already stated for this
// person. The last step keeps a company that is no longer active in the list, so that its tick can
// be seen and removed.
std::vector<Office> affiliationChoices(const PersonStanding& standing, const OfficeDirectory& directory) {
    std::vector<Office> out;
    auto add = [&](const Office& office) {
        // Keeps the first appearance, so an office that is both active and stated is listed once,
        // in its earlier place.
        if (std::find(out.begin(), out.end(), office) == out.end()) out.push_back(office);
    };
    for (const auto& company : directory.activeCompanies()) add(company.office);
    add(Office::homeOffice());
    add(Office::kivara());
    if (const auto stated = standing.person.affiliation())
        for (const auto& office : stated->offices) add(office);
    return out;
}

// Having no affiliation equals an empty choice. With A and B stated, removing B is a change and
// putting it back is not.
bool affiliationHasChanges(const PersonStanding& standing, const std::set<Office>& chosen) {
    return chosen != statedOffices(standing);
}

AffiliationEditorState presentAffiliationEditor(const PersonStanding& standing, const OfficeDirectory& directory,
                                                const std::set<Office>& chosen) {
    AffiliationEditorState out;
    const bool stated = standing.person.affiliation().has_value();
    if (stated) out.tint = PaletteToken::cool;
    // Taken from the records, not from `chosen`, so the sentence does not move as boxes are
    // ticked; it describes what holds until a save.
    const auto placement = standing.person.placement();
    out.placement = placement.sentence(directory);
    out.placementTone = placement.isStated() ? PaletteToken::textSecondary : PaletteToken::textTertiary;
    for (const auto& office : affiliationChoices(standing, directory))
        out.choices.push_back({office, directory.name(office), chosen.contains(office)});
    if (standing.person.affiliationsDisagree())
        out.disagreement =
            "Two of the records joined into this person are placed in different companies. The most recent is "
            "shown. That is more often two people than one who moved \u2014 if so, separate them below and each "
            "keeps where you put it.";
    out.saveEnabled = affiliationHasChanges(standing, chosen);
    out.showsClear = stated;
    return out;
}

}  // namespace orvel
