#include "OrvelCore/Records/VaultSearch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <numeric>
#include <system_error>

#include "OrvelCore/Records/SearchQuery.h"
#include "OrvelCore/Records/SearchText.h"
#include "OrvelCore/Records/VaultSearchIndex.h"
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
    std::vector<Needle> tokens;  // each folded text once
    bool severalWords = false;   // the phrase has two words or more, repeats counted
};

double recency(Instant date, Instant now) {
    const double days = (now - date) / 86400;
    if (days > 0) return recencyBonus * std::exp2(-days / recencyHalfLifeDays);
    return recencyBonus;
}

// A body with every run of white space and line breaks made one space (its
// words joined by single spaces), made only as far as it is read, from a
// place where a character begins. Each read takes whole characters only (the
// last one read may go on), so a read begins where one does. Taken from a
// place after some character that is not space (`afterText`), white space
// there is one space, as in the whole; from the start, none.
//
// Stretches of the body that fold to nothing (`silent`, bytes of the part
// read, in order: runs of marks deep inside one character, see
// SearchText::silentRuns) are passed over, not made: what is made holds
// the marks on either side of each, which join the same character, and
// lacks that many of its pieces, all of them marks alone, where it was
// passed over (`passedOver`).
class CleanedBody {
public:
    struct PassedOver {
        std::size_t at;          // the byte of what is made
        std::size_t characters;  // of the body, and so of what is made from it
    };

    CleanedBody(std::string_view body, bool afterText, std::vector<SearchText::Silent> silent = {})
        : body_(body), spacePending_(false), afterText_(afterText), silent_(std::move(silent)) {}

    // Makes at least `bytes` bytes of it, or the whole.
    void extend(std::size_t bytes) {
        std::size_t want = 4096;
        while (out_.size() < bytes && read_ < body_.size()) {
            while (next_ < silent_.size() && silent_[next_].from < read_) ++next_;
            if (next_ < silent_.size() && read_ == silent_[next_].from) {
                passedOver_.push_back({out_.size(), silent_[next_].characters});
                read_ = silent_[next_++].to;
                continue;
            }
            want = std::max(want, bytes - out_.size());
            auto end = std::min(body_.size(), read_ + want);
            // A stretch passed over begins where one of the body's pieces of
            // a character does, all of whose pieces before are whole.
            const bool untilSilent = next_ < silent_.size() && end >= silent_[next_].from;
            if (untilSilent) end = silent_[next_].from;
            while (end < body_.size() && (static_cast<unsigned char>(body_[end]) & 0xC0) == 0x80) ++end;
            const auto taken = append(body_.substr(read_, end - read_), end == body_.size() || untilSilent);
            read_ += taken;
            if (taken == 0) want *= 2;  // one character, not yet whole: read on
        }
    }
    const std::vector<PassedOver>& passedOver() const { return passedOver_; }
    bool isWhole() const { return read_ == body_.size(); }
    // The bytes of the body read and made.
    std::size_t read() const { return read_; }
    const std::string& text() const { return out_; }

private:
    void put(std::string_view character, bool space) {
        if (space) {
            spacePending_ = !out_.empty() || afterText_;
        } else {
            if (spacePending_) out_ += ' ';
            spacePending_ = false;
            out_.append(character);
        }
    }

    // Takes the piece's characters but its last, unless it is the last
    // piece: what follows may belong to it. Returns the bytes taken.
    std::size_t append(std::string_view piece, bool last) {
        const bool ascii =
            std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            // Every byte a character (CR LF is space either way).
            const auto taken = last ? piece.size() : piece.size() - 1;
            for (std::size_t i = 0; i < taken; ++i) put(piece.substr(i, 1), text::isAsciiSpace(piece[i]));
            return taken;
        }
        const auto starts = text::boundedGraphemeStarts(piece);
        const auto count = starts.size() - 1 - (last ? 0 : 1);
        for (std::size_t i = 0; i < count; ++i) {
            const auto character = piece.substr(starts[i], starts[i + 1] - starts[i]);
            put(character, text::isSpaceCharacter(character));
        }
        return starts[count];
    }

    std::string_view body_;
    std::size_t read_ = 0;
    bool spacePending_ = false;
    bool afterText_ = false;
    std::string out_;
    std::vector<SearchText::Silent> silent_;
    std::size_t next_ = 0;  // the next of them ahead
    std::vector<PassedOver> passedOver_;
};

// The needle may occur in the body once its white space is made single
// spaces: each of its pieces between spaces lies within one word, whose
// folded bytes the body's folded text holds as they stand.
bool mayOccurCleaned(const Needle& needle, const SearchText* foldedBody) {
    if (!foldedBody) return true;
    const auto folded = needle.folded();
    const auto haystack = foldedBody->folded();
    for (std::size_t from = 0; from <= folded.size();) {
        const auto space = std::min(folded.find(' ', from), folded.size());
        if (space > from && haystack.find(folded.substr(from, space - from)) == std::string_view::npos) return false;
        from = space + 1;
    }
    return true;
}

