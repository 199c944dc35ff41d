/*
 * Keeps the conversation records through a map view built anew over the same settings entry for
 * each read or change. Reads work on their own copy of the map, which is then sorted and filtered.
 * Merging a fresh list runs inside one change call, whose callback reports whether anything was
 * altered.
 */
#include "OrvelConnectors/Slack/SlackWatchStore.h"

#include <algorithm>

#include "OrvelConnectors/Classification/ClassificationMap.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

using Watches = ClassificationMap<SlackConversationWatch, &SlackConversationWatch::conversationID>;

}  // namespace

SlackWatchStore::SlackWatchStore(std::shared_ptr<SettingsStore> defaults, SettingsFailureReporter reporter,
                                 std::shared_ptr<const Clock> clock)
    : settings_(std::move(defaults), settingsKey, "Slack conversations", std::move(reporter), std::move(clock)) {}

std::optional<SlackConversationWatch> SlackWatchStore::watch(const std::string& conversationID) const {
    const auto map = Watches(settings_).read();
    const auto it = map.find(conversationID);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::vector<SlackConversationWatch> SlackWatchStore::all() const {
    auto map = Watches(settings_).read();
    std::vector<SlackConversationWatch> out;
    out.reserve(map.size());
    for (auto& [id, watch] : map) out.push_back(std::move(watch));
    // False sorts before true, so the second test puts channels first. A watched direct message
    // still comes before an unwatched channel, because the watched flag is compared first.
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

void SlackWatchStore::set(SlackConversationWatch watch) const { Watches(settings_).set(std::move(watch)); }

void SlackWatchStore::reconcile(const std::vector<SlackConversationWatch>& fresh) const {
    if (fresh.empty()) return;
    Watches(settings_).change([&](Watches::Map& map) {
        bool changed = false;
        for (const auto& watch : fresh) {
            // An existing record is left untouched by try_emplace, so the owner's choice survives
            // and only the name can change below. An id listed twice in `fresh` takes the same
            // path the second time.
            const auto [it, inserted] = map.try_emplace(watch.conversationID, watch);
            if (!inserted && it->second.conversationName != watch.conversationName) {
                it->second.conversationName = watch.conversationName;
                changed = true;
            }
            // Accumulated with |=, so a later known conversation cannot clear an earlier change.
            changed |= inserted;
        }
        return changed;
    });
}

// Removes the whole entry without decoding it first.
void SlackWatchStore::removeAll() const { settings_.defaults()->remove(settingsKey); }

}  // namespace orvel
