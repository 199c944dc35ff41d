// The grants Orvel ships with. The settings screen lists them; the engine
// evaluates them in this order, so an earlier policy wins a tie. No prefix
// here begins another, so no two of them match the same action.
#include "OrvelCore/Authority/AuthorityPolicy.h"

namespace orvel {

namespace {

// Builds one policy from the parts that differ between grants. The rest is the same for each:
// confirmation in the app, no value limit, and enabled from the start. A grant that needs another
// channel or a limit needs a further parameter here.
AuthorityPolicy grant(const char* id, const char* name, const char* prefix, std::set<Office> offices,
                      std::set<DataClass> dataClasses, AuthorityTier tier, bool revocable, const char* justification) {
    // Designated initialisers must follow the order in which AuthorityPolicy declares its members,
    // so reordering them there stops this from compiling.
    return AuthorityPolicy{
        .id = AuthorityPolicyID(id),
        .name = name,
        .actionPrefix = prefix,
        .offices = std::move(offices),
        .dataClasses = std::move(dataClasses),
        .grantedTier = tier,
        .confirmationChannel = ConfirmationChannel::inApp,
        .maxValueMinorUnits = std::nullopt,
        .isRevocable = revocable,
        .isEnabled = true,
        .justification = justification,
    };
}

// Lists the grants in the order the engine evaluates them, so moving an entry can change which
// policy wins. Reading is the one grant that cannot be revoked, and finance analysis is the one
// that names offices.
std::vector<AuthorityPolicy> makeDefaults() {
    using T = AuthorityTier;
    using D = DataClass;
    return {
        grant("policy.read.all", "Read and summarize", "read.", {}, {}, T::observe, false,
              "Reading and summarizing produces no external effect."),
        grant("policy.draft.all", "Draft and stage", "draft.", {}, {}, T::prepare, true,
              "Orvel may prepare work \u2014 drafts, proposed plans, agendas \u2014 without creating a commitment. "
              "Nothing leaves Orvel at this tier."),
        grant("policy.memory.write", "Write to memory", "memory.write", {}, {}, T::delegatedAutonomy, true,
              "Recording a fact, event, or note inside the Vault is internal, reversible by supersession, and fully "
              "journaled."),
        grant("policy.task.create", "Add a task Orvel proposed", "task.create", {}, {}, T::confirmToAct, true,
              "Orvel may work out that something you said is a commitment, and prepare the task \u2014 but adding it "
              "is A2, not A3. The reason is not blast radius: a task is trivially deleted. It is that a list which "
              "grows on its own stops being a list you trust, and an assistant quietly adding items is how people "
              "stop reading their own task manager."),
        grant("policy.project.status", "Update internal project status", "project.status", {}, {},
              T::delegatedAutonomy, true, "Brief \u00A713 names routine internal status updates as an A3 example."),
        grant("policy.email.send", "Send email", "email.send", {}, {D::communication}, T::confirmToAct, true,
              "Sending creates an external commitment on your behalf."),
        grant("policy.calendar.write", "Create or change calendar events", "calendar.write", {}, {D::calendar},
              T::confirmToAct, true, "Scheduling commits your time, which Orvel exists to protect."),
        grant("policy.publish", "Publish public content", "publish.", {}, {D::publicContent}, T::confirmToAct, true,
              "Publication is public, attributable, and hard to retract."),
        grant("policy.delete", "Delete records", "delete.", {}, {}, T::confirmToAct, true,
              "Deletion is the least reversible thing Orvel can do to your data."),
        grant("policy.finance.analyze", "Analyze finances", "finance.analyze", {Office::homeOffice(), Office::kpvOperations()},
              {D::financial}, T::observe, true,
              "The Home Office function recommends only. Analysis is permitted; execution of trades and transfers is "
              "prohibited outright and is not expressible as a policy."),
    };
}

}  // namespace

// Gives callers the one shared, read-only list by reference; it lives until the program ends.
const std::vector<AuthorityPolicy>& AuthorityPolicy::orvelDefaults() {
    // Built on the first call. The language makes this initialisation thread-safe, and if
    // makeDefaults() throws, the next call tries again.
    static const std::vector<AuthorityPolicy> defaults = makeDefaults();
    return defaults;
}

}  // namespace orvel
