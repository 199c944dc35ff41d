/*
 * Exercises the SQLite layer against real database files: transactions and their rollback, bound
 * values, nested queries, opening, and the decoding of stored rows into records. Every fixture
 * test starts with a new database holding one small table, and the decoding tests add a table of
 * JSON bodies beside it. Those tests watch the decoder through a global hook that runs once per
 * decoded row, to count decodings or to start other threads in the middle of one. The hook
 * captures locals of the test by reference, so it has to be cleared before they go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "OrvelHost/Vault/SqliteDatabase.h"
#include "OrvelHost/Vault/StoredRecord.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

// A record whose decoding runs a check, to see what holds the database then.
struct Probe {
    std::string name;
};
// Runs on whichever thread is decoding, so a hook used with several readers must count with an
// atomic. Empty means that decoding does nothing extra.
std::function<void()> whileDecoding;

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed before it and opened again after it.
template <>
struct Codec<Probe> {
    // A probe is a bare JSON string, which is why the bodies inserted below carry their own double
    // quotes: '"a"' decodes to the name a.
    static Json encode(const Probe& p) { return p.name; }
    static Probe decode(const Decoder& d) {
        // The hook comes before the value is checked, so a row that then fails to decode has been
        // counted as well.
        if (whileDecoding) whileDecoding();
        return {d.string()};
    }
};

namespace {

using testing::TemporaryDirectory;

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = SqliteDatabase::open(temp / "test.db", SqliteDatabase::Mode::create);
        db->transaction([](SqliteConnection& c) { c.execute("CREATE TABLE t (name TEXT NOT NULL)"); });
    }
    // count(*) yields one row even for an empty table, so there is a value to dereference.
    std::int64_t count() {
        return db->read([](SqliteConnection& c) { return *c.integerValue("SELECT count(*) FROM t"); });
    }

    // Declared before db so that it is destroyed after it: the database closes while its directory
    // still exists.
    TemporaryDirectory temp;
    std::unique_ptr<SqliteDatabase> db;
};

TEST_F(SqliteDatabaseTest, ATransactionThatThrowsLeavesNothingBehind) {
    EXPECT_THROW(db->transaction([](SqliteConnection& c) {
        c.execute("INSERT INTO t (name) VALUES (?)", {"a"});
        // Thrown after the insert has succeeded, so the zero below shows a rollback and not an
        // insert that failed.
        throw OrvelError("stop");
    }),
                 OrvelError);
    EXPECT_EQ(count(), 0);

    // A nested transaction that fails undoes only its own part.
    db->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO t (name) VALUES (?)", {"outer"});
        // The exception is caught here, inside the outer transaction's function, which therefore
        // returns normally and commits.
        EXPECT_THROW(db->transaction([](SqliteConnection& inner) {
            inner.execute("INSERT INTO t (name) VALUES (?)", {"inner"});
            // Fails because the table does not exist. The insert before it worked, so there is a
            // row for the nested rollback to undo.
            inner.execute("INSERT INTO missing (name) VALUES (?)", {"x"});
        }),
                     SqliteError);
    });
    // One row is the outer one alone: 2 would mean the inner insert survived, 0 that its failure
    // took the outer one with it.
    EXPECT_EQ(count(), 1);
}

TEST_F(SqliteDatabaseTest, BoundTextIsStoredVerbatimNeverRunAsSql) {
    // Spliced into the statement, the quote and parenthesis would end the literal and the rest
    // would run as a second statement.
    const std::string hostile = "x'); DROP TABLE t; --";
    db->transaction([&](SqliteConnection& c) { c.execute("INSERT INTO t (name) VALUES (?)", {hostile}); });
    auto stored = db->read([](SqliteConnection& c) { return c.textValue("SELECT name FROM t"); });
    EXPECT_EQ(stored, hostile);
}

// The inner query has the same text as the outer one, which is still partway through its rows. If
// both used one prepared statement, stepping the inner would move the outer. Two outer rows times
// two inner rows give 4 pairs.
TEST_F(SqliteDatabaseTest, TheSameQueryCanRunInsideItself) {
    db->transaction([](SqliteConnection& c) {
        for (auto name : {"a", "b"}) c.execute("INSERT INTO t (name) VALUES (?)", {name});
    });
    int pairs = 0;
    db->read([&](SqliteConnection& c) {
        auto outer = c.query("SELECT name FROM t");
        while (outer.step()) {
            auto inner = c.query("SELECT name FROM t");
            while (inner.step()) ++pairs;
        }
    });
    EXPECT_EQ(pairs, 4);
}

// Eight threads share one database object and each makes 25 separate transactions, so 8 * 25 = 200
// rows must be there; a write lost to contention would lower the count.
TEST_F(SqliteDatabaseTest, ConcurrentWritersAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 25; ++i)
                db->transaction([](SqliteConnection& c) { c.execute("INSERT INTO t (name) VALUES (?)", {"n"}); });
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(count(), 200);
}

// Decoding a big table costs far more than reading it: another thread
// reads and writes meanwhile. Inside a transaction the rows read are the
// ones it wrote, and a row that does not decode is named.
TEST_F(SqliteDatabaseTest, RowsAreDecodedWithoutHoldingTheDatabase) {
    db->transaction([](SqliteConnection& c) {
        c.execute("CREATE TABLE records (seq INTEGER PRIMARY KEY, id TEXT NOT NULL, body TEXT NOT NULL)");
        c.execute("INSERT INTO records (id, body) VALUES ('one', '\"a\"'), ('two', '\"b\"')");
    });
    auto all = [](SqliteConnection& c) { return c.query("SELECT id, body FROM records ORDER BY seq"); };
    std::vector<std::future<void>> others;
    int answered = 0;
    // For each decoded row another thread writes to t, and decoding pauses for it. If the database
    // were held meanwhile, the write could not finish and answered would stay behind. The
    // five-second limit lets such a run end in a failed check instead of a deadlock.
    whileDecoding = [&] {
        // Kept in a vector outside the hook because the destructor of a future from std::async
        // blocks until its task ends, which would defeat the time limit.
        others.push_back(std::async(std::launch::async, [this] {
            db->transaction([](SqliteConnection& c) { c.execute("INSERT INTO t (name) VALUES (?)", {"w"}); });
        }));
        if (others.back().wait_for(std::chrono::seconds(5)) == std::future_status::ready) ++answered;
    };
    auto read = readDecoded<Probe>(*db, "records", all);
    // get also rethrows here whatever a writer threw.
    for (auto& other : others) other.get();
    // Cleared before the reads below, which would otherwise start further writers, some of them in
    // the middle of this thread's transaction.
    whileDecoding = nullptr;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "b");
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(count(), 2);

    EXPECT_THROW(db->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO records (id, body) VALUES ('three', '\"c\"')");
        EXPECT_EQ(readDecoded<Probe>(*db, "records", all).size(), 3u);
        // 7 is valid JSON but not a string, so the row is stored without trouble and fails when
        // Probe's decoder asks for text.
        c.execute("INSERT INTO records (id, body) VALUES ('four', '7')");
        try {
            readDecoded<Probe>(*db, "records", all);
            ADD_FAILURE() << "a row that is not a probe decoded";
        } catch (const DecodeError& e) {
            EXPECT_NE(e.description().find("\"four\" in the table records"), std::string::npos) << e.description();
        }
        // Rolls back both rows, three and four, so the read after the transaction finds two again
        // and decodes them all.
        throw OrvelError("undo");
    }),
                 OrvelError);
    EXPECT_EQ(readDecoded<Probe>(*db, "records", all).size(), 2u);
}

// A list every screen reads whole is decoded once while no row changed, and
// follows every change: a write here, a commit by another connection, and a
// transaction's own rows, which are not kept once it is rolled back.
TEST_F(SqliteDatabaseTest, SharedRowsAreDecodedOnceAndFollowEveryChange) {
    db->transaction([](SqliteConnection& c) {
        c.execute("CREATE TABLE records (seq INTEGER PRIMARY KEY, id TEXT NOT NULL, body TEXT NOT NULL)");
        c.execute("INSERT INTO records (id, body) VALUES ('one', '\"a\"'), ('two', '\"b\"')");
    });
    auto all = [](SqliteConnection& c) { return c.query("SELECT id, body FROM records ORDER BY seq"); };
    // Returns a function to be passed to a transaction, or called directly on the connection of
    // one already open.
    auto insert = [](const char* id, const char* name) {
        return [=](SqliteConnection& c) {
            c.execute("INSERT INTO records (id, body) VALUES (?, ?)", {id, "\"" + std::string(name) + "\""});
        };
    };
    int decoded = 0;
    whileDecoding = [&] { ++decoded; };
    SharedRows<Probe> shared("records");
    auto names = [&] {
        std::string out;
        const auto list = shared.read(*db, all);
        for (const auto& p : *list) out += p.name;
        return out;
    };

    const auto first = shared.read(*db, all);
    // Equality here means the same list object, not equal contents, so this shows that the second
    // read was given the kept rows.
    EXPECT_TRUE(shared.read(*db, all) == first);
    EXPECT_EQ(decoded, 2);

    db->transaction(insert("three", "c"));
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(names(), "abc");
    // 2 from the first read plus 3 for the whole list after the insert; the second call to names
    // adds nothing.
    EXPECT_EQ(decoded, 5);

    // A second connection to the same file. Its commit does not pass through db, so the kept rows
    // must notice changes made elsewhere.
    auto other = SqliteDatabase::open(temp / "test.db", SqliteDatabase::Mode::openExisting);
    other->transaction(insert("four", "d"));
    EXPECT_EQ(names(), "abcd");

    EXPECT_THROW(db->transaction([&](SqliteConnection& c) {
        EXPECT_EQ(names(), "abcd");  // nothing written yet: what is kept
        insert("five", "e")(c);
        EXPECT_EQ(names(), "abcde");
        throw OrvelError("the write failed");
    }),
                 OrvelError);
    // The list with the uncommitted e was read through the same shared object; had it been kept,
    // this would give abcde.
    EXPECT_EQ(names(), "abcd");
    whileDecoding = nullptr;
}

// Readers on several threads while rows are written one by one: each reads
// a whole list as it stood at some commit, never an older one than it read
// before, and the last read has every row.
TEST_F(SqliteDatabaseTest, SharedRowsUnderConcurrentWrites) {
    db->transaction([](SqliteConnection& c) {
        c.execute("CREATE TABLE records (seq INTEGER PRIMARY KEY, id TEXT NOT NULL, body TEXT NOT NULL)");
    });
    auto all = [](SqliteConnection& c) { return c.query("SELECT id, body FROM records ORDER BY seq"); };
    SharedRows<Probe> shared("records");
    constexpr int rows = 60;
    std::atomic<bool> writing = true;
    // Readers count mismatches here and the test's thread checks the total once they have been
    // joined.
    std::atomic<int> faults = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            std::size_t seen = 0;
            while (writing) {
                const auto list = shared.read(*db, all);
                if (list->size() < seen) ++faults;
                // Row i holds the text of i, so a list of three must read 0, 1, 2. A gap, a wrong
                // order or a half-read list shows up as a fault.
                for (std::size_t i = 0; i < list->size(); ++i)
                    if ((*list)[i].name != std::to_string(i)) ++faults;
                seen = list->size();
            }
        });
    for (int i = 0; i < rows; ++i)
        db->transaction([&](SqliteConnection& c) {
            c.execute("INSERT INTO records (id, body) VALUES (?, ?)",
                      {"r" + std::to_string(i), "\"" + std::to_string(i) + "\""});
        });
    writing = false;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(shared.read(*db, all)->size(), static_cast<std::size_t>(rows));

    // A reader that comes while the same rows are being decoded waits for
    // that decoding rather than doing it again.
    db->transaction([](SqliteConnection& c) { c.execute("INSERT INTO records (id, body) VALUES ('last', '\"x\"')"); });
    std::atomic<int> decoded = 0;
    SharedRows<Probe>::Rows second;
    std::thread later;
    // The first decoded row starts a second reader, and the pause gives it time to arrive while
    // the list is still being decoded. Later rows, on whichever thread, return at once.
    whileDecoding = [&] {
        if (++decoded != 1) return;
        later = std::thread([&] { second = shared.read(*db, all); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    const auto first = shared.read(*db, all);
    later.join();
    whileDecoding = nullptr;
    // The 60 rows and the last one, decoded once: 61. A second decoding by the later reader would
    // make it 122.
    EXPECT_EQ(decoded, rows + 1);
    EXPECT_TRUE(second == first);  // the same decoding
}

// Rows let go are read and decoded again by the next reader, the same rows;
// a reader holding them keeps them, also while others let go and read again
// on other threads.
TEST_F(SqliteDatabaseTest, SharedRowsLetGoAreDecodedAgainAndStayWithTheirHolders) {
    db->transaction([](SqliteConnection& c) {
        c.execute("CREATE TABLE records (seq INTEGER PRIMARY KEY, id TEXT NOT NULL, body TEXT NOT NULL)");
        c.execute("INSERT INTO records (id, body) VALUES ('one', '\"a\"'), ('two', '\"b\"')");
    });
    auto all = [](SqliteConnection& c) { return c.query("SELECT id, body FROM records ORDER BY seq"); };
    std::atomic<int> decoded = 0;
    whileDecoding = [&] { ++decoded; };
    SharedRows<Probe> shared("records");
    const auto held = shared.read(*db, all);
    shared.release();
    shared.release();  // nothing kept: nothing to do
    const auto again = shared.read(*db, all);
    EXPECT_EQ(decoded, 4) << "decoded again once let go";
    // held is still alive, so its list cannot have been freed and its address reused; different
    // pointers do mean a new decoding.
    EXPECT_FALSE(again == held);
    ASSERT_EQ(held->size(), 2u);
    EXPECT_EQ((*held)[0].name + (*held)[1].name, "ab");
    EXPECT_EQ((*again)[0].name + (*again)[1].name, "ab");
    EXPECT_TRUE(shared.read(*db, all) == again) << "and kept once more";
    EXPECT_EQ(decoded, 4);
    whileDecoding = nullptr;

    std::atomic<bool> reading = true;
    std::atomic<int> faults = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (reading) {
                const auto list = shared.read(*db, all);
                std::this_thread::yield();
                if (list->size() != 2 || (*list)[0].name != "a" || (*list)[1].name != "b") ++faults;
            }
        });
    // Each release may fall between a reader's obtaining its list and checking it, so the contents
    // must stay valid through the reader's own pointer.
    for (int i = 0; i < 500; ++i) {
        shared.release();
        std::this_thread::yield();
    }
    reading = false;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(faults, 0);
}

TEST_F(SqliteDatabaseTest, OpeningFailsOnMissingFilesAndOnFilesThatAreNotDatabases) {
    EXPECT_THROW(SqliteDatabase::open(temp / "absent.db", SqliteDatabase::Mode::openExisting), SqliteError);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is opened. They lack SQLite's file header. SQLite looks at the content on first
    // access, so open must touch the database for the error to come from it.
    std::ofstream(temp / "garbage.db") << std::string(4096, 'g');
    EXPECT_THROW(SqliteDatabase::open(temp / "garbage.db", SqliteDatabase::Mode::openExisting), SqliteError);
}

}  // namespace
}  // namespace orvel
