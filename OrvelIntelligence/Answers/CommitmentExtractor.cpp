/*
 * Finds commitments in a passage by asking a model for them in a fixed line format, then turns the
 * lines that parse into pending proposals to create tasks. The passage goes to AnswerService as
 * evidence and the prompt as the question; candidates() reads the reply, and propose() wraps each
 * title and quote in a task and a proposal. Nothing is stored here: the caller gets the new
 * proposals back, with a count of those it already had.
 */
#include "OrvelIntelligence/Answers/CommitmentExtractor.h"

#include <algorithm>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelIntelligence/Answers/ModelAnswerText.h"

namespace orvel {

namespace {

// Counted in graphemes after trimming: a passage of 20 is skipped, one of 21 is read.
constexpr std::size_t shortestPassage = 21;
// Must stay equal to the length of the literal that candidateOf() tests for, since that many
// characters are cut from the line.
constexpr std::size_t prefixCharacters = 5;  // "TASK:"
constexpr std::size_t shortestTitle = 3;
constexpr std::size_t longestTitle = 140;
constexpr std::size_t longestQuote = 240;
constexpr std::size_t candidatesRead = 5;

std::optional<CommitmentExtractor::Candidate> candidateOf(std::string_view rawLine) {
    const auto line = text::trimmedSpacesAndTabs(rawLine);
    // Upper case is used for the test alone; the title and quote are cut from the line as written.
    if (!text::uppercased(line).starts_with("TASK:")) return std::nullopt;
    const auto rest = text::trimmedSpacesAndTabs(text::substring(line, prefixCharacters, line.size()));
    const auto bar = rest.find('|');
    // With no bar, find() returns npos and the whole rest becomes the title, leaving the quote
    // empty. Only the first bar splits, so later ones stay in the quote.
    auto title = text::trimmedSpacesAndTabs(std::string_view(rest).substr(0, bar));
    const auto length = text::graphemeCount(title);
    // A title outside 3 to 140 graphemes drops the candidate, whereas an overlong quote is merely
    // shortened.
    if (length < shortestTitle || length > longestTitle) return std::nullopt;
    std::string quote;
    if (bar != std::string::npos)
        quote = text::prefix(text::trimmedSpacesAndTabs(std::string_view(rest).substr(bar + 1)), longestQuote);
    return CommitmentExtractor::Candidate{std::move(title), std::move(quote)};
}

}  // namespace

const std::string CommitmentExtractor::prompt =
    "Read the passage below and find commitments the speaker made — things they said they would do. Ignore "
    "questions, opinions, and things other people committed to.\n"
    "\n"
    "For each one, output exactly one line:\n"
    "TASK: <a short imperative task> | <the exact words they used>\n"
    "\n"
    "Output nothing else. If there are no commitments, output exactly:\n"
    "NONE";

std::vector<CommitmentExtractor::Candidate> CommitmentExtractor::candidates(std::string_view answer) {
    std::vector<Candidate> read;
    for (const auto line : text::nonEmptyLines(ModelAnswerText::bounded(answer))) {
        // The limit counts parsed candidates before duplicates go, and lines that fail to parse do
        // not use it up. Five candidates of which two share a title leave four, and a sixth is not
        // looked at.
        if (read.size() == candidatesRead) break;
        if (auto candidate = candidateOf(line)) read.push_back(std::move(*candidate));
    }
    std::vector<Candidate> kept;
    std::vector<std::string> keys;
    for (auto& candidate : read) {
        // Titles match regardless of case but not of accents: "Call Ana" and "call ana" are one,
        // "Resume" and "Résumé" are two. The first one read is kept, with its own quote.
        auto key = text::folded(candidate.title, {.caseInsensitive = true, .diacriticInsensitive = false});
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(std::move(key));
        kept.push_back(std::move(candidate));
    }
    return kept;
}

CommitmentExtractor::Sweep CommitmentExtractor::propose(std::string_view passage, const Office& office,
                                                        Sensitivity sensitivity, Instant now,
                                                        const AlreadyProposed& alreadyProposed) const {
    auto trimmed = text::trimmed(passage);
    // Returns an empty sweep without calling the model.
    if (text::graphemeCount(trimmed) < shortestPassage) return {};

    const ContextItem evidence(newUUIDString(), std::move(trimmed), std::nullopt, office,
                               Provenance(Provenance::Source::human(OrvelActor::user()), now, Freshness::asOf(now)),
                               sensitivity, Confidence::high());
    // An error from the answer call is not caught, so it reaches the caller and is distinct from
    // an empty sweep.
    const auto answer =
        answers_.answer(prompt, AnswerStyle::written, office, false, std::string(taskDescription), {evidence}, now);

    Sweep sweep;
    for (auto& candidate : candidates(answer.text)) {
        NextAction task{
            .id = TaskID(newUUIDString()),
            .title = candidate.title,
            .notes = candidate.quote.empty() ? std::nullopt : std::optional("From: \"" + candidate.quote + "\""),
            .project = std::nullopt,
            .office = office,
            .sensitivity = sensitivity,
            .completedAt = std::nullopt,
            .dueBy = std::nullopt,
            .deferUntil = std::nullopt,
            .isFlagged = false,
            .tags = {},
            .estimatedMinutes = std::nullopt,
            .blockedBy = std::nullopt,
            .sortOrder = 0,
            .createdAt = now,
            .modifiedAt = now,
            .provenance = Provenance(Provenance::Source::model(ModelProviderID(answer.providerName), answer.context.id),
                                     now, Freshness::asOf(now))};
        ProposedAction proposal{
            .id = ProposalID(newUUIDString()),
            .payload = ProposedAction::Payload::createTask(std::move(task)),
            .summary = "Add \u201C" + candidate.title + "\u201D to your tasks.",
            .rationale = Rationale{.summary = "You said something that sounded like a commitment. Orvel has not "
                                              "added anything — this is waiting on you.",
                                   .assessment = std::nullopt,
                                   .openQuestions = {}},
            .evidence = candidate.quote.empty() ? std::nullopt : std::optional(candidate.quote),
            .office = office,
            .sensitivity = sensitivity,
            .state = ProposedAction::State::pending,
            .proposedAt = now,
            .decidedAt = std::nullopt,
            .provenance = Provenance(Provenance::Source::derived({}), now, Freshness::asOf(now))};
        // A match is counted, not returned, which lets the caller tell "nothing found" from
        // "found, but already proposed".
        if (alreadyProposed(ProposalFingerprint::of(proposal))) {
            ++sweep.alreadyWaiting;
        } else {
            sweep.proposals.push_back(std::move(proposal));
        }
    }
    return sweep;
}

}  // namespace orvel
