/*
 * Decides whether a policy covers a request, scores how narrowly the policy is written, and
 * converts policies to and from JSON. Matching narrows step by step, from enabled to action,
 * office and data class, and the first failed test ends it. The score looks at the policy alone,
 * not at any request.
 */
#include "OrvelCore/Authority/AuthorityPolicy.h"

#include <algorithm>

#include "OrvelCore/Authority/AuthorityRequest.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

constexpr std::string_view everyAction = "*";

}  // namespace

bool AuthorityPolicy::matches(const AuthorityRequest& request) const {
    if (!isEnabled) return false;
    // The star is special only as the whole prefix; "mail.*" would be compared literally and would
    // not match "mail.send".
    if (actionPrefix != everyAction && !request.action.identifier.starts_with(actionPrefix)) return false;
    if (!offices.empty() && !offices.contains(request.office)) return false;
    if (dataClasses.empty()) return true;
    // A request that lists no data classes fails here, because any_of over an empty range is
    // false.
    return std::any_of(request.dataClasses.begin(), request.dataClasses.end(),
                       [&](DataClass c) { return dataClasses.contains(c); });
}

int AuthorityPolicy::specificity() const {
    // A nine-character prefix scores 9, or 19 with offices named and 29 with data classes too. A
    // bare star naming both scores 20, so it can outrank a longer-looking prefix that names
    // neither.
    int score = actionPrefix == everyAction ? 0 : static_cast<int>(text::graphemeCount(actionPrefix));
    if (!offices.empty()) score += 10;
    if (!dataClasses.empty()) score += 10;
    return score;
}

Json Codec<AuthorityPolicy>::encode(const AuthorityPolicy& value) {
    Json out{{"id", orvel::encode(value.id)},
             {"name", value.name},
             {"actionPrefix", value.actionPrefix},
             {"offices", orvel::encode(value.offices)},
             {"dataClasses", orvel::encode(value.dataClasses)},
             {"grantedTier", orvel::encode(value.grantedTier)},
             {"confirmationChannel", orvel::encode(value.confirmationChannel)}};
    putOptional(out, "maxValueMinorUnits", value.maxValueMinorUnits);
    out["isRevocable"] = value.isRevocable;
    out["isEnabled"] = value.isEnabled;
    out["justification"] = value.justification;
    return out;
}

AuthorityPolicy Codec<AuthorityPolicy>::decode(const Decoder& decoder) {
    decoder.expectObject();
    // The initialisers must follow the struct's declaration order. Only the value limit is read as
    // optional, so the struct's defaults for fields such as isEnabled do not stand in for missing
    // keys.
    return AuthorityPolicy{
        .id = decoder.required<AuthorityPolicyID>("id"),
        .name = decoder.required<std::string>("name"),
        .actionPrefix = decoder.required<std::string>("actionPrefix"),
        .offices = decoder.required<std::set<Office>>("offices"),
        .dataClasses = decoder.required<std::set<DataClass>>("dataClasses"),
        .grantedTier = decoder.required<AuthorityTier>("grantedTier"),
        .confirmationChannel = decoder.required<ConfirmationChannel>("confirmationChannel"),
        .maxValueMinorUnits = decoder.optional<std::int64_t>("maxValueMinorUnits"),
        .isRevocable = decoder.required<bool>("isRevocable"),
        .isEnabled = decoder.required<bool>("isEnabled"),
        .justification = decoder.required<std::string>("justification"),
    };
}

}  // namespace orvel
