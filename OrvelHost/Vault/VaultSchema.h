#pragma once

#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel::vaultschema {

// Brings the record store's tables and indexes up to date, in one
// transaction. Tables are only ever added to, so a store written by an
// earlier build opens unchanged.
void migrate(SqliteDatabase& database);

}  // namespace orvel::vaultschema
