#include "OrvelUI/Shell/CompanyModel.h"

#include "OrvelCore/People/CompanyProblem.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string describe(const std::exception& e) { return e.what(); }

}  // namespace

CompanyModel::CompanyModel(std::shared_ptr<CompanyStore> store, RecordEvent recordEvent, OnChange onChange,
                           std::shared_ptr<const Clock> clock, OnChange onShown)
    : Observable(CompanyModelState{.directory = store->load(), .lastFailure = std::nullopt}),
      store_(std::move(store)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      onShown_(std::move(onShown)),
      clock_(std::move(clock)) {}

std::vector<Office> CompanyModel::weighable() {
    std::vector<Office> out;
    for (const auto& office : Office::builtIn())
        if (OfficeDirectory::mayCarryStanding(office)) out.push_back(office);
    return out;
}

std::vector<Office> CompanyModel::renameable() {
    std::vector<Office> out;
    for (const auto& office : Office::builtIn())
        if (OfficeDirectory::mayBeRenamed(office)) out.push_back(office);
    return out;
}

bool CompanyModel::adoptLegacySeed(bool vaultExistedBeforeThisRun, bool vaultStoredFromTheStart) {
    bool seeded = false;
    try {
        seeded = store_->adoptLegacySeedIfNeeded(vaultExistedBeforeThisRun, vaultStoredFromTheStart);
    } catch (const std::exception&) {
        return false;  // not saved: the seed is offered again next launch
    }
    if (seeded) mutate([&](CompanyModelState& s) { s.directory = store_->load(); });
    return seeded;
}

std::string CompanyModel::weightSentence(std::optional<Significance> weight) {
    if (!weight) return "How much it matters is not stated.";
    return "You said it is " + text::lowercased(displayName(*weight)) + ": " + explanation(*weight);
}

void CompanyModel::add(const std::string& name, const std::string& purpose, const std::string& role,
                       Sensitivity defaultSensitivity, std::optional<Significance> significance,
                       std::optional<Office> id) {
    edit(name, [&](OfficeDirectory& d) {
        const Office office = id ? *id : Office(d.proposedID(name));
        d.add(Company{office, name, purpose, role, defaultSensitivity, significance, false});
        return Done{"Added the company " + d.name(office) + " as a new office, id " + quoted(office.rawValue) +
                        ". Its material defaults to " + displayName(defaultSensitivity) + ". " +
                        egressConsequence(defaultSensitivity) + " " + weightSentence(significance),
                    "company.create", office.rawValue, office};
    });
}

void CompanyModel::update(const Office& office, const Company& to) {
    edit(to.name, [&](OfficeDirectory& d) {
        const Company* before = d.company(office);
        const std::string oldName = before ? before->name : d.name(office);
        const auto oldWeight = before ? before->significance : std::nullopt;
        d.update(office, to);
        const std::string newName = d.name(office);
        const auto newWeight = d.company(office) ? d.company(office)->significance : std::nullopt;
        std::string sentence =
            text::canonicallyEqual(newName, oldName)
                ? "Edited the company " + newName + ". Its id is still " + quoted(office.rawValue) + "."
                : "Renamed the company " + quoted(oldName) + " to " + quoted(newName) + ". Its id is still " +
                      quoted(office.rawValue) + ", so every record filed under it is unchanged.";
        if (oldWeight != newWeight) sentence += " " + weightSentence(newWeight);
        return Done{sentence, "company.update", office.rawValue, office};
    });
}

void CompanyModel::archive(const Office& office) {
    const std::string name = directory().name(office);
    edit(name, [&](OfficeDirectory& d) {
        d.archive(office);
        return Done{"Archived the company " + name + ". Nothing was deleted — every record filed under " +
                        quoted(office.rawValue) +
                        " keeps its office, and the company stops being offered for new work.",
                    "company.archive", office.rawValue, office};
    });
}

void CompanyModel::restore(const Office& office) {
    const std::string name = directory().name(office);
    edit(name, [&](OfficeDirectory& d) {
        d.restore(office);
        return Done{"Restored the company " + name + ". It is offered for new work again.", "company.restore",
                    office.rawValue, office};
    });
}

void CompanyModel::weigh(const Office& office, std::optional<Significance> weight) {
    const std::string name = directory().name(office);
    edit(std::nullopt, [&](OfficeDirectory& d) {
        d.weigh(office, weight);
        if (weight)
            return Done{"Said " + name + " is " + text::lowercased(displayName(*weight)) + ": " + explanation(*weight) +
                            " It now counts in conflicts and in how much a thing's consequences weigh, alongside "
                            "the companies.",
                        "office.weigh", std::string(rawValue(*weight)), office};
        return Done{"Withdrew how much " + name +
                        " weighs. It is unstated again, and Orvel stops using it to weigh one thing against another.",
                    "office.weigh", "unstated", office};
    });
}

void CompanyModel::rename(const Office& office, const std::optional<std::string>& name) {
    const std::string before = directory().name(office);
    edit(std::nullopt, [&](OfficeDirectory& d) {
        d.renameBuiltIn(office, name);
        const std::string after = d.name(office);
        const std::string result = name && !name->empty() ? "renamed" : "default";
        if (text::canonicallyEqual(after, before))
            return Done{"Left " + before + " called " + before + ".", "office.rename", result, office};
        return Done{"Renamed " + before + " to " + after + ". Only the name changed — every record filed under " +
                        quoted(office.rawValue) + " is exactly where it was.",
                    "office.rename", result, office};
    });
}

void CompanyModel::dismissFailure() {
    mutate([](CompanyModelState& s) { s.lastFailure.reset(); });
}

void CompanyModel::edit(const std::optional<std::string>& preserved,
                        const std::function<Done(OfficeDirectory&)>& change) {
    OfficeDirectory next = directory();
    Done done;
    try {
        done = change(next);
    } catch (const CompanyProblem& problem) {
        auto f = failure(FailureKind::action, problem.message(),
                         "An office is a data boundary, not a label — two of them sharing an id would share each "
                         "other's records. Nothing was changed.",
                         "Choose a different name or id.", preserved);
        mutate([&](CompanyModelState& s) { s.lastFailure = f; });
        recordEvent_(OrvelEvent::failed(f));
        return;
    }
    // Shown only once kept: an unsaved company on screen would move the
    // next id on, and a retry would save it twice.
    try {
        store_->save(next);
    } catch (const std::exception& e) {
        auto f = failure(FailureKind::localService, "Orvel could not save the change to your companies.",
                         describe(e) + " The change was not kept; nothing was changed.",
                         "Check that Orvel's settings folder can be written, then make the change again.", preserved);
        mutate([&](CompanyModelState& s) { s.lastFailure = f; });
        recordEvent_(OrvelEvent::failed(f, done.office));
        return;
    }
    mutate([&](CompanyModelState& s) {
        s.directory = next;
        s.lastFailure.reset();
    });
    if (onShown_) onShown_(next);
    recordEvent_(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                            .kind = OrvelEventKind::userAction,
                            .summary = done.sentence,
                            .occurredAt = clock_->now(),
                            .actor = OrvelActor::user(),
                            .office = done.office,
                            .audit = AuditDetails{.action = done.action, .result = done.result}});
    onChange_(next);
}

OrvelFailure CompanyModel::failure(FailureKind kind, std::string summary, std::string detail, std::string recovery,
                                   std::optional<std::string> preserved) const {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = kind,
                        .severity = FailureSeverity::blocked,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::move(preserved),
                        .occurredAt = clock_->now(),
                        .actor = OrvelActor::user(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

}  // namespace orvel
