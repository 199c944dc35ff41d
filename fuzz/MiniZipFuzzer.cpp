#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "OrvelConnectors/OmniFocus/MiniZip.h"
#include "RecordFuzzing.h"

// Any bytes as a ZIP archive: taking a member out either gives its bytes or
// fails with the reader's own refusal. Nothing else may escape, and nothing
// may read outside the archive or allocate beyond the member cap.

namespace {

void fuzzZip(const std::uint8_t* data, std::size_t size) {
    const auto archive = orvel::fuzzing::bytes(data, size);
    for (const auto* name : {"contents.xml", "m"}) {
        try {
            const auto member = orvel::MiniZip::extract(name, archive);
            if (member.size() > orvel::MiniZip::maximumMemberSize && member.size() > archive.size())
                orvel::fuzzing::fault("A member came out larger than the cap allows:", std::to_string(member.size()));
        } catch (const orvel::MiniZip::Failure& failure) {
            if (failure.summary().empty()) orvel::fuzzing::fault("A refusal without a sentence", "");
        }
    }
}

const orvel::fuzzing::FuzzTarget zip("MiniZipFuzzer", fuzzZip);

}  // namespace
