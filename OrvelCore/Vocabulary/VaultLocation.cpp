/*
 * Picks the Vault's directory from environment variables read through a caller-supplied lookup. It
 * never touches the disk, so the directory it names may not exist yet.
 */
#include "OrvelCore/Vocabulary/VaultLocation.h"

namespace orvel {

namespace {
// Only absolute paths count; a relative one is ignored as invalid.
std::optional<std::filesystem::path> absoluteVariable(const VaultLocation::Environment& environment,
                                                      std::string_view name) {
    auto value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}
}  // namespace

std::optional<VaultLocation> VaultLocation::standard(const Environment& environment) {
    // A relative value such as "data" falls through to HOME, where "/home/a" gives
    // "/home/a/.local/share/orvel".
    if (auto dataHome = absoluteVariable(environment, "XDG_DATA_HOME"))
        return VaultLocation(*dataHome / "orvel");
    if (auto home = absoluteVariable(environment, "HOME"))
        return VaultLocation(*home / ".local" / "share" / "orvel");
    return std::nullopt;
}

}  // namespace orvel
