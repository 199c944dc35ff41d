/*
 * Checks that the people-screen presenter functions turn given state into the expected wording,
 * tones, row order and button states. Small builders make Person records, stateOf runs them
 * through PeopleModel::build, and the list, page, detail and editor tests hand the resulting
 * PeopleState to free functions and compare plain values. Because presenting returns a fresh
 * value, a test can change one field, such as search or isIndexing, and present again. The
 * constants at the top are shared by the tests, so one that needs a different directory works on
 * its own copy.
 */
#include <gtest/gtest.h>

#include "OrvelUI/People/PeoplePresenter.h"
#include "Support/FixedClock.h"
#include "Support/PeopleFixtures.h"

namespace orvel::testing {
namespace {

// Constants in one source file are initialised from top to bottom, so this has to stay above acme,
// which uses it.
const Instant now = at("2026-12-16T09:30:00Z");

Company company(const char* id, const char* name) {
    return Company{Office(id), name, "", "", Sensitivity::confidential, std::nullopt, false};
}

const OfficeDirectory directory({company("acme", "Acme"), company("beta", "Beta")}, {}, {});
const CompanyLens acme{Office("acme"), "Acme", "", now};

// Fills the observed offices directly and leaves the stated affiliation alone. Under a company
// lens that is the difference between a "Seen here" chip and the "Works here" chip that statedIn
// leads to.
Person seenIn(Person p, std::vector<Office> offices) {
    p.offices = std::move(offices);
    return p;
}

Person statedIn(Person p, std::vector<Office> offices) {
    return p.affiliating(StatedAffiliation::make(std::move(offices), at("2026-12-01T09:00:00Z")));
}

// Either part may be left out: Dee Ray below has a weight but no relationship, and is still placed
// in a band by the weight alone.
Person weighed(Person p, std::optional<std::string> relationship, std::optional<Significance> weight) {
    return p.stating(StatedStanding::make(std::move(relationship), weight, at("2026-12-01T09:00:00Z")));
}

// Goes through the model's own build step, so merging, banding and duplicate suggestions come from
// the production code and not from hand-made standings. The waiting pairs are keyed by a person's
// name, which has to match a record for the messages to reach that person's row.
PeopleState stateOf(std::vector<Person> records, std::vector<PersonStanding::WaitingPair> waiting = {}) {
    PeopleState s;
    s.isConnected = true;
    s.directory = PeopleModel::build(std::move(records), {}, std::vector<NextAction>{}, waiting).directory;
    s.offices = directory;
    return s;
}

// Flattens the list into strings so that order and grouping can be compared at once. A band
// heading becomes "[Defining 1]", the held section becomes "[held]", and a row becomes its name.
std::vector<std::string> rowNames(const PeopleListState& list) {
    std::vector<std::string> out;
    for (const auto& item : list.items()) {
        if (item.kind == PeopleListItem::Kind::bandHeading) out.push_back("[" + item.title + " " + item.count + "]");
        if (item.kind == PeopleListItem::Kind::heldHeading) out.push_back("[held]");
        // The trailing dot marks the last row of a group, so "Ana Lima." is a row with no rule
        // drawn after it. Code that compares bare names has to strip it first.
        if (item.row) out.push_back(item.row->name + (item.isLastInGroup ? "." : ""));
    }
    return out;
}

TEST(PeopleListPresenter, BandsHeaviestFirstWithRulesBetweenRows) {
    // The input order is not the band order. Expected items are heading, Ana, heading, Dee,
    // heading, then Bo and Cy, which makes the indexes 0 to 6 used below. Nobody is Substantial,
    // and that empty band gets no heading.
    auto state = stateOf({weighed(fixturePerson("a", "Ana Lima"), "sister", Significance::defining),
                          fixturePerson("b", "Bo Berg"), fixturePerson("c", "Cy"),
                          weighed(fixturePerson("d", "Dee Ray"), std::nullopt, Significance::backBurner)});
    state.selected = PersonID("b");
    const auto list = presentPeopleList(state, std::nullopt, directory, false);
    EXPECT_EQ(list.eyebrow, "4 people");
    auto names = rowNames(list);
    EXPECT_EQ(names.front(), "[Defining 1]");
    EXPECT_EQ(names[1], "Ana Lima.");
    EXPECT_EQ(names[2], "[Back burner 1]");
    EXPECT_EQ(names[4], "[Not said 2]");
    // Items 5 and 6 are the two rows under "Not said 2", so only the second ends its group. Which
    // of Bo and Cy comes first is left open.
    EXPECT_FALSE(list.items()[5].isLastInGroup);
    EXPECT_TRUE(list.items()[6].isLastInGroup);
    const auto ana = *list.items()[1].row;
    EXPECT_EQ(ana.relationship, (ChipState{"sister", PaletteToken::gold, false}));
    EXPECT_EQ(list.items()[0].titleTone, PaletteToken::goldBright);
    EXPECT_EQ(list.items()[4].titleTone, PaletteToken::textTertiary);
    // Cy has a one-word name and must carry the weak-name chip. The other rows are checked for
    // selection instead, so exactly Bo, the selected id, may be marked among them.
    for (const auto& item : list.items())
        if (item.row && item.row->name == "Cy")
            EXPECT_EQ(item.row->weakName, (ChipState{"First name only", PaletteToken::caution, false}));
        else if (item.row)
            EXPECT_EQ(item.row->isSelected, item.row->name == "Bo Berg");
    EXPECT_FALSE(list.heldNote);

    // The eyebrow counts the people left after the search, not everyone in the directory.
    state.search = "nobody at all";
    EXPECT_EQ(presentPeopleList(state, std::nullopt, directory, false).eyebrow, "0 people");
}

TEST(PeopleListPresenter, TheCompanyLensSplitsAndLabelsPlacement) {
    // The six people cover stated and merely seen, in the lens company and in another one, plus a
    // person stated in two offices and a person with none. The standings are all unset, so they
    // share one band.
    const auto state = stateOf({
        statedIn(fixturePerson("works", "Wil Works"), {Office("acme")}),
        seenIn(fixturePerson("seen", "Sue Seen"), {Office("acme")}),
        statedIn(fixturePerson("beta", "Ben Beta"), {Office("beta")}),
        seenIn(fixturePerson("betaseen", "Bea Seen"), {Office("beta")}),
        statedIn(fixturePerson("both", "Bob Both"), {Office("beta"), Office::homeOffice()}),
        fixturePerson("nowhere", "Nia Nowhere"),
    });
    struct Case {
        std::string name;
        std::optional<ChipState> chip;
    };
    // Bob is stated in Beta, like Ben who is held back, but his home office keeps him on the list.
    // His chip names the first office and counts the rest: two offices give "Beta +1". Nia has no
    // office at all, so she is shown without a chip.
    const std::vector<Case> shown{{"Wil Works", ChipState{"Works here", PaletteToken::gold, false}},
                                  {"Sue Seen", ChipState{"Seen here", PaletteToken::cool, false}},
                                  {"Bob Both", ChipState{"Beta +1", PaletteToken::gold, false}},
                                  {"Nia Nowhere", std::nullopt}};
    auto list = presentPeopleList(state, acme, directory, false);
    EXPECT_EQ(list.eyebrow, "4 people");
    // Ben and Bea are the two held back. One is stated in Beta and the other only seen there, and
    // the sentence counts both under the company's name.
    EXPECT_EQ(list.heldCount, 2);
    ASSERT_TRUE(list.heldNote);
    EXPECT_EQ(list.heldNote->sentence, "Holding back 2 people: 2 Beta.");
    EXPECT_EQ(list.heldNote->toggleTitle, std::optional<std::string>("Show them"));
    for (const auto& c : shown) {
        // One local copy is searched, so that begin and end belong to the same container even if
        // items() returns a new one on each call.
        const auto items = list.items();
        auto found = std::find_if(items.begin(), items.end(),
                                  [&](const PeopleListItem& i) { return i.row && i.row->name == c.name; });
        ASSERT_NE(found, items.end()) << c.name;
        EXPECT_EQ(found->row->placement, c.chip) << c.name;
    }
    // With the last argument false, the held people appear only in the count and the note. The
    // list itself has no held section.
    const auto before = rowNames(list);
    EXPECT_EQ(std::count(before.begin(), before.end(), "[held]"), 0);

    // A row that isn't found gives a "missing" chip rather than nullopt. Otherwise the checks that
    // expect no chip would also pass when the person had vanished from the list.
    auto chipOfRow = [](const PeopleListState& l, const std::string& name) {
        const auto items = l.items();
        auto found = std::find_if(items.begin(), items.end(),
                                  [&](const PeopleListItem& i) { return i.row && i.row->name == name; });
        return found == items.end() ? std::optional<ChipState>(ChipState{"missing"}) : found->row->placement;
    };
    list = presentPeopleList(state, acme, directory, true);
    auto names = rowNames(list);
    const auto held = std::find(names.begin(), names.end(), "[held]");
    ASSERT_NE(held, names.end());
    // Takes everything after the heading to the end of the list, so a further band heading or an
    // unheld person placed there would make the comparison fail.
    std::vector<std::string> heldNames(held + 1, names.end());
    for (auto& n : heldNames)
        if (n.back() == '.') n.pop_back();
    // Sorting leaves the order inside the held section free. The dots come off first because which
    // row carries one depends on that order.
    std::sort(heldNames.begin(), heldNames.end());
    EXPECT_EQ(heldNames, (std::vector<std::string>{"Bea Seen", "Ben Beta"}));
    EXPECT_TRUE(list.items().back().isLastInGroup);
    EXPECT_EQ(chipOfRow(list, "Bea Seen"), std::nullopt);  // only seen elsewhere: no label
    EXPECT_EQ(chipOfRow(list, "Ben Beta"), (ChipState{"Beta", PaletteToken::gold, false}));

    // Outside company mode a stated affiliation is its short label.
    list = presentPeopleList(state, std::nullopt, directory, true);
    // Without a lens nobody is held back, even though the last argument is true: six rows plus the
    // single "Not said" heading make seven items.
    EXPECT_EQ(list.size(), 7u);
    EXPECT_EQ(chipOfRow(list, "Wil Works"), (ChipState{"Acme", PaletteToken::gold, false}));
    // Being seen somewhere earns a chip only under that company's lens. Here a chip needs a stated
    // affiliation, which Sue lacks.
    EXPECT_EQ(chipOfRow(list, "Sue Seen"), std::nullopt);
}

TEST(PeoplePagePresenter, WaitingLinesPanelsAndTheTasksNote) {
    // Zero gives no line at all, one is spelled out with a singular verb, and larger numbers use
    // digits.
    EXPECT_EQ(waitingLine(0), std::nullopt);
    EXPECT_EQ(waitingLine(1), std::optional<std::string>("One person is waiting on a reply from you."));
    EXPECT_EQ(waitingLine(3), std::optional<std::string>("3 people are waiting on a reply from you."));

    PeopleState closed;
    auto page = presentPeoplePage(closed, false);
    ASSERT_TRUE(page.vaultNotOpen);
    EXPECT_EQ(page.vaultNotOpen->title, "Orvel cannot look yet.");

    // Two messages from one person separate the two counts: the page line must say one person,
    // while her row's headline must say two messages.
    auto state = stateOf({fixturePerson("a", "Ana Lima")},
                         {{"Ana Lima", WaitingMessage{"s1", WaitingMessage::Medium::slack, "#ops"}},
                          {"Ana Lima", WaitingMessage{"s2", WaitingMessage::Medium::slack, "#ops"}}});
    // The search hides Ana, which brings up the no-match panel, yet the waiting line must still
    // count her.
    state.search = "zzz";
    page = presentPeoplePage(state, true);
    EXPECT_EQ(page.waitingLine, waitingLine(1));  // people, not messages, whatever the search
    EXPECT_EQ(page.waitingCaption,
              std::optional<std::string>("Counted across every company, including the ones held back below."));
    EXPECT_EQ(page.empty, (PanelText{"Nobody matches that.", std::nullopt}));
    // Ana is on the list again, so the running pass shows as a caption and a disabled reindex
    // button and does not replace the list with a panel.
    state.search.clear();
    state.isIndexing = true;
    state.tasksUnreadable = true;
    page = presentPeoplePage(state, false);
    EXPECT_FALSE(page.empty);
    EXPECT_FALSE(page.reindexEnabled);
    EXPECT_EQ(page.readingCaption, std::optional<std::string>("Reading\u2026"));
    EXPECT_TRUE(page.tasksNote);
    // Item 0 is the band heading, so the row is item 1. Tasks are unreadable here too, and the
    // waiting messages still win the headline.
    EXPECT_EQ(presentPeopleList(state, std::nullopt, directory, false).items()[1].row->headline,
              "2 messages waiting on a reply from you.");

    // With no messages waiting, the headline falls to the next choice: first the unreadable tasks,
    // then "Nothing open." once they can be read.
    auto quiet = stateOf({fixturePerson("a", "Ana Lima")});
    quiet.tasksUnreadable = true;
    EXPECT_EQ(presentPeopleList(quiet, std::nullopt, directory, false).items()[1].row->headline,
              "Open tasks could not be read.");
    quiet.tasksUnreadable = false;
    EXPECT_EQ(presentPeopleList(quiet, std::nullopt, directory, false).items()[1].row->headline, "Nothing open.");

    auto none = stateOf({});
    EXPECT_EQ(presentPeoplePage(none, false).empty->title, "Nobody yet.");
    // While the first read or pass is under way nobody is known yet.
    none.isIndexing = true;
    EXPECT_EQ(presentPeoplePage(none, false).empty->title, "Reading\u2026");
    // A pass is still running at this point. Once something has been read, an empty directory is
    // reported as empty and no longer as still reading.
    none.hasRead = true;
    EXPECT_EQ(presentPeoplePage(none, false).empty->title, "Nobody yet.");
    EXPECT_TRUE(presentPeoplePage(none, false).empty->note);
}

TEST(PeoplePagePresenter, ADuplicateSuggestionSaysWhatTellsTwoNamesakesApart) {
    struct Case {
        std::vector<Person> records;
        std::string text;
    };
    // Equal names get an address in brackets, or the channel's name where the handle is no
    // address, as with "U2" on Slack. The second case shows that names differing only in capitals
    // count as equal, and that the text need not follow the order of the input.
    const std::vector<Case> cases{
        {{fixturePerson("a", "Ana Lima", "ana@acme.example"), fixturePerson("b", "Ana Lima", "ana@home.example")},
         "Ana Lima (ana@acme.example)  \u00B7  Ana Lima (ana@home.example)"},
        {{fixturePerson("a", "Ana Lima", "ana@acme.example"), fixturePerson("b", "ana lima", "U2", PersonChannel::slack)},
         "ana lima (Slack)  \u00B7  Ana Lima (ana@acme.example)"},
        {{fixturePerson("a", "Ana Lima", "ana lima", PersonChannel::task),
          fixturePerson("b", "Ana Lima", "ana@acme.example", PersonChannel::calendar)},
         "Ana Lima (Tasks)  \u00B7  Ana Lima (ana@acme.example)"},
        // Names that differ already tell the two apart.
        {{fixturePerson("a", "Ana Lima", "ana@acme.example"), fixturePerson("b", "Ana", "ana@home.example")},
         "Ana Lima  \u00B7  Ana"},
    };
    for (const auto& c : cases) {
        const auto page = presentPeoplePage(stateOf(c.records), false);
        // ASSERT stops the test here when the count is wrong, because the next line indexes the
        // first suggestion.
        ASSERT_EQ(page.suggestions.size(), 1u) << c.text;
        EXPECT_EQ(page.suggestions[0].text, c.text);
    }
}

TEST(PeoplePagePresenter, LastReadReport) {
    using P = PeopleIndexer::Pass;
    // Drops the tones so whole reports compare as lists of sentences; the tones that matter are
    // checked separately by index.
    auto texts = [](const LastReadState& s) {
        std::vector<std::string> out;
        for (const auto& l : s.lines) out.push_back(l.text);
        return out;
    };
    auto report = presentLastRead(std::nullopt, true, 0);
    EXPECT_FALSE(report.hasPass);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_FALSE(report.ownRecordNote);
    EXPECT_EQ(presentLastRead(std::nullopt, true, 2).ownRecordNote,
              std::optional<std::string>("Your own record is kept out of this list."));
    // rfind with position 0 can only match at the start, so this is a prefix test that leaves the
    // rest of the sentence free to change.
    EXPECT_EQ(presentLastRead(std::nullopt, false, 0).ownRecordNote->rfind("No connected source has told Orvel", 0), 0u);

    report = presentLastRead(P{.sightings = 1, .read = {"Calendar", "Contacts"}}, true, 0);
    EXPECT_EQ(texts(report), std::vector<std::string>{"Read Calendar, Contacts. 1 sighting."});

    // Sources never given access are said to be so, not to have failed.
    report = presentLastRead(
        P{.sightings = 1, .read = {"Tasks"},
          .withoutAccess = {"Orvel has not been given calendar access.", "Orvel has not been given access to Contacts."}},
        true, 0);
    EXPECT_EQ(texts(report), (std::vector<std::string>{"Read Tasks. 1 sighting.",
                                                       "Orvel has not been given calendar access.",
                                                       "Orvel has not been given access to Contacts."}));
    // Missing access gets the quiet tone, whereas a source that could not be read gets caution, as
    // checked further down.
    EXPECT_EQ(report.lines[1].tone, PaletteToken::textTertiary);

    // Fields not named keep their defaults, so the read list is empty and the first line says so
    // without a sighting count. The counts of one pin down the singular wording of the three
    // contact-card lines.
    report = presentLastRead(P{.unreadable = {"Slack", "Email"}, .joinedFromContacts = 1, .heldBySeparation = 1,
                               .heldByName = 1},
                             true, 0);
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{
                  "No source could be read.", "Could not read Slack, Email. Anyone known only from those is missing.",
                  "1 record was joined because a card in your Contacts lists the addresses together. Each says so, "
                  "and each can be separated.",
                  "1 pair is on one card in your Contacts but stayed apart, because you separated them here. Your "
                  "answer wins.",
                  "1 pair on one card was left apart because the two records name different people. A card shared "
                  "by a household is the usual reason."}));
    EXPECT_EQ(report.lines[1].tone, PaletteToken::caution);

