#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelConnectors/OmniFocus/OmniFocusImport.h"
#include "OrvelConnectors/OmniFocus/OmniFocusParser.h"
#include "RecordFuzzing.h"

// Any bytes as the "contents.xml" of a transaction, read twice over the same
// tables (a transaction followed by itself): the document either parses or
// fails with the parser's error; the items built from it plan an import, and
// planning the same items again over that plan must refresh every record and
// create none, or a second import would duplicate the owner's tasks.

namespace {

using namespace orvel;

// Settings kept in memory for the folder store.
class MemorySettings final : public SettingsStore {
public:
    std::optional<std::string> string(std::string_view) const override { return std::nullopt; }
    std::optional<bool> boolean(std::string_view) const override { return std::nullopt; }
    std::optional<std::int64_t> integer(std::string_view) const override { return std::nullopt; }
    std::optional<double> number(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> data(std::string_view key) const override {
        const auto it = data_.find(std::string(key));
        return it == data_.end() ? std::nullopt : std::optional(it->second);
    }
    bool contains(std::string_view key) const override { return data_.count(std::string(key)) > 0; }
    void setString(std::string_view, const std::string&) override {}
    void setBoolean(std::string_view, bool) override {}
    void setInteger(std::string_view, std::int64_t) override {}
    void setNumber(std::string_view, double) override {}
    void setData(std::string_view key, const std::string& bytes) override { data_[std::string(key)] = bytes; }
    void remove(std::string_view key) override { data_.erase(std::string(key)); }

private:
    std::map<std::string, std::string> data_;
};

void fuzzTransaction(const std::uint8_t* data, std::size_t size) {
    std::vector<OmniFocusParser::Element> elements;
    try {
        elements = OmniFocusParser::elements(fuzzing::bytes(data, size));
    } catch (const OmniFocusParser::ParseError&) {
        return;
    }
    OmniFocusParser parser;
    parser.merge(elements);
    parser.merge(elements);
    const OmniFocusFolderStore folders(std::make_shared<MemorySettings>());
    const auto now = Instant::fromSeconds(1'800'000'000);
    const auto items = parser.items(folders, ConnectorID("omnifocus"), now);

    const auto first = OmniFocusImport::plan(items, {}, {}, true, now);
    const auto again = OmniFocusImport::plan(items, first.projects, first.actions, true, now + 60);
    if (again.summary.projectsCreated != 0 || again.summary.actionsCreated != 0 ||
        again.summary.total() != first.summary.total())
        fuzzing::fault("A second import did not refresh the first:", again.summary.sentence());
}

const fuzzing::FuzzTarget transaction("OmniFocusTransactionFuzzer", fuzzTransaction);

}  // namespace
