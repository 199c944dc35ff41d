// The Vault search as it stood before it kept folded texts between searches:
// every record folded afresh on each query. The comparison tests hold the
// search to its results, scores, order and snippets.
#include "VaultSearchReference.h"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Records/SearchQuery.h"
#include "OrvelCore/Support/Text.h"

namespace orvel::testing {

namespace {

constexpr double titleScores[] = {0.72, 0.82, 0.90, 1.0};
constexpr double bodyScores[] = {0.42, 0.47, 0.52, 0.56};
constexpr double everyTokenInTitle = 0.62;
constexpr double everyTokenSomewhere = 0.32;
constexpr double literalWeight = 0.7;
constexpr double meaningWeight = 0.15;
constexpr double recencyBonus = 0.15;
constexpr double recencyHalfLifeDays = 90;
constexpr double supersededFactor = 0.5;
constexpr std::size_t snippetLength = 160;

// A text folded for comparison, with the way back to its own characters.
struct FoldedField {
    std::vector<std::string> original;          // the text's characters
    std::vector<std::string> folded;            // folded characters
    std::vector<std::size_t> originalIndex;     // per folded character
    // Whether a folded character is the first (last) of those its original
    // character folded to (ß folds to two).
    std::vector<bool> firstOfOriginal;
    std::vector<bool> lastOfOriginal;

    explicit FoldedField(std::string_view text) : original(text::boundedGraphemes(text)) {
        auto f = text::foldedWithMap(text);
        folded = std::move(f.characters);
        originalIndex = std::move(f.originalCharacter);
        const auto n = folded.size();
        firstOfOriginal.resize(n);
        lastOfOriginal.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            firstOfOriginal[i] = i == 0 || originalIndex[i - 1] != originalIndex[i];
            lastOfOriginal[i] = i + 1 == n || originalIndex[i + 1] != originalIndex[i];
        }
    }
};

std::vector<std::string> foldedNeedle(std::string_view needle) { return text::foldedWithMap(needle).characters; }

bool isWordCharacter(const std::string& character) { return text::isLetterOrNumber(character); }

// Calls `visit(start)` for every occurrence of the needle in the folded
// field, left to right, overlapping ones included, until it returns false.
template <class Visit>
void occurrences(const std::vector<std::string>& needle, const FoldedField& field, Visit visit) {
    const auto n = needle.size();
    const auto h = field.folded.size();
    if (n == 0 || n > h) return;
    for (std::size_t s = 0; s + n <= h; ++s) {
        if (!std::equal(needle.begin(), needle.end(), field.folded.begin() + static_cast<std::ptrdiff_t>(s))) continue;
        if (!visit(s)) return;
    }
}

bool occurs(const std::vector<std::string>& needle, const FoldedField& field) {
    bool found = false;
    occurrences(needle, field, [&](std::size_t) {
        found = true;
        return false;
    });
    return found;
}

// The first occurrence's start, in the field's own characters.
std::optional<std::size_t> firstOccurrence(const std::vector<std::string>& needle, const FoldedField& field) {
    std::optional<std::size_t> at;
    occurrences(needle, field, [&](std::size_t s) {
        at = field.originalIndex[s];
        return false;
    });
    return at;
}

std::optional<int> grade(const std::vector<std::string>& needle, const FoldedField& field) {
    std::optional<int> best;
    const auto count = field.original.size();
    occurrences(needle, field, [&](std::size_t s) {
        const auto e = s + needle.size() - 1;  // last folded character of the occurrence
        const auto start = field.originalIndex[s];
        const auto end = field.originalIndex[e] + 1;
        const bool atWordStart =
            field.firstOfOriginal[s] && (start == 0 || !isWordCharacter(field.original[start - 1]));
        const bool atWordEnd = field.lastOfOriginal[e] && (end == count || !isWordCharacter(field.original[end]));
        int g = 0;
        if (start == 0 && end == count && field.firstOfOriginal[s] && field.lastOfOriginal[e])
            g = 3;
        else if (atWordStart && atWordEnd)
            g = 2;
        else if (atWordStart)
            g = 1;
        if (!best || g > *best) best = g;
        return g < 3;
    });
    return best;
}

struct PreparedQuery {
    std::vector<std::string> phrase;
    std::vector<std::vector<std::string>> tokens;
    bool severalWords = false;
};

double literalScore(const PreparedQuery& q, const FoldedField& title, const FoldedField& body) {
    const auto titleGrade = grade(q.phrase, title);
    double score = titleGrade ? titleScores[*titleGrade] : 0;
    if (const auto bodyGrade = grade(q.phrase, body)) score = std::max(score, bodyScores[*bodyGrade]);
    if (q.severalWords) {
        const bool allInTitle =
            std::all_of(q.tokens.begin(), q.tokens.end(), [&](const auto& t) { return occurs(t, title); });
        if (allInTitle) score = std::max(score, everyTokenInTitle);
        // A token holds no space, so it occurs in title and body joined by a
        // space exactly when it occurs in one of them.
        const bool allSomewhere = std::all_of(q.tokens.begin(), q.tokens.end(),
                                              [&](const auto& t) { return occurs(t, title) || occurs(t, body); });
        if (allSomewhere) score = std::max(score, everyTokenSomewhere);
    }
    return score;
}

double recency(Instant date, Instant now) {
    const double days = (now - date) / 86400;
    if (days > 0) return recencyBonus * std::exp2(-days / recencyHalfLifeDays);
    return recencyBonus;
}

std::optional<std::string> snippet(const std::string& body, const PreparedQuery& q) {
    // Every run of white space and line breaks becomes one space.
    std::string cleaned;
    // Characters as search takes them: an enormous one in pieces.
    bool spaced = false;
    for (const auto& character : text::boundedGraphemes(body)) {
        const auto first = text::toUtf32(character).front();
        if (text::isWhitespace(first) || text::isNewline(first)) {
            spaced = !cleaned.empty();
            continue;
        }
        if (spaced) cleaned += ' ';
        spaced = false;
        cleaned += character;
    }
    if (cleaned.empty()) return std::nullopt;
    const FoldedField field(cleaned);
    const auto length = field.original.size();
    if (length <= snippetLength) return cleaned;

    auto anchor = firstOccurrence(q.phrase, field);
    for (std::size_t i = 0; !anchor && i < q.tokens.size(); ++i) anchor = firstOccurrence(q.tokens[i], field);

    std::size_t start = 0;
    if (anchor) start = *anchor > snippetLength / 3 ? *anchor - snippetLength / 3 : 0;
    const auto end = std::min(start + snippetLength, length);
    std::string out = start > 0 ? "\u2026" : "";
    for (auto i = start; i < end; ++i) out += field.original[i];
    if (end < length) out += "\u2026";
    return out;
}

}  // namespace

