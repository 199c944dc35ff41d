#include "OrvelCore/Records/VaultSearch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "OrvelCore/Records/SearchQuery.h"
#include "OrvelCore/Records/SearchText.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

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
const std::string middleDot = " \u00B7 ";

using Needle = SearchText::Needle;

struct PreparedQuery {
    Needle phrase;
    std::vector<Needle> tokens;
};

double literalScore(const PreparedQuery& q, const SearchText& title, const SearchText& body) {
    const auto titleGrade = title.grade(q.phrase);
    double score = titleGrade ? titleScores[*titleGrade] : 0;
    if (const auto bodyGrade = body.grade(q.phrase)) score = std::max(score, bodyScores[*bodyGrade]);
    if (q.tokens.size() >= 2) {
        // A token holds no space, so it occurs in title and body joined by a
        // space exactly when it occurs in one of them.
        bool allInTitle = true, allSomewhere = true;
        for (const auto& t : q.tokens) {
            if (title.contains(t)) continue;
            allInTitle = false;
            if (!body.contains(t)) {
                allSomewhere = false;
                break;
            }
        }
        if (allInTitle) score = std::max(score, everyTokenInTitle);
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
    for (const auto& word : text::words(body)) {
        if (!cleaned.empty()) cleaned += ' ';
        cleaned += word;
    }
    if (cleaned.empty()) return std::nullopt;
    const auto characters = text::graphemes(cleaned);
    const auto length = characters.size();
    if (length <= snippetLength) return cleaned;

    const SearchText field(cleaned);
    auto anchor = field.firstOccurrence(q.phrase);
    for (std::size_t i = 0; !anchor && i < q.tokens.size(); ++i) anchor = field.firstOccurrence(q.tokens[i]);

    std::size_t start = 0;
    if (anchor) start = *anchor > snippetLength / 3 ? *anchor - snippetLength / 3 : 0;
    const auto end = std::min(start + snippetLength, length);
    std::string out = start > 0 ? "\u2026" : "";
    for (auto i = start; i < end; ++i) out += characters[i];
    if (end < length) out += "\u2026";
    return out;
}

// Joins the parts it is given with middle dots, written over `out`.
class Joiner {
public:
    explicit Joiner(std::string& out) : out_(out) { out_.clear(); }
    void add(std::string_view part, std::string_view more = {}) {
        if (!first_) out_ += middleDot;
        out_.append(part).append(more);
        first_ = false;
    }

private:
    std::string& out_;
    bool first_ = true;
};

void writeSearchText(const OrvelEvent& event, std::string& out) {
    Joiner parts(out);
    if (event.audit) {
        parts.add(event.audit->action);
        for (const auto* part : {&event.audit->result, &event.audit->destination, &event.audit->toolOrModel})
            if (*part) parts.add(**part);
    }
    if (event.failure) {
        parts.add(event.failure->summary);
        if (event.failure->detail) parts.add(*event.failure->detail);
        if (event.failure->preservedInput) parts.add(*event.failure->preservedInput);
    }
    if (event.subject && event.subject->label) parts.add(*event.subject->label);
}

void writeSearchText(const NextAction& action, std::string& out) {
    Joiner parts(out);
    if (action.notes) parts.add(*action.notes);
    if (action.blockedBy) parts.add("Waiting on ", *action.blockedBy);
    for (const auto& tag : action.tags) parts.add(tag);
}

// A record that qualified; the best of them become hits.
struct Candidate {
    enum Kind : std::uint8_t { note, memory, event, project, action };
    Kind kind;
    std::size_t index;  // in its list of the snapshot
    bool isLiteral;
    double score;
    Instant date;
    const std::string* body;  // for the snippet
};

SearchTarget target(const Candidate& c, const VaultContents& contents) {
    switch (c.kind) {
    case Candidate::note: return SearchTarget::note(contents.notes[c.index].id);
    case Candidate::memory: return SearchTarget::memory(contents.memory[c.index].id);
    case Candidate::event: return SearchTarget::journalEvent(contents.events[c.index].id);
    case Candidate::project: return SearchTarget::project(contents.projects[c.index].id);
    case Candidate::action: break;
    }
    return SearchTarget::action(contents.actions[c.index].id);
}

SearchHit hit(const Candidate& c, const VaultContents& contents) {
    switch (c.kind) {
    case Candidate::note: {
        const auto& n = contents.notes[c.index];
        return SearchHit{target(c, contents), n.title, std::nullopt, n.updatedAt, HitOrigin::record(n.provenance),
                         n.sensitivity, true, false, c.score};
    }
    case Candidate::memory: {
        const auto& m = contents.memory[c.index];
        return SearchHit{target(c, contents), m.title, std::nullopt, m.updatedAt, HitOrigin::record(m.provenance),
                         m.sensitivity, c.isLiteral, !m.isCurrent(), c.score};
    }
    case Candidate::event: {
        const auto& e = contents.events[c.index];
        return SearchHit{target(c, contents), e.summary, std::nullopt, e.occurredAt,
                         HitOrigin::journal(e.actor, e.occurredAt), Sensitivity::restricted, true, false, c.score};
    }
    case Candidate::project: {
        const auto& p = contents.projects[c.index];
        return SearchHit{target(c, contents), p.name, std::nullopt, p.modifiedAt, HitOrigin::record(p.provenance),
                         p.sensitivity, true, false, c.score};
    }
    case Candidate::action: break;
    }
    const auto& a = contents.actions[c.index];
    return SearchHit{target(c, contents), a.title, std::nullopt, a.modifiedAt, HitOrigin::record(a.provenance),
                     a.sensitivity, true, false, c.score};
}

// The canonical composed form; ASCII is its own.
std::string composed(const std::string& s) {
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? s : text::nfc(s);
}

}  // namespace

