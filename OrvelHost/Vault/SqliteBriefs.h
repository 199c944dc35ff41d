#pragma once

#include <memory>

#include "OrvelCore/Interruptions/BriefRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Daily briefs in the Vault's record store, with their date beside them for
// the read by span.
class SqliteBriefs : public BriefRepository {
public:
    explicit SqliteBriefs(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    void save(const DailyBrief& brief) override;
    std::vector<DailyBrief> briefs(const DateInterval& dates) const override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