// Where a needle may occur in a body once its white space is made single
// spaces, found in the body's folded text: its pieces between spaces in
// turn, each two with white space between them, which may carry marks and
// joiners (folded, a run of white space keeps its own characters, and a
// mark alone after a line break folds to nothing). Every occurrence begins
// at such a place; not every such place holds one.
class Places {
public:
    Places(const Needle& needle, const SearchText& body) : body_(body), folded_(body.folded()) {
        const auto f = needle.folded();
        std::size_t spaces = 0;
        for (std::size_t from = 0; from <= f.size();) {
            const auto space = std::min(f.find(' ', from), f.size());
            if (space > from) {
                pieces_.push_back(f.substr(from, space - from));
                oneSpaceBefore_.push_back(spaces == 1);
                spaces = 0;
            }
            if (space < f.size()) ++spaces;
            from = space + 1;
        }
    }
    // The first place at or after byte `from`, and the end of what it holds
    // there; none when there is none, or once stopped.
    template <class Stopped>
    std::optional<std::pair<std::size_t, std::size_t>> from(std::size_t from, const Stopped& isStopped) const {
        if (pieces_.empty()) return std::nullopt;
        std::size_t tried = 0;
        for (auto at = folded_.find(pieces_[0], from); at != std::string_view::npos;
             at = folded_.find(pieces_[0], at + 1)) {
            if (const auto end = rest(1, at + pieces_[0].size())) return std::make_pair(at, *end);
            if (++tried % 4096 == 0 && isStopped()) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // A piece of a character holds at most `longestCharacter` scalars;
    // folding may part a few into more.
    static constexpr std::size_t mostJoinersAfterSpace = 4 * text::longestCharacter;

    std::optional<std::size_t> rest(std::size_t piece, std::size_t at) const {
        if (piece == pieces_.size()) return at;
        // White space first, then the next piece where white space, marks
        // and joiners may end. Marks and joiners kept after white space come
        // with it in one piece of a character (which the body made single-
        // spaced drops as space) when they are few; a long run of them holds
        // some of a piece that is kept, and stands between the words.
        //
        // Characters that fold to nothing (a run of marks after a line
        // break, say) leave no trace here; the body's folded text notes
        // where they lie, a short list looked up only after white space
        // where the needle holds one space. Such a character after white
        // space begins with no white space, so the body made single-spaced
        // keeps it, a space before it; white space after it is a second
        // space there, and the needle's single space cannot span both. (A
        // needle may hold two spaces there: a word of it that folds to
        // nothing, a mark alone, leaves the space before it and the one
        // after.)
        bool spaced = false, keptAfterSpace = false;
        std::size_t joiners = 0;
        const auto wanted = pieces_[piece];
        const bool oneSpace = oneSpaceBefore_[piece] != 0;
        while (at < folded_.size()) {
            if (spaced && std::string_view(folded_.data() + at, folded_.size() - at).starts_with(wanted))
                if (const auto end = rest(piece + 1, at + wanted.size())) return end;
            auto next = at;
            const auto c = text::nextScalar(folded_, next);
            // (ASCII answered without a lookup: most places are followed by a space.)
            if (c < 0x80 ? text::isAsciiSpace(static_cast<char>(c)) : text::isWhitespace(c) || text::isNewline(c)) {
                if (keptAfterSpace) return std::nullopt;
                spaced = true;
                joiners = 0;
            } else if (!spaced || !text::joinsPrevious(c) || ++joiners > mostJoinersAfterSpace) {
                return std::nullopt;
            }
            if (oneSpace && next < folded_.size() && body_.foldsNothingBefore(next)) keptAfterSpace = true;
            at = next;
        }
        return std::nullopt;
    }

    const SearchText& body_;
    std::string_view folded_;
    std::vector<std::string_view> pieces_;
    // Per piece, whether the needle holds one space before it (not none or several).
    std::vector<char> oneSpaceBefore_;
};

// Where a body may be read from for a snippet, at or before character
// `character` of it: the start, or a place where a character begins after
// one that is not space, from which the body's words, joined by single
// spaces, are those of the whole from there, and are the same characters.
// Its folded text keeps such places; in a body of one byte a character,
// any place after a byte that is not space is one. With it, what a read
// from there is split after (SearchText::readingContext).
std::pair<std::size_t, std::string_view> readingPlaceBefore(std::string_view body, const SearchText& folded,
                                                            std::size_t character) {
    if (folded.characterCount() == body.size() && body.size() == folded.folded().size()) {
        for (auto at = std::min(character, body.size()); at > 0; --at) {
            if (!text::isAsciiSpace(body[at - 1])) return {at, {}};
        }
        return {0, {}};
    }
    return {folded.readingPlaceBefore(character).second, folded.readingContext(character)};
}

// A snippet cut from a part of a body, the needle looked for in it.
struct Cut {
    enum Outcome : std::uint8_t { made, notFound, needsWhatCameBefore, stopped } outcome;
    std::optional<std::string> text;
    // Not found: no occurrence ends before this byte of the body.
    std::size_t searchedTo = 0;
};

// The snippet of the body read from `from` (its start, or a place
// readingPlaceBefore gives): its words joined by single spaces, all of it
// when that is short, else `snippetLength` characters around where the
// needle first occurs (the start when there is no needle), marked where
// cut. Only as much of the body is read as it takes to find that place and
// the characters after it: a stretch twice as long each time. Not found:
// the needle occurs nowhere in what was read, read as far as `lookUpTo`
// and some way past. Needs what came before: the part read does not hold
// enough characters before the needle, or in all, to cut the snippet as
// the whole body would.
//
// `silent`: stretches of the body after `from` that fold to nothing, deep in
// runs of marks more than a snippet long (SearchText::silentRuns), passed
// over unread. Passed over, a run keeps its marks at either end, which join
// the same character as all of them did: the folded characters of the rest
// are the same, in the same order, and the characters after it are fewer by
// as many as were passed over. A snippet holds a folded character, so it
// reaches none of the characters passed over; only the count of those before
// it is added.
template <class Stopped>
Cut cutFrom(std::string_view body, std::size_t from, std::string_view context, const Needle* needle,
            std::size_t firstReach, std::size_t lookUpTo, const std::vector<SearchText::Silent>& silent,
            const Stopped& isStopped) {
    const bool fromStart = from == 0;
    std::vector<SearchText::Silent> ahead;
    for (const auto& run : silent)
        if (run.from > from) ahead.push_back({run.from - from, run.to - from, run.characters});
    CleanedBody cleaned(body.substr(from), !fromStart, std::move(ahead));
    // Past the end of what may hold the needle by more than one character
    // of what is made (which may span white space before it) can hold.
    const auto lookedFarEnough = [&] {
        return cleaned.isWhole() || from + cleaned.read() >= lookUpTo + 8 * text::longestCharacter;
    };
    for (auto reach = firstReach;; reach *= 2) {
        if (isStopped()) return {Cut::stopped, std::nullopt};
        cleaned.extend(reach);
        const auto& made = cleaned.text();
        // What is made but its last character, which what comes after may
        // change, unless it is the whole.
        auto stretch = std::string_view(made);
        if (!cleaned.isWhole()) {
            const auto starts = text::boundedGraphemeStarts(made, context);
            if (starts.size() < 3) continue;
            stretch = stretch.substr(0, starts[starts.size() - 2]);
        }
        const SearchText field(stretch, SearchText::Unmarked{}, context);
        // Per stretch passed over within what is read, the character of what
        // is made it lies before, and how many it stood for.
        std::vector<std::pair<std::size_t, std::size_t>> passedOver;
        std::size_t passedOverCount = 0;
        std::vector<std::uint32_t> starts;
        if (!cleaned.passedOver().empty()) {
            starts = text::boundedGraphemeStarts(stretch, context);
            for (const auto& p : cleaned.passedOver()) {
                if (p.at >= stretch.size()) break;
                const auto before = std::lower_bound(starts.begin(), starts.end(), p.at) - starts.begin();
                passedOver.emplace_back(static_cast<std::size_t>(before), p.characters);
                passedOverCount += p.characters;
            }
        }
        // The characters passed over before character `at` of what is made.
        const auto passedOverBefore = [&](std::size_t at) {
            std::size_t count = 0;
            for (const auto& [before, characters] : passedOver)
                if (before <= at) count += characters;
            return count;
        };
        const auto length = field.characterCount() + passedOverCount;
        if (fromStart && length <= snippetLength) {
            if (!cleaned.isWhole()) continue;
            return {Cut::made, stretch.empty() ? std::nullopt : std::optional<std::string>(stretch)};
        }
        // The first occurrence in a stretch is the first in the whole.
        std::optional<std::size_t> anchor;
        // Characters passed over before the snippet.
        std::size_t shift = 0;
        if (needle) {
            anchor = field.firstOccurrence(*needle);
            if (!anchor && lookedFarEnough())
                return {Cut::notFound, std::nullopt,
                        cleaned.isWhole() ? body.size() : from + cleaned.read() - 8 * text::longestCharacter};
            if (!anchor) continue;
            shift = passedOverBefore(*anchor);
            *anchor += shift;
        }
        std::size_t start = 0;
        if (anchor) start = *anchor > snippetLength / 3 ? *anchor - snippetLength / 3 : 0;
        if (!fromStart && (!anchor || *anchor < snippetLength / 3)) return {Cut::needsWhatCameBefore, std::nullopt};
        const auto end = std::min(start + snippetLength, length);
        // The characters after the snippet must be known to be there or not.
        if (end == length && !cleaned.isWhole()) continue;
        if (!fromStart && length < snippetLength) return {Cut::needsWhatCameBefore, std::nullopt};
        if (starts.empty()) starts = text::boundedGraphemeStarts(stretch, context);
        std::string out = start > 0 || !fromStart ? "\u2026" : "";
        out.append(stretch.substr(starts[start - shift], starts[end - shift] - starts[start - shift]));
        if (end < length) out += "\u2026";
        return {Cut::made, std::move(out)};
    }
}

// A body this long or longer is searched for the snippet's place from near
// its first possible occurrence rather than from the start (a shorter one
// costs no more read whole).
constexpr std::size_t snippetSearchFromStartUpTo = 512;
// The longest first stretch read for a place.
constexpr std::size_t firstReachAtMost = 1 << 20;

// The body's words joined by single spaces, all of it when that is short,
// else `snippetLength` characters around where the phrase (or else a word of
// the query) first occurs, marked where cut, at a cost that grows with the
// snippet, not with the body. `foldedBody`, the body's folded text when
// known, rules out at once a needle the body does not hold, and tells each
// place where another one could be: a long body is read from a little
// before there, and only as far as it takes to see whether it is there.
// Without it the body is read from its start. Nothing once stopped.
template <class Stopped>
std::optional<std::string> snippet(std::string_view body, const SearchText* foldedBody, const PreparedQuery& q,
                                   const Stopped& isStopped, std::size_t firstReach = 4096) {
    std::vector<const Needle*> needles;
    if (mayOccurCleaned(q.phrase, foldedBody)) needles.push_back(&q.phrase);
    for (const auto& t : q.tokens)
        if (mayOccurCleaned(t, foldedBody)) needles.push_back(&t);

    const bool fromPlaces =
        foldedBody && body.size() >= snippetSearchFromStartUpTo && foldedBody->source().size() == body.size();
    for (const auto* needle : needles) {
        if (!fromPlaces) {
            const auto found = cutFrom(body, 0, {}, needle, firstReach, body.size(), {}, isStopped);
            if (found.outcome == Cut::stopped) return std::nullopt;
            if (found.outcome == Cut::made) return found.text;
            continue;
        }
        const Places places(*needle, *foldedBody);
        // Where a stretch read for a place before holds no occurrence.
        std::size_t searchedTo = 0;
        for (auto place = places.from(0, isStopped); place; place = places.from(place->first + 1, isStopped)) {
            if (isStopped()) return std::nullopt;
            const auto first = foldedBody->characterAt(place->first);
            // What may hold the needle there ends before the mark after its last character.
            const auto last = foldedBody->characterAt(place->second - 1);
            const auto after = foldedBody->characterStartBefore(last + SearchText::charactersPerMark);
            const auto lookUpTo = after.first > last ? after.second : body.size();
            if (lookUpTo <= searchedTo) continue;
            // What the place holds may span runs of marks that fold to
            // nothing, of any length: those are passed over, but for as many
            // characters at either end as a snippet could take in.
            const auto silent = foldedBody->silentRuns(place->first, place->second, snippetLength + snippetLength / 4);
            std::optional<Cut> found;
            for (std::size_t back = 64;; back *= 4) {
                const auto [from, context] = readingPlaceBefore(body, *foldedBody, first > back ? first - back : 0);
                // The first stretch reaches as far as the place could (up to
                // a bound, so that a stop is still seen between stretches),
                // so that characters of many bytes are not split and folded
                // again for each doubling on the way there.
                std::size_t span = lookUpTo > from ? lookUpTo - from : 0;
                for (const auto& run : silent)
                    if (run.from > from) span -= std::min(span, run.to - run.from);
                const auto reach = std::min(span, firstReachAtMost);
                found = cutFrom(body, from, context, needle, std::max(firstReach, reach), lookUpTo, silent, isStopped);
                if (found->outcome != Cut::needsWhatCameBefore || from == 0) break;
            }
            if (found->outcome == Cut::stopped) return std::nullopt;
            if (found->outcome == Cut::made) return found->text;
            searchedTo = found->searchedTo;
        }
        if (isStopped()) return std::nullopt;
    }
    return cutFrom(body, 0, {}, nullptr, firstReach, body.size(), {}, isStopped).text;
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
};

// A title that holds the phrase, or every word, settles a record's literal
// score: nothing a body adds can beat it. So does a body that holds the
// phrase: every word somewhere scores less.
static_assert(titleScores[0] > bodyScores[3] && everyTokenInTitle > bodyScores[3] &&
              bodyScores[0] > everyTokenSomewhere);
constexpr double bestFromBody = bodyScores[3];

template <class Text>
double titleScore(const PreparedQuery& q, const Text& title) {
    const auto grade = title.grade(q.phrase);
    double score = grade ? titleScores[*grade] : 0;
    if (q.severalWords &&
        std::all_of(q.tokens.begin(), q.tokens.end(), [&](const Needle& t) { return title.contains(t); }))
        score = std::max(score, everyTokenInTitle);
    return score;
}

// The `wanted` best scores met so far; a record that cannot reach the
// lowest of them, once there are that many, cannot be among the hits.
class Bar {
public:
    explicit Bar(std::size_t wanted) : wanted_(wanted) { best_.reserve(wanted); }
    void add(double score) {
        if (best_.size() < wanted_) {
            best_.push_back(score);
            std::push_heap(best_.begin(), best_.end(), std::greater<>{});
        } else if (score > best_.front()) {
            std::pop_heap(best_.begin(), best_.end(), std::greater<>{});
            best_.back() = score;
            std::push_heap(best_.begin(), best_.end(), std::greater<>{});
        }
    }
    bool isFull() const { return best_.size() == wanted_; }
    // Scores of literal hits only: any literal hit outranks every other.
    bool rulesOut(double highestPossible) const { return isFull() && highestPossible < best_.front(); }

private:
    std::size_t wanted_;
    std::vector<double> best_;  // a min-heap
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

// The text a hit's body is searched in, as the record holds it now.
const std::string& bodyOf(const Candidate& c, const VaultContents& contents, std::string& scratch) {
    switch (c.kind) {
    case Candidate::note: return contents.notes[c.index].body;
    case Candidate::memory: contents.memory[c.index].writeSearchableText(scratch); return scratch;
    case Candidate::event: writeSearchText(contents.events[c.index], scratch); return scratch;
    case Candidate::project: return contents.projects[c.index].purpose;
    case Candidate::action: break;
    }
    writeSearchText(contents.actions[c.index], scratch);
    return scratch;
}

std::optional<PreparedQuery> prepared(std::string_view query) {
    const SearchQuery parsed(query);
    if (!parsed.isUsable()) return std::nullopt;
    PreparedQuery q{Needle(parsed.phrase), {}, parsed.wordCount >= 2};
    for (const auto& t : parsed.tokens) q.tokens.emplace_back(t);
    return q;
}

// The folded texts kept with a snapshot: lined up with its records and
// checked against their texts on every search, folded again where changed.
struct CachedShelf {
    SearchTextCache::Shelf& shelf;
    template <class IdAt>
    void arrange(std::size_t count, IdAt idAt) {
        shelf.arrange(count, idAt);
    }
    template <class TitleText>
    const SearchText& title(std::size_t i, TitleText&& text) {
        return shelf.title(i, text());
    }
    template <class BodyText>
    const SearchText& body(std::size_t i, BodyText&& text) {
        return shelf.body(i, text());
    }
    const Instant& date(std::size_t, const Instant& recordDate) const { return recordDate; }
    bool titleMayScore(std::size_t) const { return true; }
    bool isCurrent(std::size_t, const MemoryRecord& record) const { return record.isCurrent(); }
    // Not known without checking it against the record.
    const SearchText* foldedBody(std::size_t) const { return nullptr; }
    bool mayMatch() const { return true; }
};
struct CachedShelves {
    CachedShelf notes, memory, events, projects, actions;
    // The cache is one, and is not to be used from several threads.
    static constexpr bool searchesApart = false;
};

// Per needle of a query (the phrase, then each word), which texts of a
// field hold its folded bytes; worked out in one pass over the field.
struct Holding {
    const PreparedQuery* q = nullptr;
    std::vector<std::vector<char>> marks;

    std::vector<char> mayScore;  // holds the phrase's bytes, or every word's

    Holding(const PreparedQuery& query, const VaultSearchIndex::Field& field) : q(&query) {
        marks.push_back(field.holding(query.phrase.folded()));
        mayScore = marks.front();
        // The words are looked for in a title only when there are several.
        if (query.severalWords) {
            for (const auto& t : query.tokens) marks.push_back(field.holding(t.folded()));
            for (std::size_t i = 0; i < mayScore.size(); ++i) {
                bool every = true;
                for (std::size_t k = 1; every && k < marks.size(); ++k) every = marks[k][i] != 0;
                mayScore[i] = static_cast<char>(mayScore[i] != 0 || every);
            }
        }
    }
    bool holds(std::size_t i, const Needle& needle) const {
        const auto n = &needle == &q->phrase ? 0 : static_cast<std::size_t>(&needle - q->tokens.data()) + 1;
        return marks[n][i] != 0;
    }
};

// A text of an index: graded only when its folded bytes hold the needle's.
struct IndexedText {
    const VaultSearchIndex::Field* field;
    const Holding* holding;  // none: the text's own bytes are searched
    std::size_t i;
    bool mayContain(const Needle& needle) const {
        return holding ? holding->holds(i, needle) : field->mayContain(i, needle.folded());
    }
    std::optional<int> grade(const Needle& needle) const {
        if (!mayContain(needle)) return std::nullopt;
        return field->at(i).grade(needle);
    }
    bool contains(const Needle& needle) const {
        if (!mayContain(needle)) return false;
        const auto& text = field->at(i);
        return (text.isBytewise() && needle.isBytewise()) || text.contains(needle);
    }
};
// The folded texts of an index, which match its snapshot as they stand.
// Every title is read, so the titles holding each needle are found in one
// pass; a body is read only where needed.
struct IndexedShelf {
    const VaultSearchIndex::Shelf& shelf;
    const PreparedQuery& q;
    std::optional<Holding> titles;  // made where the shelf's search begins, on its thread
    IndexedShelf(const VaultSearchIndex::Shelf& s, const PreparedQuery& query) : shelf(s), q(query) {}
    template <class IdAt>
    void arrange(std::size_t, IdAt) {
        titles.emplace(q, shelf.titles);
    }
    template <class TitleText>
    IndexedText title(std::size_t i, TitleText&&) const {
        return {&shelf.titles, &*titles, i};
    }
    template <class BodyText>
    IndexedText body(std::size_t i, BodyText&&) const {
        return {&shelf.bodies, nullptr, i};
    }
    // Kept beside the texts, so that a record passed over is not read.
    const Instant& date(std::size_t i, const Instant&) const { return shelf.dates[i]; }
    // False where a title cannot score: its bytes hold neither the phrase nor every word.
    bool titleMayScore(std::size_t i) const { return titles->mayScore[i] != 0; }
    bool isCurrent(std::size_t i, const MemoryRecord&) const { return shelf.isCurrent[i] != 0; }
    const SearchText* foldedBody(std::size_t i) const { return &shelf.bodies.at(i); }
    // False when the fields rule out every record without reading one: no
    // title or body holds the phrase, and some word is in none of them.
    bool mayMatch() const {
        auto somewhere = [&](const Needle& n) {
            return shelf.titles.mayHold(n.folded()) || shelf.bodies.mayHold(n.folded());
        };
        return somewhere(q.phrase) || (q.severalWords && std::all_of(q.tokens.begin(), q.tokens.end(), somewhere));
    }
};
struct IndexedShelves {
    IndexedShelf notes, memory, events, projects, actions;
    // Each kind of record searched on a thread of its own.
    bool searchesApart = false;
};

template <class Shelves>
std::vector<SearchHit> searchIn(const PreparedQuery& q, const VaultContents& contents, Shelves& shelves,
                                const VaultSearch::Similarities& meaning, double meaningFloor,
                                bool includeSuperseded, Instant now, std::int64_t limit,
                                const std::atomic<bool>* stopped = nullptr) {
    const auto isStopped = [stopped] { return stopped && stopped->load(std::memory_order_relaxed); };
    // No more hits than records.
    const auto wanted = static_cast<std::size_t>(
        std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(contents.count())));
    if (wanted == 0) return {};

    // Each record's texts are folded once and kept with the snapshot; a
    // search reads the folded texts and makes hits only of those returned.
    // A record's title is read first: a title match settles its score. Once
    // `wanted` records are found, a record whose body could at best bring
    // it a lower score than all of them is passed over unread.
    //
    // What the search of some kinds of record found, with the best scores
    // met so far and a scratch text. Kinds searched on threads of their own
    // each keep their own: such a bar has met fewer records, so it passes
    // over fewer, but never one that could be among the hits.
    struct Found {
        std::vector<Candidate> candidates;
        Bar bar;
        std::string body;  // the body of a record whose body is made of parts
        explicit Found(std::size_t wanted) : bar(wanted) {}
    };
    auto add = [](Found& found, const Candidate& c) {
        found.candidates.push_back(c);
        if (c.isLiteral) found.bar.add(c.score);
    };
    // The score of a record found by its words: 0.7 x literal + recency.
    auto literalHit = [&](Found& found, Candidate::Kind kind, std::size_t index, double literal, Instant date) {
        if (literal > 0) add(found, Candidate{kind, index, true, literalWeight * literal + recency(date, now), date});
    };
    // Record i's literal score. Its body is read only when its title does
    // not settle the score, and only while `highest(literal)`, the score the
    // body could bring it at best, could still reach the hits found so far;
    // nothing when it could not. The body is searched for the phrase first;
    // where it does not hold it, only every word somewhere is left, and the
    // words are looked for only while that could still reach the hits.
    // `ceiling` is a bound on `highest` that reads nothing of the record.
    auto literalOf = [&](Found& found, auto& shelf, std::size_t i, auto&& titleText, double ceiling, auto&& highest,
                         auto&& bodyText) -> std::optional<double> {
        const auto& title = shelf.title(i, titleText);
        if (shelf.titleMayScore(i))
            if (const auto literal = titleScore(q, title); literal > 0) return literal;
        const auto& bar = found.bar;
        auto rulesOut = [&](double best) {
            return bar.isFull() && (bar.rulesOut(literalWeight * best + ceiling) || bar.rulesOut(highest(best)));
        };
        if (rulesOut(bestFromBody)) return std::nullopt;
        const auto& text = shelf.body(i, bodyText);
        if (const auto grade = text.grade(q.phrase)) return bodyScores[*grade];
        if (!q.severalWords) return 0.0;
        if (rulesOut(everyTokenSomewhere)) return std::nullopt;
        const bool everyWord = std::all_of(q.tokens.begin(), q.tokens.end(),
                                           [&](const Needle& t) { return title.contains(t) || text.contains(t); });
        return everyWord ? everyTokenSomewhere : 0.0;
    };

    // A memory record's similarity, as it counts beside a literal match.
    auto similarityOf = [&](const MemoryRecord& record) {
        double similarity = 0;
        if (!meaning.empty())
            if (auto it = meaning.find(record.id); it != meaning.end()) similarity = it->second;
        return similarity;
    };
    // Literal or not, a memory record's score: 0.7 x literal + recency +
    // 0.15 x similarity, halved once superseded.
    auto memoryScore = [&](double recencyScore, bool isCurrent, double literal, double similarity) {
        double score = (literal > 0 ? literalWeight * literal : 0) + recencyScore + meaningWeight * similarity;
        if (!isCurrent) score *= supersededFactor;
        return score;
    };
    // The most recency and similarity can add to a record's literal score.
    double highestSimilarity = 0;
    for (const auto& [id, similarity] : meaning)
        if (similarity > highestSimilarity) highestSimilarity = similarity;
    const double recencyCeiling = recencyBonus;
    const double memoryCeiling = recencyBonus + meaningWeight * highestSimilarity;
    // A record's recency, worked out once and only when asked for.
    struct LazyRecency {
        Instant date, now;
        double value = -1;
        double operator()() {
            if (value < 0) value = recency(date, now);
            return value;
        }
    };

    auto searchKind = [&](Candidate::Kind kind, Found& found) {
        auto& body = found.body;
        switch (kind) {
        case Candidate::note: {
            shelves.notes.arrange(contents.notes.size(), [&](std::size_t i) -> std::string_view { return contents.notes[i].id.rawValue; });
            for (std::size_t i = 0; i < contents.notes.size(); ++i) {
                if (isStopped()) return;
                const auto& note = contents.notes[i];
                const auto& date = shelves.notes.date(i, note.updatedAt);
                const auto literal = literalOf(
                    found, shelves.notes, i, [&]() -> std::string_view { return note.title; }, recencyCeiling,
                    [&, rec = LazyRecency{date, now}](double best) mutable { return literalWeight * best + rec(); },
                    [&]() -> std::string_view { return note.body; });
                if (literal) literalHit(found, Candidate::note, i, *literal, date);
            }
            break;
        }
        case Candidate::memory: {
            shelves.memory.arrange(contents.memory.size(), [&](std::size_t i) -> std::string_view { return contents.memory[i].id.rawValue; });
            for (std::size_t i = 0; i < contents.memory.size(); ++i) {
                if (isStopped()) return;
                const auto& record = contents.memory[i];
                const bool isCurrent = shelves.memory.isCurrent(i, record);
                if (!isCurrent && !includeSuperseded) continue;
                const auto& date = shelves.memory.date(i, record.updatedAt);
                LazyRecency rec{date, now};
                double similarity = similarityOf(record);
                const auto literal = literalOf(
                    found, shelves.memory, i, [&]() -> std::string_view { return record.title; }, memoryCeiling,
                    [&](double best) { return memoryScore(rec(), isCurrent, best, std::isnan(similarity) ? 0 : similarity); },
                    [&]() -> std::string_view {
                        record.writeSearchableText(body);
                        return body;
                    });
                // Passed over: even as a literal hit it would not rank.
                if (!literal) continue;
                const bool isLiteral = *literal > 0;
                // A similarity that is not a number never qualifies and counts for
                // nothing beside a literal match: it would make the score, and the
                // ordering, meaningless.
                if (std::isnan(similarity)) {
                    if (!isLiteral) continue;
                    similarity = 0;
                }
                if (!isLiteral && !(similarity >= meaningFloor)) continue;
                add(found, Candidate{Candidate::memory, i, isLiteral, memoryScore(rec(), isCurrent, *literal, similarity), date});
            }
            break;
        }
        case Candidate::event: {
            // Journal entries may hold anything that happened, so they are always
            // treated as restricted (see the hits made below).
            shelves.events.arrange(contents.events.size(), [&](std::size_t i) -> std::string_view { return contents.events[i].id.rawValue; });
            for (std::size_t i = 0; i < contents.events.size(); ++i) {
                if (isStopped()) return;
                const auto& event = contents.events[i];
                const auto& date = shelves.events.date(i, event.occurredAt);
                const auto literal = literalOf(
                    found, shelves.events, i, [&]() -> std::string_view { return event.summary; }, recencyCeiling,
                    [&, rec = LazyRecency{date, now}](double best) mutable { return literalWeight * best + rec(); },
                    [&]() -> std::string_view {
                        writeSearchText(event, body);
                        return body;
                    });
                if (literal) literalHit(found, Candidate::event, i, *literal, date);
            }
            break;
        }
        case Candidate::project: {
            shelves.projects.arrange(contents.projects.size(), [&](std::size_t i) -> std::string_view { return contents.projects[i].id.rawValue; });
            for (std::size_t i = 0; i < contents.projects.size(); ++i) {
                if (isStopped()) return;
                const auto& project = contents.projects[i];
                const auto& date = shelves.projects.date(i, project.modifiedAt);
                const auto literal = literalOf(
                    found, shelves.projects, i, [&]() -> std::string_view { return project.name; }, recencyCeiling,
                    [&, rec = LazyRecency{date, now}](double best) mutable { return literalWeight * best + rec(); },
                    [&]() -> std::string_view { return project.purpose; });
                if (literal) literalHit(found, Candidate::project, i, *literal, date);
            }
            break;
        }
        case Candidate::action: {
            shelves.actions.arrange(contents.actions.size(), [&](std::size_t i) -> std::string_view { return contents.actions[i].id.rawValue; });
            for (std::size_t i = 0; i < contents.actions.size(); ++i) {
                if (isStopped()) return;
                const auto& action = contents.actions[i];
                const auto& date = shelves.actions.date(i, action.modifiedAt);
                const auto literal = literalOf(
                    found, shelves.actions, i, [&]() -> std::string_view { return action.title; }, recencyCeiling,
                    [&, rec = LazyRecency{date, now}](double best) mutable { return literalWeight * best + rec(); },
                    [&]() -> std::string_view {
                        writeSearchText(action, body);
                        return body;
                    });
                if (literal) literalHit(found, Candidate::action, i, *literal, date);
            }
            break;
        }
        }
    };

    // The kinds of record whose texts may match, or (memory) whose records
    // may qualify by meaning: the others are passed over whole, and get no
    // thread of their own.
    const bool meaningMayQualify = !meaning.empty() || 0.0 >= meaningFloor;
    std::vector<Candidate::Kind> kinds;
    if (shelves.notes.mayMatch()) kinds.push_back(Candidate::note);
    if (meaningMayQualify || shelves.memory.mayMatch()) kinds.push_back(Candidate::memory);
    if (shelves.events.mayMatch()) kinds.push_back(Candidate::event);
    if (shelves.projects.mayMatch()) kinds.push_back(Candidate::project);
    if (shelves.actions.mayMatch()) kinds.push_back(Candidate::action);
    std::vector<Candidate> candidates;
    if (shelves.searchesApart && kinds.size() > 1) {
        std::vector<Found> found;
        found.reserve(kinds.size());
        for (std::size_t k = 0; k < kinds.size(); ++k) found.emplace_back(wanted);
        std::vector<std::future<void>> others;
        for (std::size_t k = 1; k < kinds.size(); ++k) {
            try {
                others.push_back(std::async(std::launch::async, [&, k] { searchKind(kinds[k], found[k]); }));
            } catch (const std::system_error&) {
                searchKind(kinds[k], found[k]);  // no thread to be had: here, then
            }
        }
        searchKind(kinds[0], found[0]);
        for (auto& other : others) other.get();
        for (auto& f : found) candidates.insert(candidates.end(), f.candidates.begin(), f.candidates.end());
    } else {
        Found found(wanted);
        for (const auto kind : kinds) searchKind(kind, found);
        candidates = std::move(found.candidates);
    }

    if (isStopped()) return {};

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
                          // The order the records come in the snapshot.
                          if (x.kind != y.kind) return x.kind < y.kind;
                          return x.index < y.index;
                      });

