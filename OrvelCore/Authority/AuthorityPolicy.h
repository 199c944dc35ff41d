#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"
#include "OrvelCore/Vocabulary/DataClass.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

struct AuthorityRequest;

// A standing grant of authority: one tier for the actions that match its
// action prefix, offices and data classes.
struct AuthorityPolicy {
    AuthorityPolicyID id;             // dotted, "policy.read.all"
    std::string name;                 // shown to the owner, quoted in reasons
    std::string actionPrefix;         // "*" for every action
    std::set<Office> offices;         // empty: every office
    std::set<DataClass> dataClasses;  // empty: any data
    AuthorityTier grantedTier = AuthorityTier::observe;
    ConfirmationChannel confirmationChannel = ConfirmationChannel::inApp;
    std::optional<std::int64_t> maxValueMinorUnits;  // none: no limit
    bool isRevocable = true;          // the engine does not read it
    bool isEnabled = true;            // a disabled policy matches nothing
    std::string justification;

    // Enabled; the action identifier begins with the prefix (plain,
    // case-sensitive, dots mean nothing; "*" matches all); the office is
    // covered; and, when the policy names data classes, the request shares
    // at least one of them.
    bool matches(const AuthorityRequest& request) const;
    // The prefix's length in characters (0 for "*"), plus 10 for naming
    // offices and 10 for naming data classes.
    int specificity() const;

    // The ten grants Orvel ships with, in the order the engine breaks ties by.
    static const std::vector<AuthorityPolicy>& orvelDefaults();

    friend bool operator==(const AuthorityPolicy&, const AuthorityPolicy&) = default;
};

template <>
struct Codec<AuthorityPolicy> {
    static Json encode(const AuthorityPolicy& value);
    static AuthorityPolicy decode(const Decoder& decoder);
};

}  // namespace orvel
