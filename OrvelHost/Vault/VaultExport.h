#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Writes a plain, unencrypted JSON copy of every record the Vault holds to
// one file: {"format": "orvel.vault.export", "version": 1, "records": {
// "<kind>": [record, ...], ...}}, each record exactly as stored. Secrets
// never live in the Vault, so none reaches the copy. The file is written
// beside its destination under a temporary name with mode 0600, flushed to
// disk and renamed into place; on any failure the temporary file is removed
// and the destination is left as it was. Rows are read in batches, so the
// database is never held for long. Throws OrvelError; the sentence it
// returns says what was written.
class VaultExport {
public:
    // Told the records written so far and the total; on the export's thread.
    using Progress = std::function<void(std::int64_t written, std::int64_t total)>;

    explicit VaultExport(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::string write(const std::filesystem::path& destination, const Progress& progress = {}) const;

    // The record kinds, in the order written.
    static const std::vector<std::string>& kinds();

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