    report = presentLastRead(P{.sightings = 0, .read = {"Tasks"}, .joinedFromContacts = 3, .heldBySeparation = 2,
                               .heldByName = 2},
                             true, 0);
    // Zero takes the plural. With nothing unreadable that line is left out, so the joined line
    // moves up to index 1. The cuts reach just into each verb, enough to tell "were" and "are"
    // from the singular forms.
    EXPECT_EQ(report.lines[0].text, "Read Tasks. 0 sightings.");
    EXPECT_EQ(report.lines[1].text.substr(0, 12), "3 records we");
    EXPECT_EQ(report.lines[2].text.substr(0, 14), "2 pairs are on");
    EXPECT_EQ(report.lines[3].text.substr(0, 27), "2 pairs on one card were le");
}

TEST(PersonDetailPresenter, PlaceholderProvenanceAndContacts) {
    PeopleState empty;
    const auto calendar = Calendar("UTC", "en_US");
    // A null standing means nobody is selected, and the result is the placeholder.
    auto detail = presentPersonDetail(nullptr, empty, directory, calendar);
    EXPECT_EQ(detail.placeholder->title, "Pick someone.");

    auto head = fixturePerson("a", "Ana Lima");
    // Eleven mails, one day (86400 seconds) apart: Mail 0 on December 1 and Mail 10 on December
    // 11. That is more than the eight the detail shows, so both the cap and the newest-first order
    // are tested. noting returns a new Person, hence the reassignment.
    for (int i = 0; i < 11; ++i)
        head = head.noting(PersonContact{"c" + std::to_string(i), PersonChannel::email,
                                         PersonContact::Direction::fromThem, "Mail " + std::to_string(i),
                                         at("2026-12-01T09:00:00Z") + i * 86400.0, Office::chiefOfStaff(),
                                         Sensitivity::restricted},
                           Office::chiefOfStaff(), Sensitivity::restricted, at("2026-12-01T09:00:00Z") + i * 86400.0);
    // Joined on the name alone, the weaker evidence. This one record is enough to turn the whole
    // provenance section to caution, while the card-based join below it is not.
    auto byName = fixturePerson("b", "Ana Lima", "ana lima", PersonChannel::task)
                      .merged(PersonID("a"), PersonMatch::fullName, now);
    auto byCard = fixturePerson("c", "A. Lima", "ana@home.org").merged(PersonID("a"), PersonMatch::contactCard, now);
    const auto state = stateOf({head, byName, byCard});
    // Both other records are merged into Ana, so they fold into her standing and index 0 is hers.
    // The pointer reaches into state, which has to outlive the call.
    detail = presentPersonDetail(&state.directory->standings[0], state, directory, calendar);
    EXPECT_EQ(detail.name, "Ana Lima");
    EXPECT_EQ(detail.sensitivity, (ChipState{"Restricted", PaletteToken::vital, false}));
    EXPECT_EQ(detail.heardLine, "Last heard from Dec 11, 2026");
    EXPECT_EQ(detail.provenanceTint, std::optional<PaletteToken>(PaletteToken::caution));
    ASSERT_EQ(detail.records.size(), 3u);
    // The first record is the one the others were merged into. It has nothing to be separated from
    // and no joining reason to give.
    EXPECT_FALSE(detail.records[0].canSeparate);
    EXPECT_FALSE(detail.records[0].sentence);
    for (std::size_t i = 1; i < 3; ++i) EXPECT_TRUE(detail.records[i].canSeparate);
    // Looked up by channel because the order of the merged records is not part of what is tested.
    const auto task = std::find_if(detail.records.begin(), detail.records.end(),
                                   [](const ProvenanceRowState& r) { return r.channel.text == "Tasks"; });
    ASSERT_NE(task, detail.records.end());
    EXPECT_EQ(task->nameOnly, (ChipState{"Name only", PaletteToken::caution, false}));
    EXPECT_EQ(task->sentence->tone, PaletteToken::caution);
    ASSERT_EQ(detail.contacts.size(), 8u);
    EXPECT_EQ(detail.contacts.front().text, "Mail 10");
    EXPECT_FALSE(detail.noContacts);

    // The counterpart: a join by contact card only and no contacts noted, so there is no tint and
    // no date to report.
    const auto plain = stateOf({seenIn(fixturePerson("g", "Gus Gray"), {Office("acme")}),
                                fixturePerson("h", "Hal Hu", "hal@x.org").merged(PersonID("g"), PersonMatch::contactCard, now)});
    detail = presentPersonDetail(&plain.directory->standings[0], plain, directory, calendar);
    EXPECT_EQ(detail.provenanceTint, std::nullopt);
    EXPECT_EQ(detail.sensitivity.color, PaletteToken::caution);
    EXPECT_EQ(detail.heardLine, "Orvel has no record of hearing from them in a source it reads.");
    EXPECT_TRUE(detail.noContacts);
    EXPECT_TRUE(detail.waitingOnYou.empty());
}

