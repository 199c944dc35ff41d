#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel::testing {

// The reference settings store: values kept in memory with their types,
// thread-safe. Counts the writes so tests can tell a change that wrote
// nothing from one that wrote. `failWrites` makes every change throw an
// OrvelError and keep the values as they were, as a full disk would;
// `failWriteNumber(n)` does that to the n-th change from now only.
class InMemorySettingsStore : public SettingsStore {
public:
    std::optional<std::string> string(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<std::int64_t> integer(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;
    std::optional<std::string> data(std::string_view key) const override;
    bool contains(std::string_view key) const override;

    void setString(std::string_view key, const std::string& value) override;
    void setBoolean(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setNumber(std::string_view key, double value) override;
    void setData(std::string_view key, const std::string& bytes) override;
    void setDataEntries(const std::vector<std::pair<std::string, std::string>>& entries) override;
    void remove(std::string_view key) override;

    // Every set and remove so far.
    int writeCount() const;
    // The n-th change from now (1 is the next) fails; the others land.
    void failWriteNumber(int n);

    bool failWrites = false;
    // What a failing change says, as the store's error text.
    std::string failureText = "The settings could not be saved (disk full).";

private:
    struct Data {
        std::string bytes;
    };
    using Value = std::variant<std::string, bool, std::int64_t, double, Data>;

    void put(std::string_view key, Value value);
    void throwIfFailing();  // caller holds the mutex
    std::optional<Value> find(std::string_view key) const;

    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    int writes_ = 0;
    int untilFailure_ = 0;  // changes left before the one that fails; 0 for none
};

}  // namespace orvel::testing
