#pragma once

#include <concepts>

#include "OrvelCore/Authority/AuthorityRequest.h"
#include "OrvelCore/Authority/OrvelActionDescriptor.h"

namespace orvel {

// A concrete change Orvel wants to make on the owner's behalf. Nothing
// applies one before the policy engine has sanctioned it.
class OrvelAction {
public:
    virtual ~OrvelAction() = default;

    // Names the action and describes it for the owner; built afresh on
    // every call.
    virtual OrvelActionDescriptor descriptor() const = 0;
    // Whether carrying the action out changes the owner's records. Such an
    // action is never sanctioned at the observe or prepare tiers.
    virtual bool changesOwnerRecords() const = 0;
};

// What sanctioning needs of an action: the contract, and the request the
// action itself puts to the engine for a requester and a time.
template <class A>
concept SanctionableAction = std::derived_from<A, OrvelAction> && std::copy_constructible<A> &&
                             requires(const A& action, const OrvelActor& by, Instant at) {
                                 { action.authorityRequest(by, at) } -> std::same_as<AuthorityRequest>;
                             };

}  // namespace orvel