TEST(PersonEditorsPresenter, StandingHasChanges) {
    const auto state = stateOf({weighed(fixturePerson("a", "Ana Lima"), "sister", Significance::substantial),
                                fixturePerson("b", "Bo Berg")});
    // The order of the standings is not relied on. Both names are references into state, so
    // comparing addresses picks the other element for blank.
    const auto& stated = state.directory->standings[0].person.displayName() == "Ana Lima"
                             ? state.directory->standings[0]
                             : state.directory->standings[1];
    const auto& blank = &stated == &state.directory->standings[0] ? state.directory->standings[1]
                                                                  : state.directory->standings[0];
    struct Case {
        const PersonStanding* standing;
        StandingInput input;
        bool changes;
    };
    // Text is compared after trimming, so blanks alone equal no relationship and "  sister "
    // equals "sister". Taking the weight away counts as a change just as much as choosing another
    // one.
    const std::vector<Case> cases{
        {&blank, {"   ", std::nullopt}, false},
        {&blank, {"", Significance::defining}, true},
        {&stated, {"  sister ", Significance::substantial}, false},
        {&stated, {"sister", Significance::defining}, true},
        {&stated, {"sister", std::nullopt}, true},
        {&stated, {"aunt", Significance::substantial}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standingHasChanges(*c.standing, c.input), c.changes) << c.input.relationship;

    EXPECT_EQ(initialStandingInput(stated), (StandingInput{"sister", Significance::substantial}));
    auto editor = presentStandingEditor(stated, {"sister", Significance::defining});
    EXPECT_EQ(editor.tint, std::optional<PaletteToken>(PaletteToken::gold));
    EXPECT_TRUE(editor.showsClear);
    EXPECT_EQ(editor.explanation, "Losing this would change the shape of everything.");
    EXPECT_EQ(editor.options, (std::vector<std::string>{"Not said", "Defining", "Substantial", "Back burner"}));
    // Feeding the stored values straight back must leave save disabled, and with nothing stored
    // there is nothing to clear.
    editor = presentStandingEditor(blank, initialStandingInput(blank));
    EXPECT_FALSE(editor.tint);
    EXPECT_FALSE(editor.showsClear);
    EXPECT_FALSE(editor.saveEnabled);
    EXPECT_EQ(editor.explanation.rfind("Nothing is assumed from silence.", 0), 0u);
}

TEST(PersonEditorsPresenter, AffiliationChoicesKeepAnArchivedStatedOffice) {
    // A copy, since the shared directory is const and other tests depend on its two companies.
    auto withArchive = directory;
    withArchive.add(company("gone", "Gone Co"));
    withArchive.archive(Office("gone"));
    const auto state = stateOf({statedIn(fixturePerson("a", "Ana Lima"), {Office("gone"), Office::chiefOfStaff()})});
    const auto& standing = state.directory->standings[0];
    const auto choices = affiliationChoices(standing, withArchive);
    // Active companies come first, then the built-in offices, then the archived one, which is
    // offered only because Ana is stated there. Chief of staff is stated too but appears once.
    EXPECT_EQ(choices, (std::vector<Office>{Office("acme"), Office("beta"), Office::homeOffice(), Office::kivara(),
                                            Office::chiefOfStaff(), Office("gone")}));
    // The untouched selection has to equal what is stored, including the archived office;
    // otherwise opening the editor would already enable save.
    const auto chosen = initialAffiliationInput(standing);
    auto editor = presentAffiliationEditor(standing, withArchive, chosen);
    EXPECT_EQ(editor.tint, std::optional<PaletteToken>(PaletteToken::cool));
    EXPECT_FALSE(editor.saveEnabled);
    EXPECT_TRUE(editor.choices.back().isChecked);
    EXPECT_EQ(editor.placementTone, PaletteToken::textSecondary);
    auto fewer = chosen;
    fewer.erase(Office("gone"));
    EXPECT_TRUE(presentAffiliationEditor(standing, withArchive, fewer).saveEnabled);
    // An empty selection is a change as well, because it removes every stated office.
    EXPECT_TRUE(affiliationHasChanges(standing, {}));
}

}  // namespace
}  // namespace orvel::testing
