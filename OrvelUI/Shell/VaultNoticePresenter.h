#pragma once

#include <optional>
#include <string>

#include "OrvelUI/Shell/OrvelSection.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

// The words every screen uses for a Vault that failed to open.
inline constexpr const char* vaultDidNotOpenTitle = "The Vault did not open";

// The line over a section while the Vault it reads has failed to open, so
// that an empty screen is never taken for an empty day.
struct VaultNotice {
    std::string title{};
    std::string sentence{};
    std::string symbol{};
    PaletteToken tone = PaletteToken::alarm;

    friend bool operator==(const VaultNotice&, const VaultNotice&) = default;
};

// None while the Vault opens or is open, and on Settings, whose Vault pane
// says it in full.
std::optional<VaultNotice> presentVaultNotice(const VaultState& vault, OrvelSection section);

}  // namespace orvel
