/*
 * Turns a Vault error into the warning shown over a section.
 */
#include "OrvelUI/Shell/VaultNoticePresenter.h"

namespace orvel {

std::optional<VaultNotice> presentVaultNotice(const VaultState& vault, OrvelSection section) {
    // Tests for an error, not for an open Vault, so one that is still opening raises no warning.
    if (!vault.error() || section == OrvelSection::settings) return std::nullopt;
    return VaultNotice{
        .title = vaultDidNotOpenTitle,
        .sentence = "Nothing here could be read from it, and nothing you do is being kept. Settings \u203A Vault says "
                    "why and what to do.",
        .symbol = "exclamationmark.triangle.fill",
        .tone = PaletteToken::alarm,
    };
}

}  // namespace orvel
