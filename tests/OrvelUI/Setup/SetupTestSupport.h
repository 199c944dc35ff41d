#pragma once

// What the setup and settings model tests share: a journal that keeps what
// it is given, a change counter, and a check that no entry holds a secret.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Support/Json.h"

namespace orvel::testing {

struct SettingsJournalSpy {
    std::vector<OrvelEvent> events;
    int changes = 0;

    auto recorder() {
        return [this](const OrvelEvent& e) { events.push_back(e); };
    }
    auto onChange() {
        return [this] { ++changes; };
    }
    const OrvelEvent& last() const { return events.back(); }
    std::string action() const { return events.empty() ? "" : events.back().audit->action; }
    // No entry, in any field, holds `secret`.
    void expectNowhere(const std::string& secret) const {
        for (const auto& e : events) EXPECT_EQ(encodeJson(e).find(secret), std::string::npos);
    }
};

}  // namespace orvel::testing