    auto foldedBodyOf = [&](const Candidate& c) {
        switch (c.kind) {
        case Candidate::note: return shelves.notes.foldedBody(c.index);
        case Candidate::memory: return shelves.memory.foldedBody(c.index);
        case Candidate::event: return shelves.events.foldedBody(c.index);
        case Candidate::project: return shelves.projects.foldedBody(c.index);
        case Candidate::action: break;
        }
        return shelves.actions.foldedBody(c.index);
    };
    std::vector<SearchHit> out;
    out.reserve(keep);
    std::string body;
    for (std::size_t i = 0; i < keep; ++i) {
        if (isStopped()) return {};
        const auto& c = candidates[order[i]];
        out.push_back(hit(c, contents));
        out.back().snippet = snippet(bodyOf(c, contents, body), foldedBodyOf(c), q, isStopped);
    }
    // A snippet of a long body stops where it is when told.
    if (isStopped()) return {};
    return out;
}

}  // namespace

std::optional<int> VaultSearch::matchGrade(std::string_view needle, std::string_view haystack) {
    if (needle.empty() || haystack.empty()) return std::nullopt;
    return SearchText(haystack).grade(Needle(needle));
}

void VaultSearch::prepare(const VaultContents& contents) {
    auto use = contents.searchTexts.use();
    auto& shelves = use.shelves();
    std::string body;
    shelves.notes.arrange(contents.notes.size(), [&](std::size_t i) -> std::string_view { return contents.notes[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.notes.size(); ++i)
        shelves.notes.at(i, contents.notes[i].title, contents.notes[i].body);
    shelves.memory.arrange(contents.memory.size(), [&](std::size_t i) -> std::string_view { return contents.memory[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.memory.size(); ++i) {
        contents.memory[i].writeSearchableText(body);
        shelves.memory.at(i, contents.memory[i].title, body);
    }
    shelves.events.arrange(contents.events.size(), [&](std::size_t i) -> std::string_view { return contents.events[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.events.size(); ++i) {
        writeSearchText(contents.events[i], body);
        shelves.events.at(i, contents.events[i].summary, body);
    }
    shelves.projects.arrange(contents.projects.size(), [&](std::size_t i) -> std::string_view { return contents.projects[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.projects.size(); ++i)
        shelves.projects.at(i, contents.projects[i].name, contents.projects[i].purpose);
    shelves.actions.arrange(contents.actions.size(), [&](std::size_t i) -> std::string_view { return contents.actions[i].id.rawValue; });
    for (std::size_t i = 0; i < contents.actions.size(); ++i) {
        writeSearchText(contents.actions[i], body);
        shelves.actions.at(i, contents.actions[i].title, body);
    }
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
    const auto q = prepared(query);
    if (!q) return {};
    auto use = contents.searchTexts.use();
    auto& kept = use.shelves();
    CachedShelves shelves{{kept.notes}, {kept.memory}, {kept.events}, {kept.projects}, {kept.actions}};
    return searchIn(*q, contents, shelves, meaning, meaningFloor, includeSuperseded, now, limit);
}

std::vector<SearchHit> VaultSearch::run(std::string_view query, const VaultSearchIndex& index,
                                        const Similarities& meaning, double meaningFloor, bool includeSuperseded,
                                        Instant now, std::int64_t limit, const std::atomic<bool>* stopped) {
    const auto q = prepared(query);
    if (!q) return {};
    const auto& kept = index.shelves();
    IndexedShelves shelves{{kept.notes, *q}, {kept.memory, *q},  {kept.events, *q},
                           {kept.projects, *q}, {kept.actions, *q}, index.searchesApart()};
    return searchIn(*q, index.contents(), shelves, meaning, meaningFloor, includeSuperseded, now, limit, stopped);
}

}  // namespace orvel
