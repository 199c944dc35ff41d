/*
 * Reads OmniFocus XML and rebuilds the current state of the database from it. Expat's callbacks
 * feed a delegate that collects one element per record; merging lays those elements over the task,
 * folder and context tables, and the items are then built from the tables. Merge order matters,
 * because a later element overrides what earlier ones said about the same id. Build the items only
 * after everything has been merged, since parents, folders and tags are resolved across the tables
 * at that point.
 */
#include "OrvelConnectors/OmniFocus/OmniFocusParser.h"

#include <expat.h>

#include <charconv>
#include <map>

#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

// Expat reports a namespaced name as "uri<separator>local".
constexpr char namespaceSeparator = '\x01';

// Keeps what follows the last separator, or the whole name if it has no namespace. The character
// 0x01 is not allowed in XML 1.0, so it cannot occur within a name itself.
std::string localName(const XML_Char* name) {
    std::string_view n(name);
    const auto cut = n.rfind(namespaceSeparator);
    return std::string(cut == std::string_view::npos ? n : n.substr(cut + 1));
}

// Receives one document's parse events and collects its records. Level 0
// is the root element, level 1 a record, level 2 a field.
class Delegate {
public:
    using Element = OmniFocusParser::Element;

    std::vector<Element> elements;
    std::optional<Element> current;
    std::optional<std::string> childName;
    std::string text;
    int depth = 0;
    bool insideProject = false;

    void start(const std::string& name, const XML_Char** attributes) {
        // `b` is the level of the element now opening and `depth` becomes one more; `end` sees
        // that larger number, so a record opens at 1 and closes at 2.
        const int b = depth;
        depth = b + 1;
        if (b == 1) {
            current = Element{};
            current->kind = name;
            for (auto a = attributes; *a; a += 2) {
                const auto key = localName(a[0]);
                if (key == "id")
                    current->id = a[1];
                else if (key == "op")
                    current->operation = a[1];
            }
            insideProject = false;
            return;
        }
        // No record is open at the root element, so its name and attributes are ignored.
        if (!current) return;
        // The project wrapper is noted but never becomes a field; only elements inside it carry
        // values.
        if (b == 2 && name == "project") {
            insideProject = true;
            current->sawProjectChild = true;
            return;
        }
        // Fields inside the project wrapper get a prefix so that they cannot overwrite the task's
        // own: a `status` there is kept as "project.status", and its `folder` reference as
        // "project.folder".
        std::string key = (b >= 3 && insideProject) ? "project." + name : name;
        text.clear();
        // Depth 4 or more means an element within the wrapper. An empty wrapper never gets here,
        // which is how `apply` tells a project from a plain task.
        if (insideProject && depth > 3) current->projectHasContent = true;
        for (auto a = attributes; *a; a += 2)
            if (localName(a[0]) == "idref") current->refs[key] = a[1];
        childName = std::move(key);
    }

    void characters(const XML_Char* s, int length) {
        // Expat may deliver one run of text in several calls, so the pieces are appended. Text
        // between fields has no open name and is dropped.
        if (childName) text.append(s, static_cast<std::size_t>(length));
    }

    void end(const std::string& name) {
        const int d = depth;
        if (d == 2) {
            if (current) elements.push_back(std::move(*current));
            current.reset();
            childName.reset();
            insideProject = false;
        } else if (d == 3 && name == "project") {
            insideProject = false;
            childName.reset();
        } else if (childName) {
            // Runs for the innermost element only, because closing it clears the name before its
            // parent closes. An empty field is stored as an empty string, not left out, which lets
            // a later record blank an earlier value.
            if (current) current->values[*childName] = text::trimmed(text);
            childName.reset();
            text.clear();
        }
        depth = d - 1;
    }
};

struct ParseState {
    XML_Parser parser;
    Delegate delegate;
    std::optional<std::string> refusal;

    void refuse(std::string why) {
        // The first reason is kept. Stopping the parser makes XML_Parse return an error, and
        // `elements` then throws this reason in place of Expat's own message; nothing is thrown
        // from within the C callback.
        if (!refusal) refusal = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
};

ParseState& stateOf(void* data) { return *static_cast<ParseState*>(data); }

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    stateOf(data).delegate.start(localName(name), attributes);
}
void onEnd(void* data, const XML_Char* name) { stateOf(data).delegate.end(localName(name)); }
void onCharacters(void* data, const XML_Char* s, int length) { stateOf(data).delegate.characters(s, length); }
void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    stateOf(data).refuse("the XML declares a document type, which Orvel does not read");
}
void onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*, const XML_Char*,
              const XML_Char*) {
    stateOf(data).refuse("the XML declares an entity, which Orvel does not read");
}

