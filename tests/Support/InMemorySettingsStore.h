#pragma once

#include <map>
#include <mutex>
#include <string>
#include <variant>

#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel::testing {

// The reference settings store: typed values in memory, thread-safe. A read
// of another type than the value's gives nothing; an integer reads as a
// number too.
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
    void remove(std::string_view key) override;

private:
    struct Data {
        std::string bytes;
    };
    using Value = std::variant<std::string, bool, std::int64_t, double, Data>;

    template <class T>
    std::optional<T> read(std::string_view key) const;
    void put(std::string_view key, Value value);

    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace orvel::testing
