#pragma once

// Setting an earlier record store aside, inside the Vault's "quarantine"
// directory. A store in WAL mode is three files: "records.store" and, while
// it is in use or after a crash, "records.store-wal" (which may hold
// committed records) and "records.store-shm". They move together, under one
// name, or not at all: a log parted from its store is lost to it, and SQLite
// discards a log it finds beside a different store.

#include <filesystem>
#include <optional>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/VaultLocation.h"

namespace orvel::vaultquarantine {

// Moves the record store, with its log files, into quarantine as
// "records.<time>.store" (adding "-2", "-3", ... until the name is free for
// all three files). Makes the quarantine directory when it is missing. A
// move that fails part-way is undone; one cut short by the process ending is
// finished by the next `finishInterruptedMove`. Gives the store's new path.
// Throws files::FileError.
std::filesystem::path moveStore(const VaultLocation& location, Instant now);

// Finishes a move that `moveStore` began in a process that ended before it
// was done: the log files follow the store to its new name. Gives that name
// when a move was finished; nothing when none was under way. Throws
// files::FileError.
std::optional<std::filesystem::path> finishInterruptedMove(const VaultLocation& location);

// The first of the store's log files that is there without being moved,
// if any.
std::optional<std::filesystem::path> leftoverLog(const VaultLocation& location);

}  // namespace orvel::vaultquarantine
