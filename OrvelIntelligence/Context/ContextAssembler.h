#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "OrvelCore/Authority/Constitution.h"
#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Vocabulary/CapabilityStatement.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelIntelligence/Context/SemanticIndex.h"

namespace orvel {

// Decides what a language model may read for one task. It gathers the system
// core (who Orvel is, the owner's constitution, how to speak, what Orvel can
// and cannot do, the office and the authority of the task), the live state,
// the last seven days of the journal, typed memory ranked by its likeness to
// the task, and the caller's evidence; leaves out what the request's office
// may not see or what lies above its sensitivity ceiling; trims to the token
// budget stage by stage (never the system core); and records every item left
// out with its reason.
//
// Thread-safe. The collaborators are guarded by the assembler's own lock,
// which is never held while the journal, memory or the index is called; each
// step of an assembly reads the collaborators current when it runs.
class ContextAssembler {
public:
    explicit ContextAssembler(Constitution constitution, std::shared_ptr<MemoryRepository> memory = nullptr,
                              std::shared_ptr<JournalRepository> journal = nullptr);

    void attach(std::shared_ptr<SemanticIndex> semantics);
    void attach(CapabilityStatement capabilities);
    void attach(OfficeDirectory offices);
    void attach(std::shared_ptr<MemoryRepository> memory, std::shared_ptr<JournalRepository> journal);
    void adopt(Constitution constitution);

    // Never fails: a source that is missing or fails adds nothing.
    AssembledContext assemble(const ContextRequest& request, const std::vector<ContextItem>& evidence) const;

private:
    struct Collaborators {
        std::shared_ptr<SemanticIndex> semantics;
        CapabilityStatement capabilities;
        OfficeDirectory offices;
        Constitution constitution;
        std::shared_ptr<MemoryRepository> memory;
        std::shared_ptr<JournalRepository> journal;
    };
    Collaborators current() const;

    mutable std::mutex mutex_;
    Collaborators state_;
};

}  // namespace orvel
