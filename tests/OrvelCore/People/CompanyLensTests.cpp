/*
 * Checks how a CompanyLens, entered for one company, sorts items into shown and held back, and how
 * the outcome is worded. The fixture holds a directory of four companies, one of them archived,
 * and a lens on charlie. Its apply() hands the lens two callbacks, one for an item's offices and
 * one for its critical flag, and the tests compare the resulting lists, holdings and sentences.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/CompanyLens.h"

namespace orvel {
namespace {

const Instant kEntered = Instant::fromSeconds(1'800'000'000);

Company company(std::string id, std::string name, bool archived = false) {
    // The padded role reads "Founder" on a lens only if make() trims it.
    return Company{Office(std::move(id)), std::move(name), "", " Founder ", Sensitivity::internal, std::nullopt,
                   archived};
}

struct Item {
    std::string label;
    std::vector<Office> offices;
    bool critical = false;
    friend bool operator==(const Item&, const Item&) = default;
};

class CompanyLensTest : public ::testing::Test {
protected:
    OfficeDirectory directory{{company("alpha", "Alpha"), company("bravo", "Bravo"), company("charlie", "Charlie"),
                               company("delta", "Delta", true)},
                              {},
                              {}};
    // make() returns an empty optional when it refuses a company, so the dereference relies on
    // charlie being accepted.
    CompanyLens lens = *CompanyLens::make(company("charlie", " Charlie "), kEntered);

    Lensed<Item> apply(const std::vector<Item>& items) const {
        return lens.apply(
            items, directory, [](const Item& i) { return i.offices; }, [](const Item& i) { return i.critical; });
    }
};

TEST_F(CompanyLensTest, MakeRefusesBuiltInsAndBlankNames) {
    EXPECT_FALSE(CompanyLens::make(company("homeOffice", "Home"), kEntered));
    EXPECT_FALSE(CompanyLens::make(company("kivara", "Family"), kEntered));
    EXPECT_FALSE(CompanyLens::make(company("acme", " \n "), kEntered));
    // Being archived does not stop a company from being entered.
    EXPECT_TRUE(CompanyLens::make(company("delta", "Delta", true), kEntered));
    EXPECT_EQ(lens.name, "Charlie");
    EXPECT_EQ(lens.role, "Founder");

    auto renamed = lens.named(" Charlie Ltd ", " CEO ");
    EXPECT_EQ(renamed.name, "Charlie Ltd");
    EXPECT_EQ(renamed.role, "CEO");
    EXPECT_EQ(renamed.enteredAt, kEntered);
    // A blank name leaves the whole lens unchanged, so the new role "Other" is dropped as well.
    EXPECT_EQ(lens.named("  ", "Other"), lens);
}

TEST_F(CompanyLensTest, RelationsInOrder) {
    using R = CompanyLens::Relation;
    EXPECT_EQ(lens.relation(Office("charlie"), directory), R::inside);
    EXPECT_EQ(lens.relation(Office::kivara(), directory), R::structural);
    EXPECT_EQ(lens.relation(Office("delta"), directory), R::elsewhere);  // archived still counts
    // This office is not among the companies the fixture lists.
    EXPECT_EQ(lens.relation(Office::kpvOperations(), directory), R::unrecognised);
}

// An item is held back when it has offices, they all lie elsewhere and it is not critical. One
// office that is inside, structural or unrecognised keeps it shown, as does having no office. A
// critical item from elsewhere appears in both shown and crossed. The lists keep the input order.
TEST_F(CompanyLensTest, SplitsShownCrossedAndHeld) {
    std::vector<Item> items{
        {"a1", {Office("alpha")}},
        {"mixed", {Office::chiefOfStaff(), Office("alpha")}},
        {"unknown", {Office("nobody")}},
        {"none", {}},
        {"b1", {Office("bravo")}},
        {"critical", {Office("bravo")}, true},
        {"a2", {Office("alpha")}},
        {"inside", {Office("alpha"), Office("charlie")}},
    };
    auto out = apply(items);
    auto labels = [](const std::vector<Item>& v) {
        std::vector<std::string> l;
        for (const auto& i : v) l.push_back(i.label);
        return l;
    };
    EXPECT_EQ(labels(out.shown), (std::vector<std::string>{"mixed", "unknown", "none", "critical", "inside"}));
    EXPECT_EQ(labels(out.crossed), (std::vector<std::string>{"critical"}));
    EXPECT_EQ(labels(out.held), (std::vector<std::string>{"a1", "b1", "a2"}));
    // Holdings count the held items by company: a1 and a2 give Alpha 2, b1 gives Bravo 1. The
    // critical Bravo item is shown, so it is not counted.
    EXPECT_EQ(out.holdings, (std::vector<Holding>{{Office("alpha"), "Alpha", 2}, {Office("bravo"), "Bravo", 1}}));
    EXPECT_EQ(out.heldSentence("item", "items"), "Holding back 3 items: 2 Alpha and 1 Bravo.");
    EXPECT_EQ(out.crossedSentence("item", "items"), "One critical item from another company is shown anyway.");
}

TEST_F(CompanyLensTest, SentencesForOneItemAndForNothing) {
    // One item with two companies gives a heldCount of 1 but two holdings. The sentence names
    // Alpha although the item lists Bravo first.
    auto one = apply({{"both", {Office("bravo"), Office("alpha")}}});
    EXPECT_EQ(one.heldCount(), 1u);
    EXPECT_EQ(one.holdings.size(), 2u);
    EXPECT_EQ(one.heldSentence("person", "people"), "Holding back one person, from Alpha.");

    // An office named twice on one held item counts twice.
    auto twice = apply({{"twice", {Office("alpha"), Office("alpha")}}});
    EXPECT_EQ(twice.holdings, (std::vector<Holding>{{Office("alpha"), "Alpha", 2}}));

    auto none = apply({});
    EXPECT_TRUE(none.shown.empty() && none.crossed.empty() && none.held.empty() && none.holdings.empty());
    EXPECT_EQ(none.heldSentence("item", "items"), "Nothing from your other companies is being held back.");
    // With nothing crossed there is no sentence at all, whereas heldSentence still returns a text.
    EXPECT_FALSE(none.crossedSentence("item", "items"));

    auto crossing = apply({{"x", {Office("alpha")}, true}, {"y", {Office("delta")}, true}});
    EXPECT_EQ(crossing.crossedSentence("item", "items"), "2 critical items from other companies are shown anyway.");

    auto three = apply({{"a", {Office("alpha")}}, {"b", {Office("bravo")}}, {"d", {Office("delta")}}});
    // Three holdings are joined with a comma before "and"; two, as in "2 Alpha and 1 Bravo", are
    // not.
    EXPECT_EQ(three.heldSentence("item", "items"), "Holding back 3 items: 1 Alpha, 1 Bravo, and 1 Delta.");

    // The single-office form.
    auto single = lens.apply(
        std::vector<std::string>{"alpha", "charlie"}, directory, [](const std::string& s) { return Office(s); },
        [](const std::string&) { return false; });
    // The lens is on charlie, so "charlie" is inside and stays out of held.
    EXPECT_EQ(single.held, std::vector<std::string>{"alpha"});
}

}  // namespace
}  // namespace orvel
