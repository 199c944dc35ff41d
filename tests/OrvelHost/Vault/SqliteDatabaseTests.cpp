#include <gtest/gtest.h>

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
std::function<void()> whileDecoding;

}  // namespace

template <>
struct Codec<Probe> {
    static Json encode(const Probe& p) { return p.name; }
    static Probe decode(const Decoder& d) {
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
    std::int64_t count() {
        return db->read([](SqliteConnection& c) { return *c.integerValue("SELECT count(*) FROM t"); });
    }

    TemporaryDirectory temp;
    std::unique_ptr<SqliteDatabase> db;
};

TEST_F(SqliteDatabaseTest, ATransactionThatThrowsLeavesNothingBehind) {
    EXPECT_THROW(db->transaction([](SqliteConnection& c) {
        c.execute("INSERT INTO t (name) VALUES (?)", {"a"});
        throw OrvelError("stop");
    }),
                 OrvelError);
    EXPECT_EQ(count(), 0);

    // A nested transaction that fails undoes only its own part.
    db->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO t (name) VALUES (?)", {"outer"});
        EXPECT_THROW(db->transaction([](SqliteConnection& inner) {
            inner.execute("INSERT INTO t (name) VALUES (?)", {"inner"});
            inner.execute("INSERT INTO missing (name) VALUES (?)", {"x"});
        }),
                     SqliteError);
    });
    EXPECT_EQ(count(), 1);
}

TEST_F(SqliteDatabaseTest, BoundTextIsStoredVerbatimNeverRunAsSql) {
    const std::string hostile = "x'); DROP TABLE t; --";
    db->transaction([&](SqliteConnection& c) { c.execute("INSERT INTO t (name) VALUES (?)", {hostile}); });
    auto stored = db->read([](SqliteConnection& c) { return c.textValue("SELECT name FROM t"); });
    EXPECT_EQ(stored, hostile);
}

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
    whileDecoding = [&] {
        others.push_back(std::async(std::launch::async, [this] {
            db->transaction([](SqliteConnection& c) { c.execute("INSERT INTO t (name) VALUES (?)", {"w"}); });
        }));
        if (others.back().wait_for(std::chrono::seconds(5)) == std::future_status::ready) ++answered;
    };
    auto read = readDecoded<Probe>(*db, "records", all);
    for (auto& other : others) other.get();
    whileDecoding = nullptr;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "b");
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(count(), 2);

    EXPECT_THROW(db->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO records (id, body) VALUES ('three', '\"c\"')");
        EXPECT_EQ(readDecoded<Probe>(*db, "records", all).size(), 3u);
        c.execute("INSERT INTO records (id, body) VALUES ('four', '7')");
        try {
            readDecoded<Probe>(*db, "records", all);
            ADD_FAILURE() << "a row that is not a probe decoded";
        } catch (const DecodeError& e) {
            EXPECT_NE(e.description().find("\"four\" in the table records"), std::string::npos) << e.description();
        }
        throw OrvelError("undo");
    }),
                 OrvelError);
    EXPECT_EQ(readDecoded<Probe>(*db, "records", all).size(), 2u);
}

TEST_F(SqliteDatabaseTest, OpeningFailsOnMissingFilesAndOnFilesThatAreNotDatabases) {
    EXPECT_THROW(SqliteDatabase::open(temp / "absent.db", SqliteDatabase::Mode::openExisting), SqliteError);
    std::ofstream(temp / "garbage.db") << std::string(4096, 'g');
    EXPECT_THROW(SqliteDatabase::open(temp / "garbage.db", SqliteDatabase::Mode::openExisting), SqliteError);
}

}  // namespace
}  // namespace orvel
