#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

// The owner's settings, outside the Vault: small values under keys that
// begin "orvel." ("orvel.providers.dailyCapCents"). Secrets never go here;
// they belong in the SecretStore.
//
// A value has one type, given by the last call that set it. A read of
// another type gives nothing (an integer reads as a number too), as does a
// read of a key that holds nothing. Implementations accept calls from any
// thread at once; the setters and `remove` may throw an OrvelError when the
// settings cannot be saved, and the value is then left as it was.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual std::optional<bool> boolean(std::string_view key) const = 0;
    virtual std::optional<std::int64_t> integer(std::string_view key) const = 0;
    virtual std::optional<double> number(std::string_view key) const = 0;
    // Bytes stored as such (JSON documents kept under one key, for instance).
    virtual std::optional<std::string> data(std::string_view key) const = 0;
    virtual bool contains(std::string_view key) const = 0;

    virtual void setString(std::string_view key, const std::string& value) = 0;
    virtual void setBoolean(std::string_view key, bool value) = 0;
    virtual void setInteger(std::string_view key, std::int64_t value) = 0;
    // Throws EncodeError for NaN and infinity, which settings cannot hold.
    virtual void setNumber(std::string_view key, double value) = 0;
    virtual void setData(std::string_view key, const std::string& bytes) = 0;
    // Sets several byte values together. A store that can (the file store)
    // saves them all or none; the default sets them one after another.
    virtual void setDataEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
        for (const auto& [key, bytes] : entries) setData(key, bytes);
    }
    // Leaves nothing under the key; removing an absent key does nothing.
    virtual void remove(std::string_view key) = 0;
};

}  // namespace orvel
