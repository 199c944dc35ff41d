#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvelCore/Records/OmniFocusItem.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

class OmniFocusFolderStore;

// Turns the "contents.xml" transactions of an OmniFocus database, taken in
// file-name order, into the database's current state and then into items.
// One value per read; it reads nothing from disk.
class OmniFocusParser {
public:
    // One object's state merged over every transaction so far.
    struct Node {
        std::unordered_map<std::string, std::string> values;  // element key -> trimmed text
        std::unordered_map<std::string, std::string> refs;    // element key -> "idref"
        bool isProject = false;
        bool isDeleted = false;
    };
    using Table = std::unordered_map<std::string, Node>;

    // One record as one document writes it.
    struct Element {
        std::string kind;  // "task", "folder", "context", "tag", or anything else
        std::optional<std::string> id;
        std::optional<std::string> operation;  // the "op" attribute
        std::unordered_map<std::string, std::string> values;
        std::unordered_map<std::string, std::string> refs;
        bool sawProjectChild = false;
        bool projectHasContent = false;
    };

    // A document that is not well-formed XML, or that declares a document
    // type or entities (never read, so no entity can expand or fetch).
    class ParseError : public OrvelError {
    public:
        using OrvelError::OrvelError;
    };

    Table tasks;  // tasks and projects
    Table folders;
    Table contexts;  // contexts and tags

    // The records of one document in document order. Element names are
    // taken without their namespace. Throws ParseError.
    static std::vector<Element> elements(std::string_view xml);
    // Folds one document's records into the tables; other kinds are dropped.
    void merge(const std::vector<Element>& elements);
    static void apply(const Element& element, Table& table);

    // One item per live task or project with a name, classified by folder.
    // The order carries no meaning.
    std::vector<OmniFocusItem> items(const OmniFocusFolderStore& folders, const ConnectorID& connector,
                                     Instant now) const;

    // ISO 8601 with a zone ("Z" or "+0100"), or without one in the owner's
    // current time zone; with or without fractional seconds. None otherwise.
    static std::optional<Instant> date(const std::optional<std::string>& text);

    // The most parent steps a task's project is looked for (the task and 63
    // ancestors); a cycle of parents ends there.
    static constexpr int projectSearchLimit = 64;
};

}  // namespace orvel
