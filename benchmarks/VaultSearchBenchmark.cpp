// The Vault search over snapshots of 12,000 records (5,000 notes, 5,000
// memory records, 2,000 journal events) and of 100,000 in the same
// proportions, for a common word, a phrase of three words and a word found
// nowhere. The baseline is the floor of any search that reads every record
// once: a plain byte-for-byte find of the query in each title and body, with
// no folding, grading, scoring or snippets. The searches run as the app's
// do, over an index made where the snapshot is read (VaultSearchIndex); the
// first search over a fresh index is measured on its own, as is making the
// index. The search over a bare snapshot, which checks every record against
// the folded texts it keeps, is measured beside them ("snapshot").
//
// Each query is also put to SQLite's FTS5 full-text table with its trigram
// tokenizer (case-blind substring matching, ranked, the best 60) over the
// same titles and bodies, one row a record, in memory ("against FTS5").
//
// The 12,000-record snapshot is also searched with one note of 10 MB added,
// its title holding a word no body holds and its last lines a word nowhere
// else: every query's snippet is cut from that note when it is a hit. So is
// it with one note of 10 MB of Hangul words and emoji instead, one space or
// one line break between words and no punctuation, so that the places where
// the body may be cut without reading what comes before are few.
//
// And with one 10 MB note of other shapes, each searched for words or a
// phrase that make its snippet costly to find: every character a word of its
// own; one run of flag letters; prose whose first word is everywhere and
// whose phrase is only at the end; prose holding both words of a phrase but
// never side by side; one enormous character, a letter under marks of
// alternating classes; one long run of zero-width joiners (3.5 million)
// after a line break, or after a space, a sentence before it and a word
// after it; a pictograph under 3.3 million selectors (or 5 million marks),
// then a joiner and a pictograph it joins; 5 million marks alone after a
// line break (a word right after them, or a space), or on the last letter of
// a word before a line break, searched for words and for a phrase across
// them; and 5 million marks between two spaces, searched for a phrase that
// holds a mark alone between its words.
// The making of the index of each such note alone is measured too.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelCore/Records/VaultSearchIndex.h"
#include "OrvelCore/Support/Text.h"

namespace {

using namespace orvel;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// Sentences of everyday words, with the words the queries look for among them.
class Prose {
public:
    std::string words(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += (i % 12 == 0) ? ".\n" : " ";
            out += vocabulary[pick(random)];
        }
        return out;
    }

private:
    static constexpr const char* vocabulary[] = {
        "the",      "board",    "pack",     "quarterly", "review",  "send",    "deck",     "café",      "Kivara",
        "budget",   "hiring",   "plan",     "call",      "with",    "Ada",     "about",    "numbers",   "draft",
        "offsite",  "agenda",   "follow",   "up",        "on",      "vendor",  "contract", "renewal",   "week",
        "Monday",   "notes",    "from",     "meeting",   "team",    "launch",  "pricing",  "customers", "legal",
        "question", "decision", "approved", "pending",   "summary", "details", "travel",   "London",    "school",
        "family",   "dinner",   "Friday",   "invoice",   "report",  "growth",  "risk",     "investor",  "update"};
    std::mt19937 random{2026};
    std::uniform_int_distribution<std::size_t> pick{0, std::size(vocabulary) - 1};
};

VaultContents snapshot(int scale) {
    Prose prose;
    VaultContents c;
    for (int i = 0; i < 5000 * scale / 12; ++i) {
        Note note;
        note.id = NoteID("note-" + std::to_string(i));
        note.title = prose.words(4);
        note.body = prose.words(80);
        note.createdAt = note.updatedAt = now - 3600.0 * i;
        c.notes.push_back(std::move(note));
    }
    for (int i = 0; i < 5000 * scale / 12; ++i) {
        MemoryRecord record{.id = MemoryRecordID("memory-" + std::to_string(i)),
                            .title = prose.words(5),
                            .payload = MemoryPayload::fact({prose.words(30), std::nullopt}),
                            .provenance = {},
                            .createdAt = now - 5400.0 * i,
                            .updatedAt = now - 5400.0 * i,
                            .lastVerifiedAt = std::nullopt,
                            .confidence = {},
                            .sensitivity = Sensitivity::internal,
                            .owningOffice = Office::chiefOfStaff(),
                            .dataClasses = {},
                            .relatedObjects = {},
                            .retention = RetentionPolicy::permanent,
                            .externalModelPolicy = ExternalModelPolicy::denied,
                            .supersedes = std::nullopt,
                            .supersededBy = std::nullopt};
        if (i % 10 == 0) record.supersededBy = MemoryRecordID("memory-" + std::to_string(i + 1));
        c.memory.push_back(std::move(record));
    }
    for (int i = 0; i < 2000 * scale / 12; ++i) {
        OrvelEvent e;
        e.id = OrvelEventID("event-" + std::to_string(i));
        e.kind = OrvelEventKind::userAction;
        e.summary = prose.words(6);
        e.occurredAt = now - 600.0 * i;
        e.actor = OrvelActor::user();
        e.audit = AuditDetails{.action = "note.update", .result = prose.words(3)};
        c.events.push_back(std::move(e));
    }
    return c;
}

