#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// A small read-only reader of ZIP archives held whole in memory: it takes
// one named member out, stored or DEFLATE-compressed, and refuses anything
// else with a sentence the owner can read. Member names are only compared,
// never turned into paths. The central directory's values govern; CRCs,
// data descriptors and the sizes repeated in local headers are not read.
class MiniZip {
public:
    class Failure;

    // The largest member the reader will inflate. A member declared larger
    // is refused before anything is allocated.
    static constexpr std::uint64_t maximumMemberSize = 256ull * 1024 * 1024;

    // The uncompressed bytes of the first member (in directory order) whose
    // name, read as UTF-8 with bad bytes replaced, is canonically equal to
    // `name`. Throws Failure.
    static std::string extract(std::string_view name, std::string_view archive);

    MiniZip() = delete;
};

class MiniZip::Failure : public OwnerFacingError {
public:
    enum class Case { entryNotFound, unsupported, corrupt, notAZipArchive };

    // The archive has no member of that name.
    static Failure entryNotFound(std::string name);
    // "ZIP64", "encryption", "compression method 12", ...
    static Failure unsupported(std::string feature);
    // The bytes contradict the format; `detail` says where.
    static Failure corrupt(std::string detail);
    static Failure notAZipArchive();

    Case kind() const noexcept { return case_; }
    // The name, feature or detail the failure carries; empty for notAZipArchive.
    const std::string& text() const noexcept { return text_; }
    std::string summary() const override;

    friend bool operator==(const Failure& a, const Failure& b) { return a.case_ == b.case_ && a.text_ == b.text_; }

private:
    Failure(Case c, std::string text);
    Case case_;
    std::string text_;
};

}  // namespace orvel
