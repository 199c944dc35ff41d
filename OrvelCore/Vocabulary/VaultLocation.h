#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// Where the Vault lives: one directory holding the manifest, the record
// store and the quarantine directory.
struct VaultLocation {
    std::filesystem::path directory;

    explicit VaultLocation(std::filesystem::path directory) : directory(std::move(directory)) {}

    // Looks up one environment variable; nullopt when unset.
    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    // The standard location on this system: "orvel" under $XDG_DATA_HOME, or
    // under ~/.local/share when that is unset, empty or not absolute. Nullopt
    // when neither it nor $HOME gives an absolute directory.
    static std::optional<VaultLocation> standard(const Environment& environment);

    std::filesystem::path manifestURL() const { return directory / "vault.json"; }
    std::filesystem::path storeURL() const { return directory / "records.store"; }
    std::filesystem::path quarantineDirectory() const { return directory / "quarantine"; }

    friend bool operator==(const VaultLocation&, const VaultLocation&) = default;
};

}  // namespace orvel