// Snapshots of 12,000 and 100,000 records, made once and prepared as they
// are where a snapshot is read. (A copy starts without folded texts.)
const VaultContents& contents(int thousands) {
    static const VaultContents small = [] {
        auto c = snapshot(12);
        VaultSearch::prepare(c);
        return c;
    }();
    static const VaultContents large = [] {
        auto c = snapshot(100);
        VaultSearch::prepare(c);
        return c;
    }();
    return thousands == 12 ? small : large;
}

// Indexes of the snapshots above, made once.
const VaultSearchIndex& index(int thousands) {
    static const VaultSearchIndex small(std::make_shared<const VaultContents>(contents(12)));
    static const VaultSearchIndex large(std::make_shared<const VaultContents>(contents(100)));
    return thousands == 12 ? small : large;
}

// The 12,000-record snapshot with one 10 MB note, the newest, added.
const VaultSearchIndex& bigNoteIndex() {
    static const VaultSearchIndex made = [] {
        auto c = contents(12);
        Prose prose;
        Note big;
        big.id = NoteID("note-big");
        big.title = "Ledger of every board meeting";
        while (big.body.size() < 10'000'000) big.body += prose.words(120) + "\n\n";
        big.body += "The zebracorn was seen last.";
        big.createdAt = big.updatedAt = now;
        c.notes.push_back(std::move(big));
        return VaultSearchIndex(std::make_shared<const VaultContents>(std::move(c)));
    }();
    return made;
}

// Words of Hangul and emoji (one with a skin tone, one joined, a flag),
// single spaces between them and a line break every twelfth word.
class HangulProse {
public:
    std::string words(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += (i % 12 == 0) ? "\n" : " ";
            out += vocabulary[pick(random)];
        }
        return out;
    }

private:
    static constexpr const char* vocabulary[] = {
        "\uD68C\uC758",          "\uBD84\uAE30",     "\uBCF4\uACE0\uC11C", "\uC608\uC0B0",   "\uC774\uC0AC\uD68C",
        "\uACC4\uC57D",          "\uC77C\uC815",     "\uAC80\uD1A0",       "\uC2B9\uC778",   "\uB2E4\uC74C",
        "\uC8FC",                "\uD300",           "\uAC00\uC871",       "\uC800\uB141",   "\U0001F44D\U0001F3FD",
        "\U0001F469\u200D\U0001F4BB", "\U0001F1F0\U0001F1F7", "\U0001F389", "\uC11C\uC6B8", "\uBC1C\uD45C"};
    std::mt19937 random{2026};
    std::uniform_int_distribution<std::size_t> pick{0, std::size(vocabulary) - 1};
};

// The 12,000-record snapshot with one 10 MB note of Hangul and emoji added,
// the newest, its title holding "ledger" and its last line "zebracorn".
const VaultSearchIndex& bigHangulNoteIndex() {
    static const VaultSearchIndex made = [] {
        auto c = contents(12);
        HangulProse prose;
        Note big;
        big.id = NoteID("note-big");
        big.title = "Ledger of every board meeting";
        while (big.body.size() < 10'000'000) big.body += prose.words(120) + "\n";
        big.body += "\uB9C8\uC9C0\uB9C9 zebracorn \uBCF8";
        big.createdAt = big.updatedAt = now;
        c.notes.push_back(std::move(big));
        return VaultSearchIndex(std::make_shared<const VaultContents>(std::move(c)));
    }();
    return made;
}

