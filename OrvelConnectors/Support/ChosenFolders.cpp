/*
 * Stores one source's chosen folders as JSON under the key given at construction, and filters out
 * relative paths both on saving and on reading.
 */
#include "OrvelConnectors/Support/ChosenFolders.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"

namespace orvel {

ChosenFolders::ChosenFolders(std::shared_ptr<SettingsStore> settings, std::string key)
    : settings_(std::move(settings)), key_(std::move(key)) {}

std::vector<std::filesystem::path> ChosenFolders::folders() const {
    const auto bytes = settings_->data(key_);
    if (!bytes) return {};
    std::vector<std::string> stored;
    try {
        stored = decodeJson<std::vector<std::string>>(*bytes);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<std::filesystem::path> out;
    for (const auto& s : stored)
        if (std::filesystem::path p(s); p.is_absolute()) out.push_back(std::move(p));
    return out;
}

void ChosenFolders::set(const std::vector<std::filesystem::path>& folders) const {
    std::vector<std::string> kept;
    for (const auto& f : folders) {
        // Duplicates are compared after normalising by text alone: "/a/./b" and "/a/b" are one
        // folder, while "/a/b/" keeps its slash and counts separately. Links are not resolved.
        const auto text = f.lexically_normal().string();
        if (f.is_absolute() && std::find(kept.begin(), kept.end(), text) == kept.end()) kept.push_back(text);
    }
    settings_->setData(key_, encodeJson(kept));
}

void ChosenFolders::forget() const { settings_->remove(key_); }

std::function<std::vector<std::filesystem::path>()> ChosenFolders::reader() const {
    // Captures a copy, so the function may outlive this object, and it reads the settings again at
    // each call.
    return [chosen = *this] { return chosen.folders(); };
}

}  // namespace orvel
