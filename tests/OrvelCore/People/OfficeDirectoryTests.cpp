/*
 * Checks the directory that holds companies beside the built-in offices: which edits it refuses,
 * which names and weights it keeps, how it lists offices, proposes ids and turns into JSON and
 * back. Refused company edits throw a CompanyProblem, which problemOf catches and returns for
 * comparison, while names and weights an office may not carry are ignored without an error. Most
 * tests start from legacySeed, which already holds kpvOperations and cobbletonWorks as companies;
 * an empty directory has neither, so the starting point decides which ids are free.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/CompanyProblem.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {
namespace {

Company company(std::string id, std::string name, bool archived = false) {
    return Company{Office(std::move(id)), std::move(name), "purpose", "role", Sensitivity::internal, std::nullopt,
                   archived};
}

// Returns the problem that fn throws. If nothing is thrown it records a failure and hands back a
// filler value, because the function must return something; ADD_FAILURE is used since FAIL needs a
// void function. Other exception types pass through to the test.
CompanyProblem problemOf(auto&& fn) {
    try {
        fn();
    } catch (const CompanyProblem& p) {
        return p;
    }
    ADD_FAILURE() << "expected a company problem";
    return CompanyProblem::idIsEmpty();
}

TEST(OfficeDirectory, AddValidatesInOrderWithExactMessages) {
    OfficeDirectory d;
    auto builtIn = problemOf([&] { d.add(company("homeOffice", "Home")); });
    EXPECT_EQ(builtIn, CompanyProblem::idIsBuiltIn(Office::homeOffice()));
    EXPECT_EQ(builtIn.message(),
              "\"homeOffice\" is one of Orvel's own offices, not a company. It cannot be created, renamed away, or "
              "taken over.");
    // The identifier is checked before the name.
    EXPECT_EQ(problemOf([&] { d.add(company("  ", "")); }), CompanyProblem::idIsEmpty());
    EXPECT_EQ(problemOf([&] { d.add(company("acme", " \n")); }), CompanyProblem::nameIsEmpty());
    EXPECT_TRUE(d.companies.empty());

    d.add(company("kpvOperations", "  KPV Operations  "));  // a company id, not a built-in office
    EXPECT_EQ(d.companies.front().name, "KPV Operations");
    // The company is archived before the second add, to show that archiving does not free its id.
    d.archive(Office::kpvOperations());
    auto used = problemOf([&] { d.add(company("kpvOperations", "Again")); });
    EXPECT_EQ(used.message(),
              "A company already uses the id \"kpvOperations\". Two companies sharing an id would share each other's "
              "records.");
    EXPECT_EQ(d.companies.size(), 1u);
}

TEST(OfficeDirectory, RenameUpdateArchiveRestoreRefuseWhatIsNotACompany) {
    auto d = OfficeDirectory::legacySeed();
    const auto before = d;
    EXPECT_EQ(problemOf([&] { d.rename(Office::homeOffice(), "Home"); }).kind(), CompanyProblem::Case::idIsBuiltIn);
    // The office is built in and the name is blank, and the name problem is the one reported:
    // rename looks at the name first, the reverse of add.
    EXPECT_EQ(problemOf([&] { d.rename(Office::homeOffice(), "  "); }).kind(), CompanyProblem::Case::nameIsEmpty);
    auto unknown = problemOf([&] { d.archive(Office("ghost")); });
    EXPECT_EQ(unknown.message(), "\"ghost\" is not a company Orvel knows about, so there is nothing here to change.");
    EXPECT_EQ(problemOf([&] { d.restore(Office::kivara()); }).kind(), CompanyProblem::Case::idIsBuiltIn);
    EXPECT_EQ(problemOf([&] { d.update(Office("ghost"), company("x", "X")); }).kind(),
              CompanyProblem::Case::notACompany);
    // None of the refused calls may leave a partial change behind.
    EXPECT_EQ(d, before);

    d.rename(Office::cobbletonWorks(), " Cobbleton ");
    EXPECT_EQ(d.name(Office::cobbletonWorks()), "Cobbleton");

    // The replacement disagrees with the stored company on its office and archived flag. Update
    // keeps the stored id and archive state, and takes the trimmed name, the significance and the
    // sensitivity.
    auto changed = company("elsewhere", " New name ", true);
    changed.significance = Significance::defining;
    changed.defaultSensitivity = Sensitivity::restricted;
    d.update(Office::kpvOperations(), changed);
    const auto* kpv = d.company(Office::kpvOperations());
    EXPECT_EQ(kpv->office, Office::kpvOperations());
    EXPECT_FALSE(kpv->isArchived);
    EXPECT_EQ(kpv->name, "New name");
    EXPECT_EQ(kpv->significance, Significance::defining);
    EXPECT_EQ(kpv->defaultSensitivity, Sensitivity::restricted);

    d.archive(Office::kpvOperations());
    d.archive(Office::kpvOperations());  // twice is fine
    EXPECT_TRUE(d.company(Office::kpvOperations())->isArchived);
    d.restore(Office::kpvOperations());
    EXPECT_FALSE(d.company(Office::kpvOperations())->isArchived);
}

TEST(OfficeDirectory, BuiltInNamesAndWeights) {
    OfficeDirectory d;
    d.renameBuiltIn(Office::homeOffice(), std::string("  Casa  "));
    EXPECT_EQ(d.name(Office::homeOffice()), "Casa");
    // A blank name clears the custom one, so the default name comes back.
    d.renameBuiltIn(Office::homeOffice(), std::string("   "));
    EXPECT_EQ(d.name(Office::homeOffice()), "Home Office");
    // The chief of staff can be neither renamed nor weighed; both calls change nothing and throw
    // nothing.
    d.renameBuiltIn(Office::chiefOfStaff(), std::string("Boss"));
    EXPECT_EQ(d.name(Office::chiefOfStaff()), "Chief of Staff");

    d.weigh(Office::chiefOfStaff(), Significance::defining);
    EXPECT_FALSE(d.significance(Office::chiefOfStaff()));
    d.weigh(Office::kivara(), Significance::defining);
    EXPECT_EQ(d.significance(Office::kivara()), Significance::defining);
    d.weigh(Office::kivara(), std::nullopt);
    EXPECT_FALSE(d.significance(Office::kivara()));

    // The initializer keeps only what the offices may carry.
    OfficeDirectory filtered({}, {{Office::kivara(), Significance::substantial}, {Office::chiefOfStaff(), Significance::defining}},
                             {{Office::homeOffice(), ""}, {Office::kivara(), " "}, {Office("acme"), "Acme"}});
    EXPECT_EQ(filtered.standings.size(), 1u);
    // The empty name and the one for acme, which is not built in, are dropped. A single space is
    // kept, so this filter does not trim as renameBuiltIn does.
    EXPECT_EQ(filtered.names, (std::map<Office, std::string>{{Office::kivara(), " "}}));

    // A company's own weight wins, even when absent.
    OfficeDirectory decoded;
    // Fields are set directly here, which bypasses the filter above and leaves a weight beside a
    // company that has none.
    decoded.companies.push_back(company("acme", "Acme"));
    decoded.standings[Office("acme")] = Significance::defining;
    EXPECT_FALSE(decoded.significance(Office("acme")));
    EXPECT_EQ(decoded.name(Office("unknown")), "unknown");
}

TEST(OfficeDirectory, ListsSortByNameAndKeepArchivedOfficesReachable) {
    auto d = OfficeDirectory::legacySeed();
    const std::vector<Office> tail{Office::homeOffice(), Office::kivara(), Office::sharedExecutiveRecords()};
    // The list is not one sort by name: the chief of staff leads, the active companies follow, and
    // the remaining offices close it.
    std::vector<Office> expected{Office::chiefOfStaff(), Office::cobbletonWorks(), Office::kpvOperations()};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(d.selectable(), expected);

    d.archive(Office::kpvOperations());
    auto selectable = d.selectable();
    EXPECT_EQ(std::count(selectable.begin(), selectable.end(), Office::kpvOperations()), 0);
    EXPECT_EQ(d.all(), expected);
    // An archived office that is passed in is appended at the end; one already listed, like
    // kivara, is not added twice.
    EXPECT_EQ(d.selectable(Office::kpvOperations()).back(), Office::kpvOperations());
    EXPECT_EQ(d.selectable(Office::kivara()), selectable);
    EXPECT_EQ(d.archivedCompanies().size(), 1u);

    // Case-sensitive standard order; equal names keep their stored order.
    OfficeDirectory e({company("b", "beta"), company("a2", "Alpha"), company("z", "Zed"), company("a1", "Alpha")}, {},
                      {});
    std::vector<std::string> ids;
    for (const auto& c : e.activeCompanies()) ids.push_back(c.office.rawValue);
    EXPECT_EQ(ids, (std::vector<std::string>{"a2", "a1", "z", "b"}));
}

TEST(OfficeDirectory, ProposedIDs) {
    auto d = OfficeDirectory::legacySeed();
    struct Case {
        std::string name;
        std::string expected;
    };
    // Words are split at spaces, hyphens and punctuation and joined in camel case, with accents
    // kept; without any word the base is "company". A number from 2 up is added when the id is
    // taken, by a company or by a built-in office such as homeOffice.
    for (const auto& c : std::vector<Case>{{"", "company"},
                                           {"&& -- !!", "company"},
                                           {"KPV Operations", "kpvOperations2"},
                                           {"  north-west  TRADING co.", "northWestTradingCo"},
                                           {"Home Office", "homeOffice2"},
                                           {"Kivara", "kivara2"},
                                           {"Élan 2027", "élan2027"},
                                           {"café ÉCLAIR", "caféÉclair"}})
        EXPECT_EQ(d.proposedID(c.name), c.expected) << c.name;

    d.add(company("company", "Company"));
    d.add(company("company2", "Company 2"));
    EXPECT_EQ(d.proposedID("!!"), "company3");
    // With no company holding it, kpvOperations is free, so it is not reserved the way built-in
    // ids are.
    EXPECT_EQ(OfficeDirectory().proposedID("KPV Operations"), "kpvOperations");
}

TEST(OfficeDirectory, JsonWritesMapsAsAlternatingArrays) {
    auto d = OfficeDirectory::legacySeed();
    d.weigh(Office::kivara(), Significance::defining);
    d.renameBuiltIn(Office::homeOffice(), std::string("Casa"));
    d.companies[0].significance = Significance::substantial;
    auto json = encode(d);
    EXPECT_EQ(json["standings"], Json::parse(R"(["kivara", "defining"])"));
    EXPECT_EQ(json["names"], Json::parse(R"(["homeOffice", "Casa"])"));
    EXPECT_FALSE(json["companies"][1].contains("significance"));
    EXPECT_EQ(json["companies"][0]["defaultSensitivity"], "confidential");
    EXPECT_EQ(decode<OfficeDirectory>(json), d);

    // Decoding keeps what it reads (no filtering); a repeated office takes the later value.
    auto raw = decodeJson<OfficeDirectory>(
        R"({"companies": [], "standings": ["chiefOfStaff", "defining", "chiefOfStaff", "backBurner"], "names": []})");
    EXPECT_EQ(raw.standings.at(Office::chiefOfStaff()), Significance::backBurner);

    // In order: an array with a key but no value, a missing names field, a company lacking
    // defaultSensitivity, and a weight whose capital letter matches no stored value.
    for (const char* bad : {
             R"({"companies": [], "standings": [], "names": ["kivara", "K", "homeOffice"]})",
             R"({"companies": [], "standings": []})",
             R"({"companies": [{"office": "a", "name": "A", "purpose": "", "role": ""}], "standings": [], "names": []})",
             R"({"companies": [], "standings": ["kivara", "Defining"], "names": []})",
         })
        EXPECT_THROW(decodeJson<OfficeDirectory>(bad), DecodeError) << bad;
}

TEST(OfficeDirectory, StoredCompaniesSharingAnIDAreRefused) {
    auto json = encode(OfficeDirectory::legacySeed());
    // The first seeded company is repeated whole, so even identical copies are refused, and the
    // error has to name the shared id.
    json["companies"].push_back(json["companies"][0]);
    try {
        decode<OfficeDirectory>(json);
        FAIL() << "expected a decode error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.kind(), DecodeErrorKind::dataCorrupted);
        EXPECT_NE(e.description().find("\"kpvOperations\""), std::string::npos);
    }
}

}  // namespace
}  // namespace orvel