// Bodies of 10 MB of the shapes above, each ending in `last`.
std::string everyCharacterAWord(const std::string& last) {
    // Hangul syllables and an emoji, a space between every two.
    static constexpr const char* characters[] = {"\uD68C", "\uC758", "\uBD84", "\uAE30", "\uBCF4",
                                                 "\uACE0", "\uC11C", "\uC608", "\uC0B0", "\U0001F389"};
    std::mt19937 random{2026};
    std::uniform_int_distribution<std::size_t> pick{0, std::size(characters) - 1};
    std::string body;
    while (body.size() < 10'000'000) {
        body += characters[pick(random)];
        body += (body.size() % 97 == 0) ? "\n" : " ";
    }
    return body + last;
}

std::string flagRun(const std::string& last) {
    std::string body;
    while (body.size() < 10'000'000) body += "\U0001F1F0\U0001F1F7\U0001F1EF\U0001F1F5";
    return body + " " + last;
}

// Prose of the vocabulary above without `leftOut`, ending in `last`.
std::string proseWithout(const std::string& leftOut, const std::string& last) {
    Prose prose;
    std::string body;
    while (body.size() < 10'000'000) {
        std::string sentence;
        for (const auto& word : text::words(prose.words(12))) {
            if (word == leftOut) continue;
            if (!sentence.empty()) sentence += ' ';
            sentence += word;
        }
        body += sentence + ".\n";
    }
    return body + last;
}

// Prose whose every sentence begins with `first` and ends with `second`,
// words no other record holds: both are all through it, never side by side
// in that order.
std::string proseAround(const std::string& first, const std::string& second) {
    Prose prose;
    std::string body;
    while (body.size() < 10'000'000) body += first + " " + prose.words(10) + " " + second + ".\n";
    return body;
}

std::string enormousCharacter(const std::string& last) {
    std::string body = "a";
    while (body.size() < 10'000'000) body += "\u0301\u0316";  // combining classes 230 and 220
    return body + " " + last;
}

// "Minutes of the board meeting", `before`, `unit` over and over to 10 MB,
// `after`, " `last`".
std::string longRun(const char* before, const char* unit, const char* after, const std::string& last) {
    std::string body = std::string("Minutes of the board meeting") + before;
    body.reserve(10'000'100);
    while (body.size() < 10'000'000) body += unit;
    return body + after + " " + last;
}

// The same with zero-width joiners.
std::string joinerRun(const char* before, const std::string& last) { return longRun(before, "\u200D", "", last); }

const std::map<std::string, std::string (*)()>& noteShapes() {
    static const std::map<std::string, std::string (*)()> shapes{
        {"every character a word", [] { return everyCharacterAWord("zebracorn"); }},
        {"one run of flag letters", [] { return flagRun("zebracorn"); }},
        {"prose, a phrase only at the end", [] { return proseWithout("pack", "board pack. the end"); }},
        {"prose, both words never side by side", [] { return proseAround("zebracorn", "quokka"); }},
        {"one enormous character", [] { return enormousCharacter("zebracorn"); }},
        {"joiners after a line break", [] { return joinerRun("\n", "zebracorn"); }},
        {"joiners after a space", [] { return joinerRun(" ", "zebracorn"); }},
        {"a pictograph under selectors, a joiner, a pictograph",
         [] { return longRun(" \U0001F44D", "\uFE0F", "\u200D\U0001F984", "zebracorn"); }},
        {"a pictograph under marks, a joiner, a pictograph",
         [] { return longRun("\n\U0001F44D", "\u0301", "\u200D\U0001F984", "zebracorn"); }},
        {"marks after a line break", [] { return longRun("\n", "\u0301", "", "zebracorn"); }},
        {"marks after a line break, the word right after them",
         [] { return longRun("\n", "\u0301", "zebracorn", "quokka"); }},
        {"marks after a word, then a line break", [] { return longRun("", "\u0301", "\n", "zebracorn"); }},
        {"marks alone between spaces", [] {
             std::string body = "alpha ";
             body.reserve(10'000'100);
             while (body.size() < 10'000'000) body += "\u0301";
             return body + " beta";
         }},
    };
    return shapes;
}

