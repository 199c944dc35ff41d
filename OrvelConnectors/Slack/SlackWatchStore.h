#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Classification/ClassificationSettings.h"
#include "OrvelConnectors/Slack/SlackConversationWatch.h"

namespace orvel {

// The Slack conversations Orvel knows and the owner's choices for each,
// kept in the settings under "orvel.connectors.slackWatch" as one JSON
// object from conversation id to record. Caches nothing: every operation
// reads the stored map again. Changes are serialised with the other
// classification maps; a stored map that does not decode reads as empty and
// is set aside, never overwritten, by the next change.
class SlackWatchStore {
public:
    static constexpr const char* settingsKey = "orvel.connectors.slackWatch";

    explicit SlackWatchStore(std::shared_ptr<SettingsStore> defaults, SettingsFailureReporter reporter = {},
                             std::shared_ptr<const Clock> clock = SystemClock::shared());

    std::optional<SlackConversationWatch> watch(const std::string& conversationID) const;
    // Watched before unwatched, then channels before direct and group
    // messages, then by name in the owner's collation ignoring case.
    std::vector<SlackConversationWatch> all() const;
    // `all()` without the unwatched ones.
    std::vector<SlackConversationWatch> watched() const;
    // Stores the owner's choice under its conversation id, no longer a default.
    void set(SlackConversationWatch watch) const;
    // Merges the conversations Slack just listed: new ones are added as
    // given, known ones only take their new name, missing ones stay. Writes
    // only when something changed; an empty list changes nothing.
    void reconcile(const std::vector<SlackConversationWatch>& fresh) const;
    // Forgets every conversation.
    void removeAll() const;

private:
    ClassificationSettings settings_;
};

}  // namespace orvel