std::optional<int> VaultSearch::matchGrade(std::string_view needle, std::string_view haystack) {
    if (needle.empty() || haystack.empty()) return std::nullopt;
    return SearchText(haystack).grade(Needle(needle));
}

std::string VaultSearch::searchText(const OrvelEvent& event) {
    std::string out;
    writeSearchText(event, out);
    return out;
}

std::string VaultSearch::searchText(const NextAction& action) {
    std::string out;
    writeSearchText(action, out);
    return out;
}

std::vector<SearchHit> VaultSearch::run(std::string_view query, const VaultContents& contents,
                                        const Similarities& meaning, double meaningFloor, bool includeSuperseded,
                                        Instant now, std::int64_t limit) {
    const SearchQuery parsed(query);
    if (!parsed.isUsable()) return {};
    PreparedQuery q{Needle(parsed.phrase), {}};
    for (const auto& t : parsed.tokens) q.tokens.emplace_back(t);

    // Each record's texts are folded once and kept with the snapshot; a
    // search reads the folded texts and makes hits only of those returned.
    auto use = contents.searchTexts.use();
    auto& shelves = use.shelves();
    std::vector<Candidate> candidates;
    std::string body;  // the body of a record whose body is made of parts
    // A record found by its words: 0.7 × literal score + recency.
    auto literalHit = [&](Candidate::Kind kind, std::size_t index, const SearchTextCache::Entry& texts, Instant date) {
        const auto literal = literalScore(q, texts.title, texts.body);
        if (literal <= 0) return;
        candidates.push_back(
            Candidate{kind, index, true, literalWeight * literal + recency(date, now), date, &texts.body.source()});
    };

    shelves.notes.arrange(contents.notes.size(), [&](std::size_t i) -> std::string_view { return contents.notes[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.notes.size(); ++i) {
        const auto& note = contents.notes[i];
        literalHit(Candidate::note, i, shelves.notes.at(i, note.title, note.body), note.updatedAt);
    }

    shelves.memory.arrange(contents.memory.size(), [&](std::size_t i) -> std::string_view { return contents.memory[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.memory.size(); ++i) {
        const auto& record = contents.memory[i];
        const bool superseded = !record.isCurrent();
        if (superseded && !includeSuperseded) continue;
        record.writeSearchableText(body);
        const auto& texts = shelves.memory.at(i, record.title, body);
        const auto literal = literalScore(q, texts.title, texts.body);
        double similarity = 0;
        if (!meaning.empty())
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
        candidates.push_back(Candidate{Candidate::memory, i, isLiteral, score, record.updatedAt, &texts.body.source()});
    }

    // Journal entries may hold anything that happened, so they are always
    // treated as restricted (see the hits made below).
    shelves.events.arrange(contents.events.size(), [&](std::size_t i) -> std::string_view { return contents.events[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.events.size(); ++i) {
        const auto& event = contents.events[i];
        writeSearchText(event, body);
        literalHit(Candidate::event, i, shelves.events.at(i, event.summary, body), event.occurredAt);
    }

    shelves.projects.arrange(contents.projects.size(), [&](std::size_t i) -> std::string_view { return contents.projects[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.projects.size(); ++i) {
        const auto& project = contents.projects[i];
        literalHit(Candidate::project, i, shelves.projects.at(i, project.name, project.purpose), project.modifiedAt);
    }

    shelves.actions.arrange(contents.actions.size(), [&](std::size_t i) -> std::string_view { return contents.actions[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.actions.size(); ++i) {
        const auto& action = contents.actions[i];
        writeSearchText(action, body);
        literalHit(Candidate::action, i, shelves.actions.at(i, action.title, body), action.modifiedAt);
    }

    // Best first: literal hits, then by score, date and identifier, and
    // last by the order the records were met in. Identifiers compare by
    // scalar values of their composed form (UTF-8 byte order is scalar
    // order) and are worked out only for the ties that need them.
    std::vector<std::optional<std::string>> ids(candidates.size());
    auto idOf = [&](std::size_t i) -> const std::string& {
        if (!ids[i]) ids[i] = composed(target(candidates[i], contents).identifier());
        return *ids[i];
    };
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto keep =
        static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(candidates.size())));
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          const auto& x = candidates[a];
                          const auto& y = candidates[b];
                          if (x.isLiteral != y.isLiteral) return x.isLiteral;
                          if (x.score != y.score) return x.score > y.score;
                          if (x.date != y.date) return x.date > y.date;
                          if (const auto c = idOf(a).compare(idOf(b)); c != 0) return c < 0;
                          return a < b;
                      });

    std::vector<SearchHit> out;
    out.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) {
        const auto& c = candidates[order[i]];
        out.push_back(hit(c, contents));
        out.back().snippet = snippet(*c.body, q);
    }
    return out;
}

}  // namespace orvel