// The 12,000-record snapshot with one 10 MB note of a shape above added,
// the newest, its title "Ledger of every board meeting"; made once.
const VaultSearchIndex& shapedNoteIndex(const std::string& shape) {
    static std::map<std::string, std::unique_ptr<VaultSearchIndex>> made;
    auto& slot = made[shape];
    if (!slot) {
        auto c = contents(12);
        Note big;
        big.id = NoteID("note-big");
        big.title = "Ledger of every board meeting";
        big.body = noteShapes().at(shape)();
        big.createdAt = big.updatedAt = now;
        c.notes.push_back(std::move(big));
        slot = std::make_unique<VaultSearchIndex>(std::make_shared<const VaultContents>(std::move(c)));
    }
    return *slot;
}

// The snapshot's titles and bodies in an FTS5 table with the trigram
// tokenizer, kept in memory; a query is one phrase, ranked, the best 60.
class Fts5Texts {
public:
    explicit Fts5Texts(const VaultContents& c) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("no SQLite");
        exec("CREATE VIRTUAL TABLE texts USING fts5(title, body, tokenize = 'trigram')");
        exec("BEGIN");
        sqlite3_stmt* insert = prepare("INSERT INTO texts (title, body) VALUES (?1, ?2)");
        auto add = [&](const std::string& title, const std::string& body) {
            sqlite3_bind_text(insert, 1, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
            sqlite3_reset(insert);
        };
        for (const auto& n : c.notes) add(n.title, n.body);
        for (const auto& m : c.memory) add(m.title, m.searchableText());
        for (const auto& e : c.events) add(e.summary, VaultSearch::searchText(e));
        sqlite3_finalize(insert);
        exec("COMMIT");
        query_ = prepare("SELECT rowid FROM texts WHERE texts MATCH ?1 ORDER BY rank LIMIT 60");
    }
    ~Fts5Texts() {
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }
    Fts5Texts(const Fts5Texts&) = delete;
    Fts5Texts& operator=(const Fts5Texts&) = delete;

    std::size_t search(const std::string& words) {
        const auto phrase = "\"" + words + "\"";
        sqlite3_bind_text(query_, 1, phrase.data(), static_cast<int>(phrase.size()), SQLITE_TRANSIENT);
        std::size_t rows = 0;
        while (sqlite3_step(query_) == SQLITE_ROW) ++rows;
        sqlite3_reset(query_);
        return rows;
    }

private:
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return statement;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

Fts5Texts& fts5(int thousands) {
    static Fts5Texts small(contents(12));
    static Fts5Texts large(contents(100));
    return thousands == 12 ? small : large;
}

void fts5Search(benchmark::State& state, int thousands, std::string query) {
    auto& texts = fts5(thousands);
    std::size_t rows = 0;
    for (auto _ : state) rows = texts.search(query);
    state.counters["hits"] = static_cast<double>(rows);
}

template <class Searched>
void searchOver(benchmark::State& state, const Searched& searched, std::size_t count, const std::string& query) {
    const VaultSearch::Similarities none;
    std::size_t hits = 0;
    // One search first, as the owner's first one is measured on its own.
    benchmark::DoNotOptimize(VaultSearch::run(query, searched, none, VaultSearch::defaultMeaningFloor, false, now,
                                              VaultSearch::defaultLimit));
    for (auto _ : state) {
        auto found = VaultSearch::run(query, searched, none, VaultSearch::defaultMeaningFloor, false, now,
                                      VaultSearch::defaultLimit);
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void search(benchmark::State& state, int thousands, std::string query) {
    searchOver(state, index(thousands), contents(thousands).count(), query);
}

void searchBigNote(benchmark::State& state, std::string query) {
    searchOver(state, bigNoteIndex(), bigNoteIndex().contents().count(), query);
}

void searchBigHangulNote(benchmark::State& state, std::string query) {
    searchOver(state, bigHangulNoteIndex(), bigHangulNoteIndex().contents().count(), query);
}

void searchShapedNote(benchmark::State& state, std::string shape, std::string query) {
    const auto& made = shapedNoteIndex(shape);
    searchOver(state, made, made.contents().count(), query);
}

// The index of one 10 MB note of a shape above, alone.
void indexingShapedNote(benchmark::State& state, std::string shape) {
    VaultContents c;
    Note big;
    big.id = NoteID("note-big");
    big.title = "Ledger of every board meeting";
    big.body = noteShapes().at(shape)();
    big.createdAt = big.updatedAt = now;
    c.notes.push_back(std::move(big));
    const auto snapshot = std::make_shared<const VaultContents>(std::move(c));
    for (auto _ : state) {
        auto made = std::make_unique<VaultSearchIndex>(snapshot);
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
}

void searchSnapshot(benchmark::State& state, int thousands, std::string query) {
    searchOver(state, contents(thousands), contents(thousands).count(), query);
}

void byteScanOf(benchmark::State& state, const VaultContents& c, const std::string& query) {
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& n : c.notes) found += n.title.find(query) != std::string::npos || n.body.find(query) != std::string::npos;
        for (const auto& m : c.memory) {
            const auto& fact = m.payload.asFact()->value;
            found += m.title.find(query) != std::string::npos || fact.find(query) != std::string::npos;
        }
        for (const auto& e : c.events)
            found += e.summary.find(query) != std::string::npos || e.audit->result->find(query) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.count()));
}

void byteScanBigHangulNote(benchmark::State& state, std::string query) {
    byteScanOf(state, bigHangulNoteIndex().contents(), query);
}

void byteScanShapedNote(benchmark::State& state, std::string shape, std::string query) {
    byteScanOf(state, shapedNoteIndex(shape).contents(), query);
}

void byteScan(benchmark::State& state, int thousands, std::string query) {
    byteScanOf(state, contents(thousands), query);
}

void byteScanBigNote(benchmark::State& state, std::string query) {
    byteScanOf(state, bigNoteIndex().contents(), query);
}

// The first search over an index just made where the snapshot was read
// (off the screen's thread), its memory not yet touched by a search.
constexpr int firstSearches = 5;
void firstSearch(benchmark::State& state, int thousands) {
    const VaultSearch::Similarities none;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<VaultSearchIndex>(std::make_shared<const VaultContents>(contents(thousands)));
        state.ResumeTiming();
        auto found = VaultSearch::run("board", *fresh, none, VaultSearch::defaultMeaningFloor, false, now,
                                      VaultSearch::defaultLimit);
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

// Making the index of a snapshot just read: every record's title and body folded.
void indexing(benchmark::State& state, int thousands) {
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = std::make_shared<const VaultContents>(contents(thousands));
        state.ResumeTiming();
        auto made = std::make_unique<VaultSearchIndex>(snapshot);
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        made.reset();
        snapshot.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contents(thousands).count()));
}

