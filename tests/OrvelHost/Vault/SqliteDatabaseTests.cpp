#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "OrvelHost/Vault/SqliteDatabase.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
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

TEST_F(SqliteDatabaseTest, OpeningFailsOnMissingFilesAndOnFilesThatAreNotDatabases) {
    EXPECT_THROW(SqliteDatabase::open(temp / "absent.db", SqliteDatabase::Mode::openExisting), SqliteError);
    std::ofstream(temp / "garbage.db") << std::string(4096, 'g');
    EXPECT_THROW(SqliteDatabase::open(temp / "garbage.db", SqliteDatabase::Mode::openExisting), SqliteError);
}

}  // namespace
}  // namespace orvel
