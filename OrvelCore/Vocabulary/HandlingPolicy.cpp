/*
 * Gives both handling policies the labels a person reads, with one overload of displayName for
 * each enum and an empty string for a value outside its cases.
 */
#include "OrvelCore/Vocabulary/HandlingPolicy.h"

namespace orvel {

std::string displayName(ExternalModelPolicy value) {
    switch (value) {
        case ExternalModelPolicy::denied: return "Local only";
        case ExternalModelPolicy::deidentifiedOnly: return "De-identified only";
        case ExternalModelPolicy::allowed: return "External models permitted";
    }
    return {};
}

std::string displayName(RetentionPolicy value) {
    switch (value) {
        case RetentionPolicy::permanent: return "Permanent";
        case RetentionPolicy::compressible: return "Compress over time";
        case RetentionPolicy::transient: return "Transient";
    }
    return {};
}

}  // namespace orvel