void registerAll() {
    using bench::baselineName;
    for (int thousands : {12, 100}) {
        for (const char* query : {"board", "quarterly board pack", "xylophone"}) {
            const std::string name = "VaultSearch " + std::to_string(thousands) + "k/\"" + query + "\"";
            benchmark::RegisterBenchmark(name.c_str(), search, thousands, std::string(query))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(baselineName(name, "byte scan").c_str(), byteScan, thousands,
                                         std::string(query))
                ->Unit(benchmark::kMillisecond);
            const std::string bare = "VaultSearch " + std::to_string(thousands) + "k snapshot/\"" + query + "\"";
            benchmark::RegisterBenchmark(bare.c_str(), searchSnapshot, thousands, std::string(query))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(baselineName(bare, "byte scan").c_str(), byteScan, thousands,
                                         std::string(query))
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (int thousands : {12, 100}) {
        for (const char* query : {"board", "quarterly board pack", "xylophone", "board pack xylophone"}) {
            const std::string name = "VaultSearch " + std::to_string(thousands) + "k against FTS5/\"" + query + "\"";
            benchmark::RegisterBenchmark(name.c_str(), search, thousands, std::string(query))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(baselineName(name, "FTS5 trigram").c_str(), fts5Search, thousands,
                                         std::string(query))
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const char* query : {"board", "quarterly board pack", "xylophone", "ledger", "zebracorn"}) {
        const std::string name = std::string("VaultSearch 12k and a 10 MB note/\"") + query + "\"";
        benchmark::RegisterBenchmark(name.c_str(), searchBigNote, std::string(query))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, "byte scan").c_str(), byteScanBigNote, std::string(query))
            ->Unit(benchmark::kMillisecond);
    }
    // A word met all through the note, two words, a word in the title only,
    // a word on the last line only, and a word found nowhere.
    const std::pair<const char*, const char*> hangulQueries[] = {
        {"meeting", "\uD68C\uC758"},
        {"quarterly report", "\uBD84\uAE30 \uBCF4\uACE0\uC11C"},
        {"ledger", "ledger"},
        {"zebracorn", "zebracorn"},
        {"xylophone", "xylophone"}};
    for (const auto& [label, query] : hangulQueries) {
        const std::string name = std::string("VaultSearch 12k and a 10 MB Hangul note/\"") + label + "\"";
        benchmark::RegisterBenchmark(name.c_str(), searchBigHangulNote, std::string(query))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, "byte scan").c_str(), byteScanBigHangulNote,
                                     std::string(query))
            ->Unit(benchmark::kMillisecond);
    }
    // Both words of a phrase in the note, never side by side.
    benchmark::RegisterBenchmark("VaultSearch 12k and a 10 MB Hangul note/\"meeting zebracorn\"", searchBigHangulNote,
                                 std::string("\uD68C\uC758 zebracorn"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        baselineName("VaultSearch 12k and a 10 MB Hangul note/\"meeting zebracorn\"", "byte scan").c_str(),
        byteScanBigHangulNote, std::string("\uD68C\uC758 zebracorn"))
        ->Unit(benchmark::kMillisecond);
    const std::tuple<const char*, const char*, const char*> shapedQueries[] = {
        {"every character a word", "zebracorn", "zebracorn"},
        {"every character a word", "one zebracorn", "\uD68C zebracorn"},
        {"one run of flag letters", "zebracorn", "zebracorn"},
        {"prose, a phrase only at the end", "board pack", "board pack"},
        {"prose, a phrase only at the end", "the end", "the end"},
        {"prose, both words never side by side", "zebracorn quokka", "zebracorn quokka"},
        {"one enormous character", "ledger", "ledger"},
        {"one enormous character", "zebracorn", "zebracorn"},
        {"joiners after a line break", "zebracorn", "zebracorn"},
        {"joiners after a line break", "minutes", "minutes"},
        {"joiners after a line break", "meeting zebracorn", "meeting zebracorn"},
        {"joiners after a space", "zebracorn", "zebracorn"},
        {"joiners after a space", "minutes", "minutes"},
        {"joiners after a space", "meeting zebracorn", "meeting zebracorn"},
        {"a pictograph under selectors, a joiner, a pictograph", "zebracorn", "zebracorn"},
        {"a pictograph under selectors, a joiner, a pictograph", "meeting zebracorn", "meeting zebracorn"},
        {"a pictograph under marks, a joiner, a pictograph", "zebracorn", "zebracorn"},
        {"marks after a line break", "zebracorn", "zebracorn"},
        {"marks after a line break", "meeting zebracorn", "meeting zebracorn"},
        {"marks after a line break, the word right after them", "meeting zebracorn", "meeting zebracorn"},
        {"marks after a word, then a line break", "meeting zebracorn", "meeting zebracorn"},
        // A phrase pasted from lines of their own: a mark alone between its words.
        {"marks alone between spaces", "alpha, a mark alone, beta", "alpha\n\u0301\nbeta"},
    };
    for (const auto& [shape, label, query] : shapedQueries) {
        const std::string name = std::string("VaultSearch 12k and a 10 MB note, ") + shape + "/\"" + label + "\"";
        benchmark::RegisterBenchmark(name.c_str(), searchShapedNote, std::string(shape), std::string(query))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, "byte scan").c_str(), byteScanShapedNote, std::string(shape),
                                     std::string(query))
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [shape, body] : noteShapes()) {
        const std::string name = "VaultSearch a 10 MB note, " + shape + ", making the index";
        benchmark::RegisterBenchmark(name.c_str(), indexingShapedNote, shape)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (int thousands : {12, 100}) {
        const auto size = std::to_string(thousands) + "k";
        const std::string first = "VaultSearch " + size + " first search/\"board\"";
        benchmark::RegisterBenchmark(first.c_str(), firstSearch, thousands)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(firstSearches);
        benchmark::RegisterBenchmark(baselineName(first, "byte scan").c_str(), byteScan, thousands,
                                     std::string("board"))
            ->Unit(benchmark::kMillisecond);
        const std::string made = "VaultSearch " + size + " making the index";
        benchmark::RegisterBenchmark(made.c_str(), indexing, thousands)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(baselineName(made, "byte scan").c_str(), byteScan, thousands,
                                     std::string("board"))
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
