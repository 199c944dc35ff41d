#include "InMemorySettingsStore.h"

#include <cmath>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

template <class T>
std::optional<T> InMemorySettingsStore::read(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (auto* value = std::get_if<T>(&found->second)) return *value;
    return std::nullopt;
}

void InMemorySettingsStore::put(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
}

std::optional<std::string> InMemorySettingsStore::string(std::string_view key) const { return read<std::string>(key); }
std::optional<bool> InMemorySettingsStore::boolean(std::string_view key) const { return read<bool>(key); }
std::optional<std::int64_t> InMemorySettingsStore::integer(std::string_view key) const {
    return read<std::int64_t>(key);
}
std::optional<double> InMemorySettingsStore::number(std::string_view key) const {
    if (auto whole = read<std::int64_t>(key)) return static_cast<double>(*whole);
    return read<double>(key);
}
std::optional<std::string> InMemorySettingsStore::data(std::string_view key) const {
    if (auto value = read<Data>(key)) return value->bytes;
    return std::nullopt;
}
bool InMemorySettingsStore::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void InMemorySettingsStore::setString(std::string_view key, const std::string& value) { put(key, value); }
void InMemorySettingsStore::setBoolean(std::string_view key, bool value) { put(key, value); }
void InMemorySettingsStore::setInteger(std::string_view key, std::int64_t value) { put(key, value); }
void InMemorySettingsStore::setNumber(std::string_view key, double value) {
    if (!std::isfinite(value)) throw EncodeError("Settings cannot hold NaN or infinity.");
    put(key, value);
}
void InMemorySettingsStore::setData(std::string_view key, const std::string& bytes) { put(key, Data{bytes}); }
void InMemorySettingsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto found = values_.find(key); found != values_.end()) values_.erase(found);
}

}  // namespace orvel::testing
