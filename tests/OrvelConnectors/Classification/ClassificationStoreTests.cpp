/*
 * Runs one suite of checks against two stores, one for calendars and one for OmniFocus folders,
 * which keep classifications by name in a settings store. A small struct for each store supplies
 * its types, its JSON name key and its lookup, and the typed fixture builds the store over
 * in-memory settings and collects the failures it reports. The tests then go through the store's
 * own methods and look at the settings beneath to see what was written, how often, and what became
 * of unreadable data. Two plain tests at the end cover items without a folder and the equality and
 * hash of records.
 */
#include <gtest/gtest.h>

#include <thread>

#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"
#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

using testing::InMemorySettingsStore;

// What the shared suite needs to know of each store.
struct CalendarStore {
    using Store = CalendarClassificationStore;
    using Record = CalendarClassification;
    static constexpr const char* nameKey = "calendarName";
    // Returns a reference into the record, so the record must outlive its use.
    static const std::string& name(const Record& r) { return r.calendarName; }
    static Record lookup(const Store& s, const std::string& name) { return s.classification(name); }
};

struct FolderStore {
    using Store = OmniFocusFolderStore;
    using Record = OmniFocusFolderClassification;
    static constexpr const char* nameKey = "folderName";
    static const std::string& name(const Record& r) { return r.folderName; }
    // The folder store also accepts nullopt, for an item in no folder. This lookup passes a real
    // name each time, so that case has a test of its own below.
    static Record lookup(const Store& s, const std::string& name) { return s.classification(name); }
};

template <class T>
class ClassificationStoreTest : public ::testing::Test {
protected:
    using Store = typename T::Store;
    using Record = typename T::Record;

    // The order of these three members matters: the store is built from settings and its callback
    // appends to reported, so both must exist before it and outlast it.
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::vector<OrvelFailure> reported;
    Store store{settings, [this](const OrvelFailure& f) { reported.push_back(f); }};

    // Differs from the unclassified default in office, in the flag and, unless restricted is
    // passed, in sensitivity, so a lookup that fell back to the default cannot pass for a stored
    // choice.
    static Record classified(const std::string& name, Sensitivity sensitivity = Sensitivity::internal) {
        return Record{name, Office::kivara(), sensitivity, false};
    }
    // Keeps the order in which all() returns the records, since the tests check that order too.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& r : store.all()) out.push_back(T::name(r));
        return out;
    }
    // Call it only after something was written, because the stored value is dereferenced without a
    // check.
    Json stored() const { return parseJson(*settings->data(Store::settingsKey)); }
};

using Stores = ::testing::Types<CalendarStore, FolderStore>;
TYPED_TEST_SUITE(ClassificationStoreTest, Stores);

// The fixture is a template, so its members are reached through this-> here and below; a bare name
// would not be looked up in the dependent base class. The write count of 0 shows that a lookup
// does not register the name it was asked for.
TYPED_TEST(ClassificationStoreTest, AnEmptyStoreReadsEveryNameAsTheUnclassifiedDefault) {
    const auto work = TypeParam::lookup(this->store, "Work");
    EXPECT_EQ(work, (typename TypeParam::Record{"Work", Office::chiefOfStaff(), Sensitivity::restricted, true}));
    EXPECT_TRUE(this->store.all().empty());
    EXPECT_EQ(this->settings->writeCount(), 0);
}

TYPED_TEST(ClassificationStoreTest, RegisteringAddsEachNewNameOnceAndWritesOnlyWhenSomethingIsNew) {
    this->store.registerIfUnknown({"B", "A", "B"});
    EXPECT_EQ(this->names(), (std::vector<std::string>{"A", "B"}));
    for (const auto& r : this->store.all()) EXPECT_TRUE(r.isDefault);
    EXPECT_EQ(this->settings->writeCount(), 1);

    this->store.set(this->classified("A"));
    // The count is taken after set, so the check below does not depend on how many writes set
    // itself makes.
    const int writes = this->settings->writeCount();
    this->store.registerIfUnknown({"A", "B"});
    this->store.registerIfUnknown({});
    EXPECT_EQ(this->settings->writeCount(), writes);

    this->store.registerIfUnknown({"A", "C"});
    EXPECT_EQ(TypeParam::lookup(this->store, "A"), this->classified("A"));  // the owner's choice stands
    EXPECT_TRUE(TypeParam::lookup(this->store, "C").isDefault);
    EXPECT_EQ(this->names(), (std::vector<std::string>{"A", "B", "C"}));
}

TYPED_TEST(ClassificationStoreTest, SetStoresTheOwnersChoiceAsNoLongerTheDefault) {
    auto choice = this->classified("Work", Sensitivity::confidential);
    // The flag goes in as true and must come out as false: set decides it, whatever the caller
    // passes.
    choice.isDefault = true;
    this->store.set(choice);
    choice.isDefault = false;
    EXPECT_EQ(TypeParam::lookup(this->store, "Work"), choice);

    // The stored form: one member per name holding the four keys.
    const auto json = this->stored();
    ASSERT_TRUE(json.contains("Work"));
    EXPECT_EQ(json["Work"][TypeParam::nameKey], "Work");
    EXPECT_EQ(json["Work"]["office"], "kivara");
    EXPECT_EQ(json["Work"]["sensitivity"], "confidential");
    EXPECT_EQ(json["Work"]["isDefault"], false);
}

