#pragma once

#include <mutex>
#include <vector>

#include "OrvelCore/Records/MemoryRepository.h"

namespace orvel::testing {

// The reference memory store: records in the order first saved.
class InMemoryMemory final : public MemoryRepository {
public:
    std::optional<MemoryRecord> record(const MemoryRecordID& id) override;
    std::vector<MemoryRecord> records(std::optional<MemoryKind> kind, std::optional<Office> office,
                                      bool includeSuperseded) override;
    void save(const MemoryRecord& record) override;
    void supersede(const MemoryRecord& correction) override;

private:
    void store(const MemoryRecord& record);  // caller holds the mutex

    std::mutex mutex_;
    std::vector<MemoryRecord> records_;
};

}  // namespace orvel::testing
