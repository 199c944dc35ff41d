/*
 * Takes OmniFocusParser from raw XML to finished items. The fixture wraps snippets of records in a
 * whole document, splits it into elements, merges those into one parser and builds items on demand
 * from the parser, a folder store and a fixed instant. The parser keeps its state for the length
 * of a test, so successive reads behave like successive transactions, and the order of the reads
 * matters. The static element and date readers are also tested directly, without that state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelConnectors/OmniFocus/OmniFocusParser.h"
#include "OrvelCore/Support/Calendar.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel::testing {
namespace {

// The root declares both a default namespace and the prefix x, so a snippet can use a name such as
// x:flagged without declaring anything itself.
std::string document(const std::string& records) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
           "<db xmlns=\"urn:example:tasks\" xmlns:x=\"urn:example:extra\">\n" +
           records + "\n</db>";
}

class OmniFocusParserTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    // Built from settings, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    OmniFocusFolderStore folders{settings};
    OmniFocusParser parser;
    Instant now = at("2026-12-16T09:30:00Z");

    // Merges into what earlier reads left behind; nothing is reset between calls in one test.
    void read(const std::string& records) { parser.merge(OmniFocusParser::elements(document(records))); }

    std::vector<OmniFocusItem> items() const { return parser.items(folders, ConnectorID("omnifocus"), now); }

    // Takes the bare record id and adds the connector's prefix, so "t" finds "omnifocus:t". The
    // items are built anew at each call, so the result reflects the latest read. A task that
    // yields no item gives nullopt, which is how the tests see a deletion.
    std::optional<OmniFocusItem> item(const std::string& id) const {
        for (auto& i : items())
            if (i.id.rawValue == "omnifocus:" + id) return i;
        return std::nullopt;
    }
};

TEST_F(OmniFocusParserTest, ReadsRecordsFieldsAndReferences) {
    const auto elements = OmniFocusParser::elements(document(R"(
      <task id="t1" op="update"><name> Call Ann
        </name><x:flagged>true</x:flagged><context idref="c1"/>
        <note><text><p>nested</p></text></note>
        <project><folder idref="f1"/><status>active</status></project></task>
      <folder id="f1"><name>Work</name></folder>
      <setting id="s1"><name>ignored kind</name></setting>)"));
    // The context, project and folder inside the task become part of its element, so three
    // top-level records give three elements. The unknown kind is still present at this stage.
    ASSERT_EQ(elements.size(), 3u);
    const auto& t = elements[0];
    EXPECT_EQ(t.kind, "task");
    EXPECT_EQ(t.id, "t1");
    EXPECT_EQ(t.operation, "update");
    // The space before the name and the line break after it are trimmed.
    EXPECT_EQ(t.values.at("name"), "Call Ann");
    EXPECT_EQ(t.values.at("flagged"), "true");  // namespace prefix dropped
    EXPECT_EQ(t.refs.at("context"), "c1");
    EXPECT_EQ(t.values.at("context"), "");  // a reference also stores its text
    EXPECT_EQ(t.values.count("note"), 0u);  // text inside nested elements is not the note
    EXPECT_EQ(t.values.at("p"), "nested");
    // Fields inside the project child are stored under a "project." prefix, which keeps them apart
    // from fields of the same name on the task itself.
    EXPECT_EQ(t.refs.at("project.folder"), "f1");
    EXPECT_EQ(t.values.at("project.status"), "active");
    // Two flags are needed because an absent project child and an empty one mean different things
    // when records merge: the first leaves the task as it was, the second ends its being a
    // project.
    EXPECT_TRUE(t.sawProjectChild);
    EXPECT_TRUE(t.projectHasContent);
    EXPECT_EQ(elements[2].kind, "setting");
}

TEST_F(OmniFocusParserTest, RefusesDocumentTypesEntitiesAndBadXml) {
    // The positions count columns from 0. In the third case `<db>`, the task tag and `<name>` take
    // 4 + 13 + 6 = 23 characters, so the entity starts at column 23. In the fourth the closing tag
    // starts at 24 and the name inside it at 26.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<!DOCTYPE db [<!ENTITY lol \"lol\">]><db><task id=\"a\"><name>&lol;</name></task></db>",
         "the XML declares a document type, which Orvel does not read"},
        {"<!DOCTYPE db SYSTEM \"file:///etc/passwd\"><db/>",
         "the XML declares a document type, which Orvel does not read"},
        {"<db><task id=\"a\"><name>&ext;</name></task></db>", "undefined entity at line 1, column 23"},
        {"<db><task id=\"a\"><name>x</task></db>", "mismatched tag at line 1, column 26"},
        {"", "no element found at line 1, column 0"},
    };
    for (const auto& [xml, message] : cases) {
        SCOPED_TRACE(xml);
        try {
            OmniFocusParser::elements(xml);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "parsed";
        } catch (const OmniFocusParser::ParseError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(OmniFocusParserTest, TransactionsMergeInOrder) {
    // The task names context c before the record of c appears, so its tag must not depend on the
    // order of records.
    read(R"(<task id="t"><name>Draft</name><due>2026-12-20T17:00:00.000Z</due><context idref="c"/></task>
            <context id="c"><name>waiting</name></context>)");
    read(R"(<task id="t" op="delete"/><task id="ghost" op="delete"/>)");
    EXPECT_FALSE(item("t"));
    // Looks into the parser itself, since item() would give nullopt both for a task that is
    // unknown and for one marked as deleted.
    EXPECT_EQ(parser.tasks.count("ghost"), 0u);
    // The update brings t back from its deletion with one field. Name, due date and context come
    // from the first read, so a deletion must not discard them.
    read(R"(<task id="t" op="update"><flagged>true</flagged></task><task id="ghost"><name>Born</name></task>)");
    const auto t = item("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Draft");
    EXPECT_TRUE(t->isFlagged);
    EXPECT_EQ(t->due, at("2026-12-20T17:00:00Z"));
    EXPECT_EQ(t->tags, std::vector<std::string>{"waiting"});
    EXPECT_TRUE(item("ghost"));
}

TEST_F(OmniFocusParserTest, ProjectChildDecidesWhetherATaskIsAProject) {
    read(R"(<task id="p"><name>P</name><project><status>active</status></project></task>)");
    EXPECT_TRUE(item("p")->isProject);
    read(R"(<task id="p"><flagged>false</flagged></task>)");
    EXPECT_TRUE(item("p")->isProject);  // no project child: unchanged
    // An empty project child is a statement, not an omission: it clears both the project flag and
    // the status.
    read(R"(<task id="p"><project/></task>)");
    EXPECT_FALSE(item("p")->isProject);
    EXPECT_EQ(item("p")->projectStatus, std::nullopt);
}

TEST_F(OmniFocusParserTest, BuildsItemsWithProjectFolderTagAndClassification) {
    // The classification is tied to the folder's name, so "Work" must match the name in the folder
    // record below.
    folders.set({"Work", Office("kpvOperations"), Sensitivity::internal, false});
    read(R"(
      <folder id="f"><name>Work</name></folder>
      <context id="home"><name>Home</name></context>
      <task id="p"><name>Launch</name><note>Why we launch</note><modified>2026-12-01T08:00:00.5Z</modified>
        <project><folder idref="f"/><status>on-hold</status></project></task>
      <task id="a"><task idref="p"/><name>Group</name></task>
      <task id="b"><task idref="a"/><name>Sub</name></task>
      <task id="c"><task idref="b"/><name>Leaf</name><context idref="home"/><flagged>TRUE</flagged>
        <inbox>true</inbox><estimated-minutes>+30</estimated-minutes><start>2026-12-17T09:00:00+0100</start>
        <completed>2026-12-18T10:00:00</completed></task>
      <task id="loose"><name>Loose</name><estimated-minutes>30m</estimated-minutes></task>
      <task id="nameless"><note>no name</note></task>)");
    // Six tasks go in and five come out: the one without a name is dropped.
    EXPECT_EQ(items().size(), 5u);

    const auto p = item("p");
    EXPECT_TRUE(p->isProject);
    // A project counts as its own project, so the search for one starts at the task itself.
    EXPECT_EQ(p->projectName, "Launch");
    EXPECT_EQ(p->projectID, TaskID("omnifocus:p"));
    EXPECT_EQ(p->projectStatus, "on-hold");
    EXPECT_EQ(p->note, "Why we launch");
    EXPECT_EQ(p->modified, at("2026-12-01T08:00:00.5Z"));

    const auto c = item("c");
    // Found by climbing from c through b and a to p. The folder comes from that project, and the
    // office and sensitivity from the folder's classification.
    EXPECT_EQ(c->projectName, "Launch");
    EXPECT_EQ(c->projectID, TaskID("omnifocus:p"));
    EXPECT_EQ(c->folderName, "Work");
    EXPECT_EQ(c->office, Office("kpvOperations"));
    EXPECT_EQ(c->sensitivity, Sensitivity::internal);
    EXPECT_EQ(c->tags, std::vector<std::string>{"Home"});
    // The flag was written "TRUE"; the lower-case "true" of inbox is accepted.
    EXPECT_FALSE(c->isFlagged);
    EXPECT_TRUE(c->isInInbox);
    // A leading plus sign is allowed, but the whole text must be a number: "30m" on the loose task
    // gives no estimate.
    EXPECT_EQ(c->estimatedMinutes, 30);
    EXPECT_EQ(c->deferUntil, at("2026-12-17T08:00:00Z"));
    EXPECT_EQ(c->completed, at("2026-12-18T10:00:00Z"));  // no zone: the owner's (UTC in tests)
    EXPECT_EQ(c->projectStatus, std::nullopt);
    // The record id in the provenance is the bare "c", without the prefix that the item's id has.
    EXPECT_EQ(c->provenance, Provenance(Provenance::Source::connector(ConnectorID("omnifocus")), now,
                                        Freshness::asOf(now), std::string("c")));

    const auto loose = item("loose");
    EXPECT_EQ(loose->projectID, std::nullopt);
    EXPECT_EQ(loose->estimatedMinutes, std::nullopt);
    // With no project there is no folder to classify by, so the defaults apply.
    EXPECT_EQ(loose->office, Office::chiefOfStaff());
    EXPECT_EQ(loose->sensitivity, Sensitivity::restricted);

    // A deleted link in the chain of parents cuts the task off its project.
    read(R"(<task id="a" op="delete"/>)");
    // The climb from c passes b and stops at the deleted a, so p is not reached although it still
    // exists.
    EXPECT_EQ(item("c")->projectID, std::nullopt);
    EXPECT_EQ(item("c")->folderName, std::nullopt);
}

TEST_F(OmniFocusParserTest, ProjectSearchStopsAfterSixtyFourNodes) {
    // p <- t1 <- ... <- t64: t63 finds p 63 steps up, t64 would need 64.
    std::string records = R"(<task id="p"><name>P</name><project><status>active</status></project></task>)";
    for (int i = 1; i <= 64; ++i)
        records += "<task id=\"t" + std::to_string(i) + "\"><name>T</name><task idref=\"" +
                   (i == 1 ? std::string("p") : "t" + std::to_string(i - 1)) + "\"/></task>";
    // A cycle ends too.
    records +=
        R"(<task id="x"><name>X</name><task idref="y"/></task><task id="y"><name>Y</name><task idref="x"/></task>)";
    read(records);
    // Counted as nodes, t63 looks at t63 down to t1 and then p, which makes 64; t64 would need a
    // 65th.
    EXPECT_EQ(item("t63")->projectID, TaskID("omnifocus:p"));
    EXPECT_EQ(item("t64")->projectID, std::nullopt);
    EXPECT_EQ(item("x")->projectID, std::nullopt);
}

TEST(OmniFocusParserDates, ReadsTheFourFormsAndNothingElse) {
    const auto previous = Calendar::current();
    // A zone other than UTC shows which times are read as local: 09:30 without a zone becomes
    // 14:30Z, five hours later. The calendar is shared by the whole process, so the old one is put
    // back at the end.
    Calendar::setCurrent(Calendar("America/New_York"));
    const std::vector<std::pair<std::string, std::optional<Instant>>> cases{
        {"2026-12-16T09:30:00.250Z", at("2026-12-16T09:30:00.25Z")},
        {"2026-12-16T09:30:00Z", at("2026-12-16T09:30:00Z")},
        {"2026-12-16T09:30:00.5-0130", at("2026-12-16T11:00:00.5Z")},
        {"2026-12-16T09:30:00.250", at("2026-12-16T14:30:00.25Z")},
        {"2026-12-16T09:30:00", at("2026-12-16T14:30:00Z")},
        {"2026-12-16", std::nullopt},
        {"2026-12-16T09:30:00+01:00", std::nullopt},
        {"2026-12-16 09:30:00Z", std::nullopt},
        {"2026-02-30T09:30:00Z", std::nullopt},
        {"2026-12-16T24:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(OmniFocusParser::date(text), expected);
    }
    // A missing field can be passed straight in and gives no date.
    EXPECT_EQ(OmniFocusParser::date(std::nullopt), std::nullopt);
    Calendar::setCurrent(previous);
}

}  // namespace
}  // namespace orvel::testing