TYPED_TEST(ClassificationStoreTest, AllSortsByPlainStringOrderNotTheLocales) {
    // The last name begins with a plain E and a combining accent. By raw bytes it would come
    // first, as E is below Z; composed, its É is above every ASCII letter, and q before t then
    // puts it last. The name itself comes back in the form it was given.
    this->store.registerIfUnknown({"\xC3\x89quipe", "alpha", "Zeta", "E\xCC\x81t\xC3\xA9"});
    // Capitals before small letters; a decomposed É sorts with the composed one.
    EXPECT_EQ(this->names(),
              (std::vector<std::string>{"Zeta", "alpha", "\xC3\x89quipe", "E\xCC\x81t\xC3\xA9"}));
    EXPECT_EQ(TypeParam::lookup(this->store, "zeta").isDefault, true);  // names differ by case
}

TYPED_TEST(ClassificationStoreTest, UndecodableDataReadsAsEmptyAndIsSetAsideNotOverwritten) {
    const std::string key = TypeParam::Store::settingsKey;
    // In order: no JSON at all, a record without isDefault, an unknown sensitivity, and an array
    // where an object is expected. One bad record makes the whole value unreadable.
    const std::vector<std::string> unreadable{
        "not json",
        R"({"Work": {")" + std::string(TypeParam::nameKey) + R"(": "Work", "office": "kivara", "sensitivity": "general"}})",
        R"({"Work": {")" + std::string(TypeParam::nameKey) + R"(": "Work", "office": "kivara", "sensitivity": "secret", "isDefault": false}})",
        R"(["Work"])",
    };
    for (const auto& bytes : unreadable) {
        SCOPED_TRACE(bytes);
        auto settings = std::make_shared<InMemorySettingsStore>();
        std::vector<OrvelFailure> reported;
        typename TypeParam::Store store(settings, [&](const OrvelFailure& f) { reported.push_back(f); },
                                        std::make_shared<testing::FixedClock>(testing::at("2026-12-16T09:30:00Z")));
        // Set after the store was built, so the store has to look at the settings when it is used
        // and not only at construction.
        settings->setData(key, bytes);

        EXPECT_TRUE(store.all().empty());
        EXPECT_TRUE(TypeParam::lookup(store, "Work").isDefault);
        store.registerIfUnknown({"Work"});  // the write moves the old value aside
        EXPECT_EQ(settings->data(key + ".unreadable"), bytes);
        // Two reads and a write met the same bad value, yet it is reported once.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].kind, FailureKind::localService);
        EXPECT_EQ(reported[0].severity, FailureSeverity::degraded);
        EXPECT_EQ(reported[0].occurredAt, testing::at("2026-12-16T09:30:00Z"));
        EXPECT_EQ(reported[0].attemptCount, 1);
        EXPECT_EQ(store.all().size(), 1u);
    }
}

TYPED_TEST(ClassificationStoreTest, AnEarlierSetAsideValueIsKept) {
    const std::string key = TypeParam::Store::settingsKey;
    this->settings->setData(key, "first");
    this->store.registerIfUnknown({"A"});
    // The first write left readable data under the key, so this is a new bad value: it gets a
    // report of its own and the next free suffix instead of replacing the first.
    this->settings->setData(key, "second");
    this->store.registerIfUnknown({"B"});
    EXPECT_EQ(this->settings->data(key + ".unreadable"), "first");
    EXPECT_EQ(this->settings->data(key + ".unreadable.2"), "second");
    EXPECT_EQ(this->reported.size(), 2u);
}

TYPED_TEST(ClassificationStoreTest, ConcurrentWritersLoseNoClassification) {
    // Two stores over the same settings, as the settings screen and a source
    // hold them, each writing its own names.
    typename TypeParam::Store other(this->settings);
    constexpr int perWriter = 30;
    std::thread owner([&] {
        for (int i = 0; i < perWriter; ++i) this->store.set(this->classified("owner" + std::to_string(i)));
    });
    std::thread source([&] {
        for (int i = 0; i < perWriter; ++i) other.registerIfUnknown({"seen" + std::to_string(i)});
    });
    owner.join();
    source.join();
    const auto all = this->store.all();
    EXPECT_EQ(all.size(), 2u * perWriter);
    // The names of the two writers do not overlap, so 60 records must remain, 30 set by the owner
    // and 30 merely seen.
    for (const auto& r : all) EXPECT_EQ(r.isDefault, TypeParam::name(r).starts_with("seen"));
}

TEST(OmniFocusFolderStoreTest, AnItemOutsideAnyFolderIsAlwaysTheNoFolderDefault) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    OmniFocusFolderStore store(settings);
    // A choice stored under the very name the default carries, to show that nullopt does not look
    // it up.
    store.set({"No folder", Office::kivara(), Sensitivity::general, false});

    EXPECT_EQ(store.classification(std::nullopt),
              (OmniFocusFolderClassification{"No folder", Office::chiefOfStaff(), Sensitivity::restricted, true}));
    // A real folder of that name is looked up like any other.
    EXPECT_EQ(store.classification("No folder"),
              (OmniFocusFolderClassification{"No folder", Office::kivara(), Sensitivity::general, false}));
}

TEST(ClassificationRecordTest, EqualRecordsHashAlikeAndEveryFieldCounts) {
    const CalendarClassification base{"Work", Office::kivara(), Sensitivity::internal, false};
    std::hash<CalendarClassification> hash;
    EXPECT_EQ(hash(base), hash(CalendarClassification(base)));
    // Each variant changes exactly one field of base, so a field left out of the comparison or the
    // hash would show.
    for (auto changed : {CalendarClassification{"Home", base.office, base.sensitivity, false},
                         CalendarClassification{"Work", Office::homeOffice(), base.sensitivity, false},
                         CalendarClassification{"Work", base.office, Sensitivity::general, false},
                         CalendarClassification{"Work", base.office, base.sensitivity, true}}) {
        EXPECT_NE(changed, base);
        // Unequal records may share a hash in general; the test asks only that these four do not.
        EXPECT_NE(hash(changed), hash(base));
    }
}

}  // namespace
}  // namespace orvel
