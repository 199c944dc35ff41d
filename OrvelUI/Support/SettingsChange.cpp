/*
 * Makes a change to several settings all or nothing as far as the store allows, and words the
 * failure for the owner. changeSettingsTogether takes a typed copy of each key, runs the change,
 * and on an exception writes the copies back before passing it on; the two text functions turn
 * such an exception into a message.
 */
#include "OrvelUI/Support/SettingsChange.h"

#include <cstdint>
#include <optional>
#include <variant>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

namespace {

// A type of its own, so that in the variant raw bytes stay distinct from a string and go back
// through setData.
struct StoredSettingBytes {
    std::string bytes;
    friend bool operator==(const StoredSettingBytes&, const StoredSettingBytes&) = default;
};
using StoredSettingValue = std::variant<std::monostate, std::string, bool, std::int64_t, double, StoredSettingBytes>;

// The first typed reader that answers decides the type kept, so the order of these lines matters.
// An absent key gives monostate, which putSettingBack turns into a removal.
StoredSettingValue storedSettingValue(const SettingsStore& store, std::string_view key) {
    if (!store.contains(key)) return std::monostate{};
    if (auto v = store.string(key)) return *v;
    if (auto v = store.boolean(key)) return *v;
    if (auto v = store.integer(key)) return *v;
    if (auto v = store.number(key)) return *v;
    if (auto v = store.data(key)) return StoredSettingBytes{*v};
    return std::monostate{};
}

void putSettingBack(SettingsStore& store, const std::string& key, const StoredSettingValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) store.remove(key);
            else if constexpr (std::is_same_v<T, std::string>) store.setString(key, v);
            else if constexpr (std::is_same_v<T, bool>) store.setBoolean(key, v);
            else if constexpr (std::is_same_v<T, std::int64_t>) store.setInteger(key, v);
            else if constexpr (std::is_same_v<T, double>) store.setNumber(key, v);
            else store.setData(key, v.bytes);
        },
        value);
}

}  // namespace

void changeSettingsTogether(SettingsStore& store, const std::vector<std::string>& keys,
                            const std::function<void()>& change) {
    std::vector<StoredSettingValue> before;
    before.reserve(keys.size());
    // Read before the try: should reading throw, nothing has been changed and there is nothing to
    // put back. Keys missing from `keys` are not restored, so it must name everything `change`
    // writes.
    for (const auto& key : keys) before.push_back(storedSettingValue(store, key));
    try {
        change();
    } catch (...) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Keys the change never reached are not written again. A key listed twice is put back
            // once, as it already matches the second time.
            if (storedSettingValue(store, keys[i]) == before[i]) continue;
            try {
                putSettingBack(store, keys[i], before[i]);
            } catch (...) {
                // The store refuses this too; the caller reports the change as not kept.
            }
        }
        // Rethrows the error from `change`, not one met while putting values back, since those are
        // caught and finished inside the loop.
        throw;
    }
}

std::string settingsErrorText(const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is found. The owner-facing type is tried
    // first so that its summary wins over what(); a null pointer or a foreign type falls through
    // to the fixed words.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const OwnerFacingError& e) {
        return e.summary();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "no reason was given";
}

std::string settingsNotKept(std::string_view what, const std::exception_ptr& error) {
    auto reason = settingsErrorText(error);
    // The reason sits in brackets mid-sentence, so one final stop is taken off: "Disk full."
    // appears as "(Disk full)".
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return std::string(what) + " was not kept: Orvel could not save its settings (" + reason +
           "). Check that Orvel's settings folder can be written, then try again.";
}

}  // namespace orvel