class ParserHandle {
public:
    // Creation yields null when it fails, which `elements` checks before use. Copying is disabled
    // because two handles would free one parser twice.
    ParserHandle() : parser_(XML_ParserCreateNS(nullptr, namespaceSeparator)) {}
    ~ParserHandle() {
        if (parser_) XML_ParserFree(parser_);
    }
    ParserHandle(const ParserHandle&) = delete;
    ParserHandle& operator=(const ParserHandle&) = delete;
    XML_Parser get() const { return parser_; }

private:
    XML_Parser parser_;
};

std::optional<std::string> value(const OmniFocusParser::Node& node, const std::string& key) {
    const auto it = node.values.find(key);
    if (it == node.values.end()) return std::nullopt;
    return it->second;
}

// Points into the node's own map, so the result is valid only while that entry stays in place.
const std::string* ref(const OmniFocusParser::Node& node, const std::string& key) {
    const auto it = node.refs.find(key);
    return it == node.refs.end() ? nullptr : &it->second;
}

// A deleted record counts as missing, so references to it resolve to nothing.
const OmniFocusParser::Node* live(const OmniFocusParser::Table& table, const std::string& id) {
    const auto it = table.find(id);
    return it == table.end() || it->second.isDeleted ? nullptr : &it->second;
}

std::optional<std::int64_t> integer(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::string_view s(*text);
    // std::from_chars accepts a minus sign but no plus, so one plus is removed first; "+15" gives
    // 15 while "+-5" is refused. Trailing characters, as in "15m", and values beyond 64 bits give
    // nothing.
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
    }
    std::int64_t out = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

}  // namespace

std::vector<OmniFocusParser::Element> OmniFocusParser::elements(std::string_view xml) {
    ParserHandle handle;
    if (!handle.get()) throw ParseError("the XML could not be parsed");
    ParseState state{handle.get(), {}, std::nullopt};
    XML_Parser p = handle.get();
    // The callbacks reach `state` through this pointer, so it must stay in scope until the last
    // XML_Parse call returns.
    XML_SetUserData(p, &state);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onCharacters);
    XML_SetStartDoctypeDeclHandler(p, onDoctype);
    XML_SetEntityDeclHandler(p, onEntity);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

    // Expat takes an int length: feed large documents in slices.
    constexpr std::size_t slice = 1 << 24;
    std::size_t at = 0;
    // The body runs at least once, so an empty document still reaches Expat and is reported as an
    // error. A document of 40 MiB goes in as 16, 16 and 8 MiB, with `last` true only for the third
    // slice.
    do {
        const auto n = std::min(slice, xml.size() - at);
        const bool last = at + n == xml.size();
        if (XML_Parse(p, xml.data() + at, static_cast<int>(n), last) != XML_STATUS_OK) {
            if (state.refusal) throw ParseError(*state.refusal);
            const auto* description = XML_ErrorString(XML_GetErrorCode(p));
            if (!description) throw ParseError("the XML could not be parsed");
            throw ParseError(std::string(description) + " at line " + std::to_string(XML_GetCurrentLineNumber(p)) +
                             ", column " + std::to_string(XML_GetCurrentColumnNumber(p)));
        }
        at += n;
    } while (at < xml.size());
    return std::move(state.delegate.elements);
}

void OmniFocusParser::merge(const std::vector<Element>& elements) {
    for (const auto& element : elements) {
        // Other kinds of record are ignored. Contexts and tags share one table, so a reference
        // finds either.
        if (element.kind == "task")
            apply(element, tasks);
        else if (element.kind == "folder")
            apply(element, folders);
        else if (element.kind == "context" || element.kind == "tag")
            apply(element, contexts);
    }
}

void OmniFocusParser::apply(const Element& element, Table& table) {
    if (!element.id) return;
    // Deleting marks the node and keeps its fields; an unknown id adds nothing.
    if (element.operation == "delete") {
        if (const auto it = table.find(*element.id); it != table.end()) it->second.isDeleted = true;
        return;
    }
    auto& node = table[*element.id];
    // Only the fields present in this element are replaced. If an earlier record gave a name and a
    // due date and this one holds just an empty `due`, the name stays and the due date becomes
    // empty, which `date` reads as none.
    for (const auto& [key, text] : element.values) node.values[key] = text;
    for (const auto& [key, id] : element.refs) node.refs[key] = id;
    // Without a project wrapper the earlier answer stands; an empty wrapper turns a project back
    // into a plain task.
    if (element.sawProjectChild) node.isProject = element.projectHasContent;
    node.isDeleted = false;
}

