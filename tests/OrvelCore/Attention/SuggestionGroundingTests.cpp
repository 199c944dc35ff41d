/*
 * Pins how a model's free-text answer becomes suggestions tied to known signals and rules, and how
 * the outcome is told to the user. SuggestionGrounding::read takes the answer line by line,
 * resolves the handles against what was shown, and either builds a Suggestion or counts the line
 * as dropped. Noticing carries the signals, the suggestions and an Outcome, and words them as
 * sentences. The first tests share one fixed set of signals and rules; the last builds its own
 * records and checks each outcome's text.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/Noticing.h"
#include "OrvelCore/Attention/SuggestionGrounding.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

const Instant now = testing::at("2026-12-16T09:30:00Z");

Signal signal(const char* handle, const char* office, Sensitivity sensitivity = Sensitivity::general) {
    // The quote and the time are left unset; only the summary, reference, office and sensitivity
    // feed the suggestions checked below.
    return Signal{.handle = handle,
                  .kind = Signal::Kind::task,
                  .summary = std::string("Summary of ") + handle,
                  .references = {OrvelReference(OrvelReference::Kind::task, std::string("t-") + handle)},
                  .office = Office(office),
                  .sensitivity = sensitivity};
}

Rule rule(const char* id, std::string statement) {
    return Rule{.id = RuleID(id), .statement = std::move(statement), .createdAt = now, .updatedAt = now,
                .provenance = Provenance::sample(now)};
}

// Three signals share an office and one does not, and three sensitivities occur, so a pair of
// handles can test both how offices combine and which sensitivity wins.
const std::vector<Signal> shown{signal("S1", "acme"), signal("S2", "acme", Sensitivity::internal),
                                signal("S3", "bolt"), signal("S4", "acme", Sensitivity::restricted)};
// Keys are the handles the model sees, R1, while the rule's own id is r1; citations must carry the
// id. The rules read now while being built, so now has to stay defined above them.
const std::map<std::string, Rule> rules{{"R1", rule("r1", "Family first.")},
                                        {"R2", rule("r2", "No calls before ten.")},
                                        {"R3", rule("r3", "Reply within a day.")}};

SuggestionGrounding::Reading read(const std::string& answer) {
    return SuggestionGrounding::read(answer, shown, rules);
}

std::vector<std::string> lines(const SuggestionGrounding::Reading& r) {
    std::vector<std::string> out;
    for (const auto& s : r.suggestions) out.push_back(s.line);
    return out;
}

TEST(SuggestionGrounding, ReadsLenientlyAndGroundsStrictly) {
    const std::string longest(200, 'x');
    struct Case {
        std::string answer;
        std::vector<std::string> accepted;
        int dropped;
    };
    // Layout is forgiven: case, stray spaces, surrounding prose and several spellings of "none".
    // Content is not: a line needs exactly three fields, at least one signal, and only known
    // handles, so S1 beside an unknown S9 loses the whole line. Text of 3 to 200 characters
    // passes; "Ok" and 201 characters do not. A repeated text, compared without case, is skipped
    // and not counted as dropped. A repeat naming S9 is counted, so handles are checked before
    // duplicates.
    const std::vector<Case> cases{
        {"NONE", {}, 0},
        {"Here is what I see.\n\n  NONE  \n", {}, 0},
        {"suggest: Call the bank | s1 | none", {"Call the bank"}, 0},
        {"\t SuGGeSt:Call the bank|S1|", {"Call the bank"}, 0},
        {"SUGGEST: Call the bank | S1", {}, 1},
        {"SUGGEST: Call the bank | | NONE", {}, 1},
        {"SUGGEST: Call the bank | NONE | NONE", {}, 1},
        {"SUGGEST: Ok | S1 | NONE", {}, 1},
        {"SUGGEST: " + longest + " | S1 | NONE", {longest}, 0},
        {"SUGGEST: " + longest + "y | S1 | NONE", {}, 1},
        {"SUGGEST: Reply to the lawyer | S1, S9 | NONE", {}, 1},
        {"SUGGEST: Call the bank | S1 | R7", {}, 1},
        {"SUGGEST: Call the bank | S1 | N/A, -, NIL", {"Call the bank"}, 0},
        {"SUGGEST: Call the bank | S1 | R1 | x", {}, 1},
        {"SUGGEST: Call the bank | S1 | NONE\nSUGGEST: CALL THE BANK | S2 | NONE", {"Call the bank"}, 0},
        {"SUGGEST: Call the bank | S1 | NONE\nSUGGEST: call the bank | S9 | NONE", {"Call the bank"}, 1},
        {"SUGGEST: \u00C9t\u00E9 | S1 | NONE", {"\u00C9t\u00E9"}, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto r = read(cases[i].answer);
        EXPECT_EQ(lines(r), cases[i].accepted) << i;
        EXPECT_EQ(r.dropped, cases[i].dropped) << i;
        // Having found nothing means that no suggestion was accepted, so it also holds when lines
        // were written and all of them dropped.
        EXPECT_EQ(r.foundNothing(), cases[i].accepted.empty()) << i;
    }
}

TEST(SuggestionGrounding, SignalsAndRulesOnceEachInTheOrderNamed) {
    // Handles may be split by commas, spaces or both, and in either case of letter. Repeats
    // collapse to the first mention, leaving S2, S3 and r1, r2.
    auto r = read("SUGGEST: Block Thursday | S2 S2,S3 | R1, R1 r2");
    ASSERT_EQ(r.suggestions.size(), 1u);
    const auto& s = r.suggestions[0];
    ASSERT_EQ(s.signals.size(), 2u);
    EXPECT_EQ(s.signals[0].handle, "S2");
    EXPECT_EQ(s.signals[1].handle, "S3");
    EXPECT_EQ(s.citations, (std::vector<RuleCitation>{{RuleID("r1"), "Family first."}, {RuleID("r2"), "No calls before ten."}}));
    // Signals from acme and bolt have no single home, so the suggestion goes to the chief of
    // staff. With one office among its signals it stays there, as the S4 case below shows.
    EXPECT_EQ(s.office, Office::chiefOfStaff());  // two offices
    // The strictest sensitivity wins: S2 is internal, S3 is general.
    EXPECT_EQ(s.sensitivity, Sensitivity::internal);
    // Signals come before rules, each in the order named.
    EXPECT_EQ(s.references(), (std::vector<OrvelReference>{{OrvelReference::Kind::task, "t-S2"},
                                                           {OrvelReference::Kind::task, "t-S3"},
                                                           {OrvelReference::Kind::rule, "r1", "Family first."},
                                                           {OrvelReference::Kind::rule, "r2", "No calls before ten."}}));

    auto single = read("SUGGEST: Lock it down | S4 | NONE").suggestions.at(0);
    EXPECT_EQ(single.office, Office("acme"));
    EXPECT_EQ(single.sensitivity, Sensitivity::restricted);
    EXPECT_TRUE(single.citations.empty());
    EXPECT_EQ(single.because(), "Summary of S4");

    // Every signal's summary is given, but only the first rule named is quoted, even though two
    // are cited.
    auto quoted = read("SUGGEST: Plan it | S1, S4 | R2, R3").suggestions.at(0);
    EXPECT_EQ(quoted.because(), "Summary of S1; Summary of S4. Following your rule: \u201CNo calls before ten.\u201D");

    // Both rest on the same signal, so the id cannot come from the signals alone.
    auto twice = read("SUGGEST: Plan it | S1 | NONE\nSUGGEST: Plan it too | S1 | NONE");
    EXPECT_NE(twice.suggestions[0].id, twice.suggestions[1].id);
}

TEST(SuggestionGrounding, StopsAfterFive) {
    std::string answer;
    for (int i = 1; i <= 7; ++i) answer += "SUGGEST: Idea number " + std::to_string(i) + " | S1 | NONE\n";
    // Reading ends at the fifth accepted suggestion. The two after it are not counted as dropped,
    // since nothing was wrong with them.
    auto r = read(answer);
    EXPECT_EQ(r.suggestions.size(), 5u);
    EXPECT_EQ(r.dropped, 0);

    answer.clear();
    for (int i = 1; i <= 5; ++i) answer += "SUGGEST: Idea number " + std::to_string(i) + " | S1 | NONE\n";
    // The malformed line comes after the fifth suggestion and is never reached. Placed earlier, it
    // would have counted as dropped.
    answer += "SUGGEST: broken\n";
    EXPECT_EQ(read(answer).dropped, 0);

    // When two signals share a handle, the first one wins.
    auto shared = SuggestionGrounding::read("SUGGEST: Call back | s1 | NONE", {signal("S1", "acme"), signal("s1", "bolt")}, {});
    EXPECT_EQ(shared.suggestions.at(0).office, Office("acme"));
}

OrvelFailure failure(std::string summary) {
    OrvelFailure f;
    f.summary = std::move(summary);
    return f;
}

TEST(Noticing, SentencesAndWhyNothingWasRead) {
    using O = Noticing::Outcome;
    // The counts are set apart from the outcome, so a row may pair figures a real run would not,
    // such as one dropped suggestion with no signals read.
    auto run = [](O outcome, std::size_t signals, std::size_t suggestions) {
        Noticing n{.outcome = std::move(outcome)};
        n.signals.assign(signals, signal("S1", "acme"));
        n.suggestions.assign(suggestions, Suggestion{});
        return n;
    };
    struct Case {
        Noticing noticing;
        std::string sentence;
        std::string nothingRead;
    };
    // The number in nothingToSuggest and suggested is how many were dropped, and zero leaves that
    // clause out. Wording follows each count: "1 signal" but "0 signals", "1 more was" but "3 more
    // were". The two failure outcomes repeat the failure's own summary as the sentence.
    const std::vector<Case> cases{
        {run(O::notLookedYet(), 0, 0),
         "Orvel has not looked yet. Reading the day costs a model call, so it waits to be asked.",
         "Nothing yet \u2014 Orvel has not looked. It reads the day when you ask it to."},
        {run(O::cannotLook("No model is set up."), 0, 0), "Orvel cannot look yet. No model is set up.",
         "Orvel has not been able to look, so it does not know what was there. No model is set up."},
        {run(O::nothingToRead(), 0, 0),
         "Nothing to read. No watched conversation, meeting or open task had anything in it.",
         "Nothing. No watched conversation, meeting or dated task had anything in it."},
        {run(O::nothingToSuggest(0), 1, 0),
         "Orvel read 1 signal and has nothing to suggest. It will not invent one to fill the screen.",
         "Nothing reached the model, so nothing above rests on a signal."},
        {run(O::nothingToSuggest(2), 3, 0),
         "Orvel read 3 signals and has nothing it can stand behind: 2 suggestions were discarded for naming "
         "something Orvel does not hold.",
         "Nothing reached the model, so nothing above rests on a signal."},
        {run(O::nothingToSuggest(1), 0, 0),
         "Orvel read 0 signals and has nothing it can stand behind: 1 suggestion was discarded for naming "
         "something Orvel does not hold.",
         "Nothing reached the model, so nothing above rests on a signal."},
        {run(O::suggested(0), 4, 2), "2 suggestions, each tied to what it came from. Nothing has been done.",
         "Nothing reached the model, so nothing above rests on a signal."},
        {run(O::suggested(1), 4, 1),
         "1 suggestion, each tied to what it came from. 1 more was discarded for naming something Orvel does not "
         "hold. Nothing has been done.",
         "Nothing reached the model, so nothing above rests on a signal."},
        {run(O::suggested(3), 4, 1),
         "1 suggestion, each tied to what it came from. 3 more were discarded for naming something Orvel does not "
         "hold. Nothing has been done.",
         "Nothing reached the model, so nothing above rests on a signal."},
        {run(O::refused(failure("The day's model budget is spent.")), 2, 0), "The day's model budget is spent.",
         "Orvel gathered the day and would not send it, so it has read none of it."},
        {run(O::failed(failure("The model stopped answering.")), 2, 0), "The model stopped answering.",
         "Orvel did not finish reading, so this is not what was there."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].noticing.sentence(), cases[i].sentence) << i;
        EXPECT_EQ(cases[i].noticing.nothingRead(), cases[i].nothingRead) << i;
    }

    // These look up rows by position, so a row inserted higher in the table shifts them onto other
    // outcomes.
    const auto& refused = cases[9].noticing;
    const auto& failed = cases[10].noticing;
    EXPECT_EQ(refused.dropped(), 0);
    // A refusal also counts as a failure, but a failure while reading is not a refusal, so callers
    // that need to tell them apart must ask for the refusal.
    ASSERT_TRUE(refused.refusal());
    EXPECT_EQ(refused.failure()->summary, "The day's model budget is spent.");
    EXPECT_FALSE(failed.refusal());
    EXPECT_TRUE(failed.failure());
    // The dropped count is taken from the outcome, and outcomes that carry none, such as the
    // refusal above, report 0.
    EXPECT_EQ(cases[4].noticing.dropped(), 2);
    EXPECT_FALSE(cases[4].noticing.failure());
}

}  // namespace
}  // namespace orvel
