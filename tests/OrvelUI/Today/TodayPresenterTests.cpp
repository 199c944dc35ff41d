/*
 * Checks presentToday and presentBriefItemCard as functions that turn a brief and its surroundings
 * into the texts, tones and flags of a screen. The Present helper keeps the inputs as fields with
 * loaded, unfiltered defaults; a test changes a field, calls it again and gets a newly built
 * state. Times are set from one fixed instant and read in a UTC calendar, and company names come
 * from one shared directory, so exact strings can be compared. The card tests need no brief and
 * hand a single item straight to the card presenter.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Today/BriefItemCardPresenter.h"
#include "OrvelUI/Today/TodayPresenter.h"

namespace orvel::testing {
namespace {

const Calendar utc("UTC", "en_US");
const Instant nine = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// The provenance is a live connector, so an item counts as real data until a test replaces it with
// Provenance::sample. The id also goes into the headline.
BriefItem item(std::string id, Office office, InterruptionLevel level = InterruptionLevel::routine,
               BriefSection section = BriefSection::mattersToday) {
    BriefItem i;
    i.id = BriefItemID(id);
    i.headline = "Item " + id;
    i.office = std::move(office);
    i.assignedLevel = level;
    i.section = section;
    i.provenance = Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), nine, Freshness::live());
    return i;
}

// Neither kind carries a failure or a reason, so the row of a source that is not good falls back
// to the plain "is not current" wording.
SourceHealth health(std::string name, bool good) {
    SourceHealth h{std::move(name), good ? Freshness::live() : Freshness::stale(nine), nine, std::nullopt};
    return h;
}

// Highlights default to a value that is present but blank. Passing nullopt is a different case, a
// brief without highlights, for which no counts are shown.
DailyBrief briefWith(std::vector<BriefItem> items, std::optional<BriefHighlights> highlights = BriefHighlights{}) {
    DailyBrief b;
    b.date = utc.startOfDay(nine);
    b.generatedAt = nine;
    b.items = std::move(items);
    b.highlights = std::move(highlights);
    b.openingLine = "Nothing on the calendar today.";
    return b;
}

const Office acme("acme"), beta("beta");
Company company(Office office, std::string name, std::string role = "") {
    Company c;
    c.office = std::move(office);
    c.name = std::move(name);
    c.role = std::move(role);
    return c;
}

// This uses acme and beta, so it must stay below them: objects at namespace scope in one file are
// initialised in the order they are defined.
const OfficeDirectory offices({company(acme, "Acme", "Founder"), company(beta, "Beta")}, {}, {});

struct Present {
    explicit Present(DailyBrief b) : brief(std::move(b)) {}
    DailyBrief brief;
    bool hasLoaded = true;
    std::optional<OrvelFailure> failure;
    std::vector<OrvelEvent> events;
    std::optional<CompanyLens> lens;
    TodayViewState view;
    Instant now = nine;

    // TodayInputs is filled by position, so this list has to keep the order it expects. The call
    // is const and carries nothing over from one state to the next.
    TodayState operator()() const {
        return presentToday(TodayInputs{brief, hasLoaded, failure, events, lens, offices, view, now, utc});
    }
};

// A source's row says why it cannot be read when it gives a reason: one
// never given access says so rather than that it is not current.
TEST(TodayPresenterTest, ASourceRowSaysWhyTheSourceCannotBeRead) {
    const auto failure = OrvelFailure{.summary = "Orvel could not read 2 calendar files."};
    // The rows fix an order of choice for the title. The summary of an active failure wins over
    // the reason for being unavailable. Next comes that reason, with the source's name put before
    // it unless the reason already says the name; case is ignored there, as "Calendar" is found in
    // "calendar access". A stale or sample source gives no reason and is called not current.
    const std::vector<std::pair<SourceHealth, std::string>> cases{
        {SourceHealth{"Calendar", Freshness::unavailable("Orvel has not been given calendar access."), std::nullopt,
                      std::nullopt},
         "Orvel has not been given calendar access."},
        {SourceHealth{"Slack", Freshness::unavailable("Not read yet."), std::nullopt, std::nullopt},
         "Slack: Not read yet."},
        // Reasons the sources give that name another thing, or the source
        // inside a longer word, are still said after the source's name.
        {SourceHealth{"Slack", Freshness::unavailable("Connected, but Orvel is not watching any conversations yet."),
                      std::nullopt, std::nullopt},
         "Slack: Connected, but Orvel is not watching any conversations yet."},
        {SourceHealth{"Email", Freshness::unavailable("No mailbox is connected."), std::nullopt, std::nullopt},
         "Email: No mailbox is connected."},
        {SourceHealth{"Contacts", Freshness::unavailable("Orvel has not been given access to Contacts."), std::nullopt,
                      std::nullopt},
         "Orvel has not been given access to Contacts."},
        {SourceHealth{"Calendar", Freshness::unavailable("Not read yet."), std::nullopt, failure},
         "Orvel could not read 2 calendar files."},
        {SourceHealth{"Photos", Freshness::stale(nine), nine, std::nullopt}, "Photos is not current."},
        {SourceHealth{"Photos", Freshness::sample(), nine, std::nullopt}, "Photos is not current."},
    };
    for (const auto& [health, title] : cases) {
        Present p{briefWith({})};
        p.brief.sourceHealth = {health};
        const auto s = p();
        ASSERT_EQ(s.sources.size(), 1u);
        EXPECT_EQ(s.sources[0].title, title);
    }
}

TEST(TodayPresenterTest, AnEmptyBriefNamesItsHealthySourcesAndShowsNoCounts) {
    Present p{briefWith({})};
    // The sentence names the healthy sources alone, joined by "and" with a plural verb. Photos is
    // stale, so it is left out there and gets a row of its own.
    p.brief.sourceHealth = {health("Calendar", true), health("Slack", true), health("Photos", false)};
    auto s = p();
    EXPECT_EQ(s.blocks, (std::vector<TodayBlock>{TodayBlock::header, TodayBlock::sources, TodayBlock::meetingPrepSlot,
                                                 TodayBlock::emptyState, TodayBlock::setupCardSlot,
                                                 TodayBlock::missLedgerSlot}));
    EXPECT_EQ(s.empty->title, "Nothing needs you today.");
    EXPECT_EQ(s.empty->sentence,
              "Calendar and Slack are current and have nothing outstanding. This is a real empty, not a broken one.");
    // Healthy sources get no row, which is why Photos, third in the brief, is found at index 0.
    EXPECT_EQ(s.sources.at(0).title, "Photos is not current.");
    EXPECT_EQ(s.sources.at(0).tone, PaletteToken::caution);

    // With one healthy source the verbs turn singular: "is current and has" in place of "are
    // current and have".
    p.brief.sourceHealth = {health("Calendar", true)};
    EXPECT_EQ(p().empty->sentence,
              "Calendar is current and has nothing outstanding. This is a real empty, not a broken one.");
    // With no sources the lack of items proves nothing about the day, so the title must not say
    // that nothing needs the reader.
    p.brief.sourceHealth.clear();
    EXPECT_EQ(p().empty->title, "Orvel cannot see anything yet.");
    EXPECT_EQ(p().header.date, "Wednesday, December 16");
    // The character before AM is U+202F, a narrow no-break space. An ordinary space looks much the
    // same but would fail the comparison, here and in the other times checked in these tests.
    EXPECT_EQ(p().header.assembled, "Assembled 9:00\u202FAM");
}

TEST(TodayPresenterTest, WhileTheFirstBuildRunsTheColumnSaysSoRatherThanShowingAnEmptyDay) {
    Present p{briefWith({})};
    // The brief is as empty as in the test above. This flag alone swaps the empty state for the
    // assembling one and leaves out the setup card slot.
    p.hasLoaded = false;
    auto s = p();
    EXPECT_EQ(s.blocks, (std::vector<TodayBlock>{TodayBlock::header, TodayBlock::assembling, TodayBlock::meetingPrepSlot,
                                                 TodayBlock::missLedgerSlot}));
    EXPECT_FALSE(s.empty);
    EXPECT_EQ(s.assembling->title, "Assembling today's brief\u2026");
    // briefWith has set generatedAt, but no time of assembly may be shown before a build has
    // finished.
    EXPECT_TRUE(s.header.assembled.empty());

    // What the brief does not hold still shows while it assembles: the
    // next meeting's preparation and the corrections already recorded.
    OrvelEvent correction;
    correction.kind = OrvelEventKind::correction;
    correction.summary = "Promoted \"Board\" from Routine to Important.";
    correction.occurredAt = nine;
    p.events = {correction};
    // A default failure is enough to bring the block in, since what counts is that a failure is
    // present and not what it says.
    p.failure = OrvelFailure{};
    s = p();
    EXPECT_EQ(s.blocks, (std::vector<TodayBlock>{TodayBlock::header, TodayBlock::assembling, TodayBlock::failure,
                                                 TodayBlock::meetingPrepSlot, TodayBlock::corrections,
                                                 TodayBlock::missLedgerSlot}));
    ASSERT_TRUE(s.corrections);
    EXPECT_EQ(s.corrections->rows.at(0).summary, correction.summary);
}

TEST(TodayPresenterTest, ABriefWithoutHighlightsShowsItsItemsButNoCounts) {
    // Missing highlights are not the same as zeros: the counts block is left out altogether, while
    // the list of items appears as usual.
    Present p{briefWith({item("a", acme)}, std::nullopt)};
    auto s = p();
    EXPECT_EQ(s.blocks, (std::vector<TodayBlock>{TodayBlock::header, TodayBlock::meetingPrepSlot,
                                                 TodayBlock::setupCardSlot, TodayBlock::filterAndSections,
                                                 TodayBlock::missLedgerSlot}));
    EXPECT_FALSE(s.counts);
}

TEST(TodayPresenterTest, BannersForFailureSampleDataAndSources) {
    auto sample = item("s1", acme);
    sample.provenance = Provenance::sample(nine);
    Present p{briefWith({sample, item("s2", acme), sample, sample})};
    // The copies of sample share the id s1, so two of them are renamed to keep ids unique. With s2
    // real, that makes the 3 of 4 the banner sentence gives.
    p.brief.items[2].id = BriefItemID("s3");
    p.brief.items[3].id = BriefItemID("s4");
    OrvelFailure f;
    f.summary = "Orvel could not write to the journal.";
    f.severity = FailureSeverity::blocked;
    f.preservedInput = "<b>Promoted</b>";
    p.failure = f;
    // The source gets its own copy of the failure with a recovery action added. Its row can then
    // show a recovery while the main banner, built from f without one, shows none.
    SourceHealth slack = health("Slack", false);
    slack.activeFailure = f;
    slack.activeFailure->recoveryAction = "Reconnect Slack.";
    p.brief.sourceHealth = {slack};
    auto s = p();
    // Severity decides the tone. Blocked gives alarm here and on the source's row, where a stale
    // source without a failure gets caution.
    EXPECT_EQ(s.failure->tone, PaletteToken::alarm);
    EXPECT_FALSE(s.failure->recovery);
    // The preserved text comes through as it was entered: the presenter neither strips nor escapes
    // the tags.
    EXPECT_EQ(s.failure->preserved, "Preserved: <b>Promoted</b>");
    EXPECT_EQ(s.sample->heading, "Partly sample data");
    EXPECT_EQ(s.sample->sentence, "3 of 4 items are still fixtures \u2014 each one is marked. Calendar items are real.");
    EXPECT_EQ(s.sources.at(0).title, "Orvel could not write to the journal.");
    EXPECT_EQ(s.sources.at(0).recovery, "Reconnect Slack.");
    EXPECT_EQ(s.sources.at(0).tone, PaletteToken::alarm);
    // Once every item is a sample, the heading loses the word "Partly".
    p.brief.items = {sample};
    EXPECT_EQ(p().sample->heading, "Sample data");
}

TEST(TodayPresenterTest, FilterCountsIgnoreTheFilterAndSectionsOnlyShowWhatPasses) {
    Present p{briefWith({item("c", acme, InterruptionLevel::critical), item("r1", acme),
                         item("r2", acme, InterruptionLevel::routine, BriefSection::responses),
                         item("f", acme, InterruptionLevel::routine, BriefSection::focusWindows)})};
    p.view.levelFilter = InterruptionLevel::routine;
    auto s = p();
    // The first chip counts everything and the levels follow from critical downwards, so index 1
    // is critical and index 3 is routine. The counts 4, 1 and 3 are taken over the whole brief
    // although the routine filter is on.
    ASSERT_EQ(s.chips.size(), 5u);
    EXPECT_EQ(s.chips[0].count, 4);
    EXPECT_EQ(s.chips[1].title, "Critical");
    EXPECT_EQ(s.chips[1].count, 1);
    EXPECT_EQ(s.chips[3].count, 3);
    EXPECT_TRUE(s.chips[3].isSelected);
    EXPECT_FALSE(s.chips[0].isSelected);
    EXPECT_EQ(s.filterDescription, "Roll into the next briefing or review.");
    ASSERT_EQ(s.sections.size(), 3u);
    EXPECT_EQ(s.sections[0].title, "What matters today");
    EXPECT_EQ(s.sections[0].cards.size(), 1u);  // the critical one is filtered out
    EXPECT_EQ(s.sections[1].title, "Requires a response");
    EXPECT_EQ(s.sections[2].title, "Focus windows");

    // Nothing in the brief has this level. Sections without a passing card disappear with their
    // headings, while the chips keep their counts, so the reader can still see what another filter
    // would show.
    p.view.levelFilter = InterruptionLevel::archive;
    s = p();
    EXPECT_TRUE(s.sections.empty());
    EXPECT_EQ(s.chips[0].count, 4);
    EXPECT_EQ(s.filterDescription, "Record quietly.");
}

TEST(TodayPresenterTest, InsideACompanyAnotherCompanysCriticalItemCrossesAndTheRestIsHeldBack) {
    BriefHighlights h;
    h.meetingsLeft = 3;
    h.peopleWaiting = 1;
    // The four items cover four cases inside Acme: its own item, a routine one of another company,
    // a critical one of another company, and one of an office that is not in the company
    // directory. Only the second is held back.
    Present p{briefWith({item("mine", acme), item("theirs", beta),
                         item("urgent", beta, InterruptionLevel::critical), item("own", Office::chiefOfStaff())},
                        h)};
    p.lens = CompanyLens::make(offices.activeCompanies()[0], nine);
    auto s = p();
    EXPECT_EQ(s.counts->stats[0].value, "3");  // whole-day counts, every company
    // One person waiting is enough to turn the second figure to caution. The third was never set
    // in h, so it is muted.
    EXPECT_EQ(s.counts->stats[1].tone, PaletteToken::caution);
    EXPECT_FALSE(s.counts->stats[1].isMuted);
    EXPECT_TRUE(s.counts->stats[2].isMuted);
    EXPECT_EQ(s.counts->companyFootnote,
              "These four count your whole day, every company. The list below does not.");
    ASSERT_TRUE(s.heldBackNote);
    EXPECT_EQ(s.heldBackNote->symbol, "eye.slash");
    // This sentence is there because urgent belongs to Beta and still came through on its critical
    // level.
    EXPECT_TRUE(s.heldBackNote->crossedSentence);
    std::vector<std::string> shown;
    for (const auto& card : s.sections.at(0).cards) shown.push_back(card.id);
    // The critical item moves to the front although it is third in the brief; the other two keep
    // their order.
    EXPECT_EQ(shown, (std::vector<std::string>{"urgent", "mine", "own"}));
    const auto& urgent = s.sections[0].cards[0];
    // Chips come in a fixed order: the level, then the office, then marks such as the one for
    // another company.
    EXPECT_EQ(urgent.chips[1].text, "Beta");
    EXPECT_EQ(urgent.chips[1].tone, PaletteToken::caution);
    EXPECT_EQ(urgent.chips[2].text, "Another company");
    EXPECT_FALSE(s.heldBackList);

    // The held items wait for this flag. Before it was set, the note was there and the list was
    // not.
    p.view.isShowingHeld = true;
    s = p();
    ASSERT_TRUE(s.heldBackList);
    EXPECT_EQ(s.heldBackList->heading.caption,
              "Held back while you are inside Acme. Nothing here is filed differently.");
    ASSERT_EQ(s.heldBackList->cards.size(), 1u);
    EXPECT_EQ(s.heldBackList->cards[0].id, "theirs");
    EXPECT_EQ(s.heldBackList->cards[0].chips.size(), 2u);  // never marked as another company there

    // Now everything on the brief is held back. The day is not empty, so the column says that
    // nothing belongs to this company and drops the filter and sections.
    p.brief.items = {item("theirs", beta)};
    s = p();
    EXPECT_TRUE(s.has(TodayBlock::companyEmpty));
    EXPECT_FALSE(s.has(TodayBlock::filterAndSections));
    EXPECT_EQ(s.companyEmpty->title, "Nothing on today's brief belongs to Acme.");

    p.lens.reset();  // outside company mode the held list never shows
    // isShowingHeld is still true at this point, so it is the missing lens alone that removes the
    // list, the note and the footnote.
    s = p();
    EXPECT_FALSE(s.heldBackList);
    EXPECT_FALSE(s.heldBackNote);
    EXPECT_FALSE(s.counts->companyFootnote);
}

TEST(TodayPresenterTest, TheNextCommitmentsCountdownTurnsCautionAtFifteenMinutes) {
    struct Case {
        int minutes;
        std::optional<std::string> text;
        PaletteToken tone;
    };
    // From 60 minutes up the hours are split off and the minutes stay even when zero: 75 gives 1h
    // 15m and 60 gives 1h 0m. Caution includes 15 and leaves out 16. At 0 the countdown still
    // shows; at -1 the time has passed, so the text goes and the tone returns to normal.
    const std::vector<Case> cases{{75, "in 1h 15m", PaletteToken::textTertiary},
                                  {60, "in 1h 0m", PaletteToken::textTertiary},
                                  {59, "in 59m", PaletteToken::textTertiary},
                                  {16, "in 16m", PaletteToken::textTertiary},
                                  {15, "in 15m", PaletteToken::caution},
                                  {0, "in 0m", PaletteToken::caution},
                                  {-1, std::nullopt, PaletteToken::textTertiary}};
    for (const auto& c : cases) {
        BriefHighlights h;
        h.nextTitle = "Board";
        // adding takes seconds, so 75 minutes become 4500.
        h.nextAt = nine.adding(c.minutes * 60);
        h.nextDetail = "60 min";
        Present p{briefWith({item("a", acme)}, h)};
        const auto next = p().counts->next;
        // The commitment stays on show at -1 minutes as well; just its countdown is missing.
        ASSERT_TRUE(next) << c.minutes;
        EXPECT_EQ(next->countdown, c.text) << c.minutes;
        EXPECT_EQ(next->countdownTone, c.tone) << c.minutes;
    }
    // A title without a time is not enough to show a next commitment.
    BriefHighlights titleOnly;
    titleOnly.nextTitle = "Board";
    EXPECT_FALSE(Present{briefWith({item("a", acme)}, titleOnly)}().counts->next);
}

TEST(TodayPresenterTest, OnlyCorrectionEventsAreListedAsRecordedCorrections) {
    Present p{briefWith({})};
    OrvelEvent correction;
    correction.kind = OrvelEventKind::correction;
    correction.summary = "Promoted \"Board\" from Routine to Important.";
    // The five seconds show that these rows are timed to the second, unlike the header, which
    // stops at the minute.
    correction.occurredAt = nine.adding(5);
    OrvelEvent other;
    other.kind = OrvelEventKind::userAction;
    // The event of another kind comes first, so a list that merely took the first entry would
    // fail.
    p.events = {other, correction};
    const auto s = p();
    ASSERT_TRUE(s.corrections);
    ASSERT_EQ(s.corrections->rows.size(), 1u);
    EXPECT_EQ(s.corrections->rows[0].time, "9:00:05\u202FAM");
    EXPECT_EQ(s.corrections->rows[0].summary, correction.summary);
}

// ---- the item card -----------------------------------------------------------

TEST(BriefItemCardPresenterTest, ChipsArrowsAndReclassification) {
    // Critical is the highest level, so there is nothing to promote to. Archive, further down, is
    // the lowest and cannot be demoted. Each end switches off its own arrow.
    auto critical = presentBriefItemCard(item("c", acme, InterruptionLevel::critical), false, false, offices, utc);
    EXPECT_EQ(critical.chips[0].text, "Critical");
    EXPECT_TRUE(critical.chips[0].filled);
    EXPECT_EQ(critical.levelBar, PaletteToken::alarm);
    EXPECT_FALSE(critical.promoteEnabled);
    EXPECT_TRUE(critical.demoteEnabled);
    EXPECT_EQ(critical.reasoningTitle, "Why am I seeing this?");

    auto archive = presentBriefItemCard(item("a", acme, InterruptionLevel::archive), false, false, offices, utc);
    EXPECT_FALSE(archive.chips[0].filled);
    EXPECT_EQ(archive.chips[0].tone, PaletteToken::textTertiary);
    EXPECT_FALSE(archive.demoteEnabled);

    auto routine = item("r", acme);
    routine.levelReason = "You have promoted this twice.";
    routine.sensitivity = Sensitivity::restricted;
    EXPECT_EQ(presentBriefItemCard(routine, false, false, offices, utc).levelReason->text, routine.levelReason);
    // The item remembers its earlier level next to the override: the chip shows Important, the
    // level in force, while the reclassified line still names Routine.
    auto promoted = routine.overriding(InterruptionLevel::important, OrvelActor::user(), nine).item;
    auto card = presentBriefItemCard(promoted, false, false, offices, utc);
    EXPECT_EQ(card.chips[0].text, "Important");
    EXPECT_EQ(card.chips[0].tone, PaletteToken::caution);
    EXPECT_EQ(card.chips[1].text, "Acme");
    EXPECT_EQ(card.chips[2].text, "Restricted");
    EXPECT_EQ(card.reclassified->text, "Reclassified from Routine");
    EXPECT_EQ(card.reclassified->systemColor, "blue");
    // routine had a level reason and showed it. After the override the reclassified line appears
    // and the reason, which spoke of the earlier level, is gone.
    EXPECT_FALSE(card.levelReason);
}

TEST(BriefItemCardPresenterTest, TheReasoningPanelReadsTheRationaleAndProvenance) {
    auto plain = item("p", acme);
    plain.rationale.summary = "On today's calendar.";
    plain.rationale.openQuestions = {"Who else is coming?"};
    plain.provenance = Provenance(Provenance::Source::derived({{}, {}, {}}), nine, Freshness::unavailable("No access"));
    // The first flag opens the reasoning panel. While it is closed the summary stays blank,
    // although the item has one.
    auto closed = presentBriefItemCard(plain, false, false, offices, utc);
    EXPECT_TRUE(closed.summary.empty());
    auto open = presentBriefItemCard(plain, true, false, offices, utc);
    EXPECT_EQ(open.reasoningTitle, "Hide reasoning");
    EXPECT_EQ(open.reasoningSymbol, "chevron.down");
    // This item was never assessed, so the factor table is absent rather than empty.
    EXPECT_FALSE(open.factors);
    EXPECT_EQ(open.openQuestions, std::vector<std::string>{"\u2022 Who else is coming?"});
    // The three records are blank, which is enough because the sentence only counts them.
    EXPECT_EQ(open.sourceSentence, "Derived from 3 records.");
    plain.provenance = Provenance(Provenance::Source::connector(ConnectorID("imap.email")), nine, Freshness::live());
    // A connector is described in everyday words, so the id imap.email is shown as "your mailbox".
    EXPECT_EQ(presentBriefItemCard(plain, true, false, offices, utc).sourceSentence, "Ingested from your mailbox.");
    // open was built before the provenance was replaced, so it still reports the unavailable
    // source.
    EXPECT_EQ(open.freshnessSentence, "Source unavailable: No access");
    EXPECT_EQ(open.contextLine, "Context bundle: none recorded.");

    auto assessed = item("q", acme);
    AttentionFactorScore half(AttentionFactor::urgency, 0.5, "Starts soon.");
    // One factor of 0.5 gives the weight text "0.50", with two decimals, and the plain number 0.5
    // as its fraction. The confidence given here belongs to the assessment as a whole; the row has
    // none of its own.
    assessed.rationale.assessment = AttentionAssessment({half}, 0.5, Confidence::high());
    assessed.provenance = Provenance::sample(nine);
    auto card = presentBriefItemCard(assessed, true, false, offices, utc);
    ASSERT_TRUE(card.factors);
    EXPECT_EQ(card.factors->rows[0].weight, "0.50");
    EXPECT_DOUBLE_EQ(card.factors->rows[0].fraction, 0.5);
    EXPECT_FALSE(card.factors->rows[0].confidence);
    EXPECT_EQ(card.factors->confidence.text, "High confidence");
    EXPECT_EQ(card.contextLine, "Context bundle: none recorded.");
    // Sample provenance has its own source and freshness sentences, and it adds a last chip so
    // that the card is marked even when nobody opens the panel.
    EXPECT_EQ(card.sourceSentence, "Fixture data. Not from any connected source.");
    EXPECT_EQ(card.freshnessSentence, "Sample data has no freshness.");
    EXPECT_EQ(card.chips.back().text, "Sample");
}

}  // namespace
}  // namespace orvel::testing