std::vector<SearchHit> referenceSearch(std::string_view query, const VaultContents& contents,
                                        const VaultSearch::Similarities& meaning, double meaningFloor, bool includeSuperseded,
                                        Instant now, std::int64_t limit) {
    const SearchQuery parsed(query);
    if (!parsed.isUsable()) return {};
    PreparedQuery q{foldedNeedle(parsed.phrase), {}, parsed.wordCount >= 2};
    for (const auto& t : parsed.tokens) q.tokens.push_back(foldedNeedle(t));

    std::vector<SearchHit> hits;
    // Each hit's body; its snippet is cut only once the hit is known to be
    // among those returned.
    std::vector<std::string> bodies;
    // A record found by its words: 0.7 × literal score + recency.
    auto literalHit = [&](SearchTarget target, const std::string& title, const std::string& body, Instant date,
                          HitOrigin origin, Sensitivity sensitivity) {
        const auto literal = literalScore(q, FoldedField(title), FoldedField(body));
        if (literal <= 0) return;
        hits.push_back(SearchHit{std::move(target), title, std::nullopt, date, std::move(origin), sensitivity, true,
                                 false, literalWeight * literal + recency(date, now)});
        bodies.push_back(body);
    };

    for (const auto& note : contents.notes)
        literalHit(SearchTarget::note(note.id), note.title, note.body, note.updatedAt,
                   HitOrigin::record(note.provenance), note.sensitivity);

    for (const auto& record : contents.memory) {
        const bool superseded = !record.isCurrent();
        if (superseded && !includeSuperseded) continue;
        const auto body = record.searchableText();
        const auto literal = literalScore(q, FoldedField(record.title), FoldedField(body));
        double similarity = 0;
        if (auto it = meaning.find(record.id); it != meaning.end()) similarity = it->second;
        const bool isLiteral = literal > 0;
        // A similarity that is not a number never qualifies and counts for
        // nothing beside a literal match: it would make the score, and the
        // ordering, meaningless.
        if (std::isnan(similarity)) {
            if (!isLiteral) continue;
            similarity = 0;
        }
        if (!isLiteral && !(similarity >= meaningFloor)) continue;
        double score = (isLiteral ? literalWeight * literal : 0) + recency(record.updatedAt, now) +
                       meaningWeight * similarity;
        if (superseded) score *= supersededFactor;
        hits.push_back(SearchHit{SearchTarget::memory(record.id), record.title, std::nullopt, record.updatedAt,
                                 HitOrigin::record(record.provenance), record.sensitivity, isLiteral, superseded,
                                 score});
        bodies.push_back(body);
    }

    // Journal entries may hold anything that happened, so they are always
    // treated as restricted.
    for (const auto& event : contents.events)
        literalHit(SearchTarget::journalEvent(event.id), event.summary, VaultSearch::searchText(event), event.occurredAt,
                   HitOrigin::journal(event.actor, event.occurredAt), Sensitivity::restricted);

    for (const auto& project : contents.projects)
        literalHit(SearchTarget::project(project.id), project.name, project.purpose, project.modifiedAt,
                   HitOrigin::record(project.provenance), project.sensitivity);

    for (const auto& action : contents.actions)
        literalHit(SearchTarget::action(action.id), action.title, VaultSearch::searchText(action), action.modifiedAt,
                   HitOrigin::record(action.provenance), action.sensitivity);

    // Identifiers compare by scalar values of their composed form; UTF-8
    // byte order is scalar order.
    std::vector<std::string> ids;
    std::vector<std::size_t> order(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        order[i] = i;
        ids.push_back(text::nfc(hits[i].id()));
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = hits[a];
        const auto& y = hits[b];
        if (x.isLiteral != y.isLiteral) return x.isLiteral;
        if (x.score != y.score) return x.score > y.score;
        if (x.occurredAt != y.occurredAt) return x.occurredAt > y.occurredAt;
        return ids[a] < ids[b];
    });

    const auto keep = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(hits.size())));
    std::vector<SearchHit> out;
    out.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) {
        out.push_back(std::move(hits[order[i]]));
        out.back().snippet = snippet(bodies[order[i]], q);
    }
    return out;
}

}  // namespace orvel::testing
