#pragma once

// The stored map of classification records, keyed by name, shared by the
// calendar and OmniFocus folder stores and the Slack watch store. Included
// by their sources only.

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "OrvelConnectors/Classification/ClassificationSettings.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

// `Name` is the record's name field; `Record::unclassified(name)` gives the
// default a new name is registered with.
template <class Record, std::string Record::*Name>
class ClassificationMap {
public:
    using Map = std::map<std::string, Record>;

    explicit ClassificationMap(const ClassificationSettings& settings) : settings_(settings) {}

    // The stored map; empty when nothing is stored or it does not decode.
    Map read() const {
        Map map;
        decodeInto(settings_.stored(), map);
        return map;
    }

    // Every record by name in plain string order (canonical scalar order,
    // case-sensitive), stable.
    std::vector<Record> sorted() const {
        std::vector<Record> out;
        for (auto& [name, record] : read()) out.push_back(std::move(record));
        std::stable_sort(out.begin(), out.end(),
                         [](const Record& a, const Record& b) { return text::canonicalLess(a.*Name, b.*Name); });
        return out;
    }

    Record lookup(const std::string& name) const {
        auto map = read();
        if (auto it = map.find(name); it != map.end()) return it->second;
        return Record::unclassified(name);
    }

    // Stores the owner's classification under its name, no longer a default.
    void set(Record record) const {
        record.isDefault = false;
        change([&](Map& map) {
            map.insert_or_assign(record.*Name, record);
            return true;
        });
    }

    // The default for every name without a record; writes only when one was
    // added.
    void registerIfUnknown(const std::vector<std::string>& names) const {
        if (names.empty()) return;
        change([&](Map& map) {
            bool added = false;
            for (const auto& name : names) added |= map.try_emplace(name, Record::unclassified(name)).second;
            return added;
        });
    }

    // Applies `fn` to the stored map (empty when unreadable) and stores the
    // result when `fn` answers true.
    template <class Fn>
    void change(Fn&& fn) const {
        settings_.update([&](const std::optional<std::string>& stored) {
            ClassificationSettings::Change result;
            Map map;
            result.unreadableBecause = decodeInto(stored, map);
            if (!fn(map)) return result;
            try {
                result.bytes = encodeJson(map);
            } catch (const std::exception&) {
                // Nothing is stored when the map cannot be encoded.
            }
            return result;
        });
    }

private:
    // False with the reason when the bytes do not decode as a whole.
    static std::optional<std::string> decodeInto(const std::optional<std::string>& bytes, Map& map) {
        if (!bytes) return std::nullopt;
        try {
            map = decodeJson<Map>(*bytes);
            return std::nullopt;
        } catch (const std::exception& e) {
            map.clear();
            return std::string(e.what());
        }
    }

    const ClassificationSettings& settings_;
};

}  // namespace orvel
