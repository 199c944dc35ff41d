/*
 * Defines two independent choices about a memory record, outside model access and retention, and
 * gives each value a text form. The two enums share no state, and the argument's type selects the
 * right displayName.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// Whether outside models may see a memory record.
enum class ExternalModelPolicy { denied, deidentifiedOnly, allowed };

// How long a memory record is kept.
enum class RetentionPolicy { permanent, compressible, transient };

template <>
struct EnumTraits<ExternalModelPolicy> {
    static constexpr std::string_view name = "ExternalModelPolicy";
    // These texts differ from the labels on screen: denied is "denied" here but "Local only" in
    // displayName.
    static constexpr std::array cases{
        std::pair{ExternalModelPolicy::denied, std::string_view{"denied"}},
        std::pair{ExternalModelPolicy::deidentifiedOnly, std::string_view{"deidentifiedOnly"}},
        std::pair{ExternalModelPolicy::allowed, std::string_view{"allowed"}}};
};

template <>
struct EnumTraits<RetentionPolicy> {
    static constexpr std::string_view name = "RetentionPolicy";
    // A new retention value needs a row here and a case in its displayName overload; the array's
    // size adjusts by itself.
    static constexpr std::array cases{std::pair{RetentionPolicy::permanent, std::string_view{"permanent"}},
                                      std::pair{RetentionPolicy::compressible, std::string_view{"compressible"}},
                                      std::pair{RetentionPolicy::transient, std::string_view{"transient"}}};
};

std::string displayName(ExternalModelPolicy value);
std::string displayName(RetentionPolicy value);

}  // namespace orvel
