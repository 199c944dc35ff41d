#include "OrvelConnectors/Slack/SlackWatchStore.h"

#include <algorithm>
#include <exception>
#include <map>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

using WatchMap = std::map<std::string, SlackConversationWatch>;

// The stored map, or the reason it could not be read (then empty).
std::optional<std::string> decodeInto(const std::optional<std::string>& bytes, WatchMap& map) {
    if (!bytes) return std::nullopt;
    try {
        map = decodeJson<WatchMap>(*bytes);
        return std::nullopt;
    } catch (const std::exception& e) {
        map.clear();
        return std::string(e.what());
    }
}

// Applies `fn` to the stored map and saves it when `fn` says it changed.
template <class Fn>
void change(const ClassificationSettings& settings, Fn&& fn) {
    settings.update([&](const std::optional<std::string>& stored) {
        ClassificationSettings::Change result;
        WatchMap map;
        result.unreadableBecause = decodeInto(stored, map);
        if (!fn(map)) return result;
        try {
            result.bytes = encodeJson(map);
        } catch (const std::exception&) {
            // A map that cannot be encoded leaves the stored one as it was.
        }
        return result;
    });
}

}  // namespace

SlackWatchStore::SlackWatchStore(std::shared_ptr<SettingsStore> defaults, SettingsFailureReporter reporter,
                                 std::shared_ptr<const Clock> clock)
    : settings_(std::move(defaults), settingsKey, "Slack conversations", std::move(reporter), std::move(clock)) {}

std::optional<SlackConversationWatch> SlackWatchStore::watch(const std::string& conversationID) const {
    WatchMap map;
    decodeInto(settings_.stored(), map);
    const auto it = map.find(conversationID);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::vector<SlackConversationWatch> SlackWatchStore::all() const {
    WatchMap map;
    decodeInto(settings_.stored(), map);
    std::vector<SlackConversationWatch> out;
    out.reserve(map.size());
    for (auto& [id, watch] : map) out.push_back(std::move(watch));
    std::stable_sort(out.begin(), out.end(), [](const SlackConversationWatch& a, const SlackConversationWatch& b) {
        if (a.isWatched != b.isWatched) return a.isWatched;
        if (a.isDirectMessage != b.isDirectMessage) return !a.isDirectMessage;
        return text::localizedCaseInsensitiveCompare(a.conversationName, b.conversationName) < 0;
    });
    return out;
}

std::vector<SlackConversationWatch> SlackWatchStore::watched() const {
    auto out = all();
    std::erase_if(out, [](const SlackConversationWatch& w) { return !w.isWatched; });
    return out;
}

void SlackWatchStore::set(SlackConversationWatch watch) const {
    watch.isDefault = false;
    change(settings_, [&](WatchMap& map) {
        map.insert_or_assign(watch.conversationID, watch);
        return true;
    });
}

void SlackWatchStore::reconcile(const std::vector<SlackConversationWatch>& fresh) const {
    if (fresh.empty()) return;
    change(settings_, [&](WatchMap& map) {
        bool changed = false;
        for (const auto& watch : fresh) {
            const auto [it, inserted] = map.try_emplace(watch.conversationID, watch);
            if (!inserted && it->second.conversationName != watch.conversationName) {
                it->second.conversationName = watch.conversationName;
                changed = true;
            }
            changed |= inserted;
        }
        return changed;
    });
}

void SlackWatchStore::removeAll() const { settings_.defaults()->remove(settingsKey); }

}  // namespace orvel
