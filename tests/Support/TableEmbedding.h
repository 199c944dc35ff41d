#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "OrvelIntelligence/Context/SentenceEmbedding.h"

namespace orvel::testing {

// An embedding that looks vectors up by exact text (nothing for any other
// text) and counts how often each text is embedded. Thread-safe.
class TableEmbedding : public SentenceEmbedding {
public:
    explicit TableEmbedding(std::map<std::string, std::vector<double>> table) : table_(std::move(table)) {}

    std::optional<std::vector<double>> vector(std::string_view text) const override {
        std::lock_guard lock(mutex_);
        ++calls_[std::string(text)];
        const auto found = table_.find(std::string(text));
        if (found == table_.end()) return std::nullopt;
        return found->second;
    }
    int calls(const std::string& text) const {
        std::lock_guard lock(mutex_);
        const auto found = calls_.find(text);
        return found == calls_.end() ? 0 : found->second;
    }
    int totalCalls() const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& entry : calls_) n += entry.second;
        return n;
    }

private:
    std::map<std::string, std::vector<double>> table_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, int> calls_;
};

}  // namespace orvel::testing