std::vector<OmniFocusItem> OmniFocusParser::items(const OmniFocusFolderStore& folderStore, const ConnectorID& connector,
                                                  Instant now) const {
    // The folder store is read, never written, while items are built: each
    // folder's classification is looked up once.
    std::map<std::optional<std::string>, std::pair<Office, Sensitivity>> classifications;
    // The returned reference stays valid as more folders are added, because a std::map does not
    // move its entries. Items without a folder share the entry for the empty optional.
    const auto classify = [&](const std::optional<std::string>& folder) -> const std::pair<Office, Sensitivity>& {
        auto it = classifications.find(folder);
        if (it == classifications.end()) {
            const auto c = folderStore.classification(folder);
            it = classifications.emplace(folder, std::pair{c.office, c.sensitivity}).first;
        }
        return it->second;
    };
    const auto folderOf = [&](const Node& project) -> std::optional<std::string> {
        const auto* folderID = ref(project, "project.folder");
        if (!folderID) return std::nullopt;
        const auto* folder = live(folders, *folderID);
        if (!folder) return std::nullopt;
        return value(*folder, "name");
    };

    std::vector<OmniFocusItem> out;
    out.reserve(tasks.size());
    for (const auto& [id, node] : tasks) {
        if (node.isDeleted) continue;
        auto name = value(node, "name");
        if (!name || name->empty()) continue;

        // The containing project: the task itself or the nearest ancestor
        // that is a project.
        const Node* project = nullptr;
        const std::string* projectID = &id;
        const Node* step = &node;
        // The search starts at the task itself, so a project is its own containing project. For a
        // task inside a task inside project P, it looks at three nodes and ends with `projectID`
        // naming P. The limit also ends the walk if parents form a loop; a missing or deleted
        // parent ends it with no project.
        for (int looked = 0; looked < projectSearchLimit && step; ++looked) {
            if (step->isProject) {
                project = step;
                break;
            }
            projectID = ref(*step, "task");
            step = projectID ? live(tasks, *projectID) : nullptr;
        }

        OmniFocusItem item;
        item.id = TaskID("omnifocus:" + id);
        item.note = value(node, "note");
        // An empty note becomes no note, so the import can fall back on a stored project's
        // purpose.
        if (item.note && item.note->empty()) item.note.reset();
        if (project) {
            item.projectName = value(*project, "name");
            item.projectID = TaskID("omnifocus:" + *projectID);
            item.folderName = folderOf(*project);
        }
        item.name = std::move(*name);
        if (const auto* context = ref(node, "context"))
            if (const auto* tag = live(contexts, *context))
                if (auto tagName = value(*tag, "name")) item.tags.push_back(std::move(*tagName));
        item.due = date(value(node, "due"));
        item.deferUntil = date(value(node, "start"));
        item.completed = date(value(node, "completed"));
        item.isFlagged = value(node, "flagged") == "true";
        item.isInInbox = value(node, "inbox") == "true";
        item.isProject = node.isProject;
        if (node.isProject) item.projectStatus = value(node, "project.status");
        item.estimatedMinutes = integer(value(node, "estimated-minutes"));
        item.modified = date(value(node, "modified"));
        const auto& [office, sensitivity] = classify(item.folderName);
        item.office = office;
        item.sensitivity = sensitivity;
        // The provenance carries the bare OmniFocus id, without the prefix used in `item.id`; the
        // import matches stored records by this reference.
        item.provenance = Provenance(Provenance::Source::connector(connector), now, Freshness::asOf(now), id);
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<Instant> OmniFocusParser::date(const std::optional<std::string>& text) {
    // Nineteen characters is the length of "2024-03-05T09:30:00", the shortest form accepted.
    if (!text || text->size() < 19 || (*text)[10] != 'T') return std::nullopt;
    const std::string& s = *text;
    if (s.back() == 'Z') return Instant::parseISO8601(s);
    // An offset without a colon, "+0100".
    const auto n = s.size();
    // Twenty-four is that length plus a five-character offset. The colon is inserted before
    // parsing, so "+0100" becomes "+01:00".
    if (n >= 24 && (s[n - 5] == '+' || s[n - 5] == '-')) {
        for (std::size_t i = n - 4; i < n; ++i)
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
        return Instant::parseISO8601(s.substr(0, n - 2) + ":" + s.substr(n - 2));
    }
    // No zone: the wall clock of the owner's current time zone.
    const auto asUTC = Instant::parseISO8601(s + "Z");
    if (!asUTC) return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t length) { return std::stoi(s.substr(at, length)); };
    const auto wholeSecond =
        Calendar::current().date(part(0, 4), part(5, 2), part(8, 2), part(11, 2), part(14, 2), part(17, 2));
    // The remainder is negative for times before 1970, so a second is added and the remainder
    // taken again: -250,000 microseconds gives 750,000.
    const auto fraction = ((asUTC->microseconds() % 1'000'000) + 1'000'000) % 1'000'000;
    return Instant::fromMicroseconds(wholeSecond.microseconds() + fraction);
}

}  // namespace orvel
