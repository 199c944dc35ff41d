#include "Support/InMemorySettingsStore.h"

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

template <class T>
std::optional<T> InMemorySettingsStore::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<std::string> InMemorySettingsStore::string(std::string_view key) const { return get<std::string>(key); }
std::optional<bool> InMemorySettingsStore::boolean(std::string_view key) const { return get<bool>(key); }
std::optional<std::int64_t> InMemorySettingsStore::integer(std::string_view key) const {
    return get<std::int64_t>(key);
}
std::optional<double> InMemorySettingsStore::number(std::string_view key) const {
    if (auto i = get<std::int64_t>(key)) return static_cast<double>(*i);
    return get<double>(key);
}
std::optional<std::string> InMemorySettingsStore::data(std::string_view key) const {
    if (auto b = get<Bytes>(key)) return b->bytes;
    return std::nullopt;
}
bool InMemorySettingsStore::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void InMemorySettingsStore::put(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    if (failWrites) throw OrvelError("The settings could not be saved (disk full).");
    values_[std::string(key)] = std::move(value);
    ++writeCount;
}

void InMemorySettingsStore::setString(std::string_view key, const std::string& value) { put(key, value); }
void InMemorySettingsStore::setBoolean(std::string_view key, bool value) { put(key, value); }
void InMemorySettingsStore::setInteger(std::string_view key, std::int64_t value) { put(key, value); }
void InMemorySettingsStore::setNumber(std::string_view key, double value) { put(key, value); }
void InMemorySettingsStore::setData(std::string_view key, const std::string& bytes) { put(key, Bytes{bytes}); }

void InMemorySettingsStore::setDataEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::lock_guard lock(mutex_);
    if (failWrites) throw OrvelError("The settings could not be saved (disk full).");
    for (const auto& [key, bytes] : entries) values_[key] = Bytes{bytes};
    ++writeCount;
}

void InMemorySettingsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (failWrites) throw OrvelError("The settings could not be saved (disk full).");
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

}  // namespace orvel::testing
