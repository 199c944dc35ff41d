#pragma once

// What the screen models share when they write the owner's settings: a
// change of several keys that lands whole or not at all, and the sentence
// that says a change was not kept.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

// Runs `change`, which writes some of `keys`. When it throws, every one of
// `keys` is put back as it was before (as far as the store lets it) and the
// error goes on to the caller: a change of several keys does not stop
// half-way.
void changeSettingsTogether(SettingsStore& store, const std::vector<std::string>& keys,
                            const std::function<void()>& change);

// "<what> was not kept: Orvel could not save its settings (<reason>). Check
// that Orvel's settings folder can be written, then try again."
std::string settingsNotKept(std::string_view what, const std::exception_ptr& error);

// The error's own words: an owner-facing summary, else its message.
std::string settingsErrorText(const std::exception_ptr& error);

}  // namespace orvel
