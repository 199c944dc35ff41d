/*
 * Keeps each setting as a variant in an ordered map, so a value remembers the type it was written
 * with. Typed getters fetch a copy through one locked lookup and return nullopt when the held type
 * does not fit. Setters for single values funnel into one locked write, while the batch write and
 * the removal lock for themselves; all three run the failure check first and count a write last.
 */
#include "InMemorySettingsStore.h"

#include <cmath>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

std::optional<InMemorySettingsStore::Value> InMemorySettingsStore::find(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // The map's transparent comparator lets a string_view be looked up without building a
    // std::string.
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemorySettingsStore::throwIfFailing() {
    // The countdown moves even while `failWrites` is set, so changes refused by that flag use it
    // up too. With n = 2 the first change takes it to 1 and the second reaches 0 and throws; after
    // that it rests at 0.
    const bool numbered = untilFailure_ > 0 && --untilFailure_ == 0;
    if (failWrites || numbered) throw OrvelError(failureText);
}

void InMemorySettingsStore::failWriteNumber(int n) {
    std::lock_guard lock(mutex_);
    untilFailure_ = n;
}

void InMemorySettingsStore::put(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    // Throws before the map and the counter change, so a failed write is neither stored nor
    // counted.
    throwIfFailing();
    values_.insert_or_assign(std::string(key), std::move(value));
    ++writes_;
}

void InMemorySettingsStore::setDataEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    // The whole batch is one change: one failure check before the first entry and one counted
    // write, even for an empty list. If a key appears twice, the later entry wins.
    for (const auto& [key, bytes] : entries) values_.insert_or_assign(key, Data{bytes});
    ++writes_;
}

std::optional<std::string> InMemorySettingsStore::string(std::string_view key) const {
    auto v = find(key);
    // The pointer is null both for a missing key and for a value of another type, so callers
    // cannot tell the two apart here; `contains` can.
    if (auto* s = v ? std::get_if<std::string>(&*v) : nullptr) return *s;
    return std::nullopt;
}

std::optional<bool> InMemorySettingsStore::boolean(std::string_view key) const {
    auto v = find(key);
    if (auto* b = v ? std::get_if<bool>(&*v) : nullptr) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> InMemorySettingsStore::integer(std::string_view key) const {
    auto v = find(key);
    if (auto* i = v ? std::get_if<std::int64_t>(&*v) : nullptr) return *i;
    return std::nullopt;
}

std::optional<double> InMemorySettingsStore::number(std::string_view key) const {
    auto v = find(key);
    if (!v) return std::nullopt;
    if (auto* d = std::get_if<double>(&*v)) return *d;
    // A stored integer also reads as a number, so 3 comes back as 3.0. The reverse does not hold:
    // `integer` gives nullopt for a stored double. Integers beyond 2^53 may be rounded.
    if (auto* i = std::get_if<std::int64_t>(&*v)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string> InMemorySettingsStore::data(std::string_view key) const {
    auto v = find(key);
    if (auto* d = v ? std::get_if<Data>(&*v) : nullptr) return d->bytes;
    return std::nullopt;
}

bool InMemorySettingsStore::contains(std::string_view key) const { return find(key).has_value(); }

void InMemorySettingsStore::setString(std::string_view key, const std::string& value) { put(key, value); }
void InMemorySettingsStore::setBoolean(std::string_view key, bool value) { put(key, value); }
void InMemorySettingsStore::setInteger(std::string_view key, std::int64_t value) { put(key, value); }

void InMemorySettingsStore::setNumber(std::string_view key, double value) {
    // Refuses NaN and infinities before the shared write, so such a call neither counts nor
    // advances the failure countdown.
    if (!std::isfinite(value)) throw EncodeError("Settings cannot hold a number that is not finite.");
    put(key, value);
}

// The Data wrapper gives bytes their own variant type, so `string` does not return them and `data`
// does not return text.
void InMemorySettingsStore::setData(std::string_view key, const std::string& bytes) { put(key, Data{bytes}); }

void InMemorySettingsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    // A missing key is no error, and the call still counts as a write.
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    ++writes_;
}

int InMemorySettingsStore::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace orvel::testing
