#pragma once

#include <memory>

#include "OrvelCore/Authority/ConstitutionRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// The owner's constitution in the Vault's record store: at most one, kept
// whole.
class SqliteConstitution : public ConstitutionRepository {
public:
    explicit SqliteConstitution(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::optional<Constitution> load() const override;
    void save(const Constitution& constitution) override;
    void clear() override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
