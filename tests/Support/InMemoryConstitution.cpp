/*
 * Holds one optional JSON text behind a mutex; save encodes into it and load decodes it anew.
 */
#include "Support/InMemoryConstitution.h"

#include "OrvelCore/Support/Json.h"

namespace orvel::testing {

std::optional<Constitution> InMemoryConstitution::load() const {
    std::lock_guard lock(mutex_);
    if (!stored_) return std::nullopt;
    return decodeJson<Constitution>(*stored_);
}

void InMemoryConstitution::save(const Constitution& constitution) {
    // Encoding comes first, so if it throws, the stored text and the pending failure stay
    // untouched.
    auto text = encodeJson(constitution);
    std::lock_guard lock(mutex_);
    if (failNextSave_) {
        // Cleared before throwing, so just one save fails.
        failNextSave_ = false;
        throw OrvelError("The constitution could not be saved.");
    }
    stored_ = std::move(text);
}

void InMemoryConstitution::clear() {
    std::lock_guard lock(mutex_);
    stored_.reset();
}

void InMemoryConstitution::storeText(std::string json) {
    std::lock_guard lock(mutex_);
    stored_ = std::move(json);
}

void InMemoryConstitution::failNextSave() {
    std::lock_guard lock(mutex_);
    failNextSave_ = true;
}

}  // namespace orvel::testing
