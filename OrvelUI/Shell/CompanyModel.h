#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Shell/CompanyStore.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct CompanyModelState {
    OfficeDirectory directory{};
    std::optional<OrvelFailure> lastFailure{};

    friend bool operator==(const CompanyModelState&, const CompanyModelState&) = default;
};

// The screen model of the office directory: adds, edits, archives and
// restores companies, and weighs and renames the two built-in offices that
// allow it. Every successful edit is shown, saved, journaled as one
// sentence and handed on through `onChange`; a refused edit changes nothing
// and becomes `lastFailure`. An edit whose save fails is not shown either:
// it is reported as a failure, the directory stays as it was, and it is
// neither journaled as done nor handed on. `onShown` hears of every
// directory put on screen, so that what follows the screen (company mode)
// never disagrees with it.
// Needs no Vault; lives on the screen thread.
class CompanyModel final : public Observable<CompanyModelState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    using OnChange = std::function<void(const OfficeDirectory&)>;

    CompanyModel(std::shared_ptr<CompanyStore> store, RecordEvent recordEvent, OnChange onChange,
                 std::shared_ptr<const Clock> clock, OnChange onShown = {});

    const OfficeDirectory& directory() const { return state().directory; }
    const std::optional<OrvelFailure>& lastFailure() const { return state().lastFailure; }
    std::vector<Company> companies() const { return directory().activeCompanies(); }
    std::vector<Company> archived() const { return directory().archivedCompanies(); }
    static std::vector<Office> builtIn() { return Office::builtIn(); }
    static std::vector<Office> weighable();
    static std::vector<Office> renameable();

    // For the host, which knows whether the Vault existed before this run
    // and whether its manifest says its companies are stored from the start.
    bool adoptLegacySeed(bool vaultExistedBeforeThisRun, bool vaultStoredFromTheStart = false);
    Office proposedID(const std::string& name) const { return Office(directory().proposedID(name)); }

    void add(const std::string& name, const std::string& purpose, const std::string& role,
             Sensitivity defaultSensitivity, std::optional<Significance> significance,
             std::optional<Office> id = std::nullopt);
    void update(const Office& office, const Company& to);
    void archive(const Office& office);
    void restore(const Office& office);
    void weigh(const Office& office, std::optional<Significance> weight);
    void rename(const Office& office, const std::optional<std::string>& name);
    void dismissFailure();

    static std::string weightSentence(std::optional<Significance> weight);

private:
    struct Done {
        std::string sentence{};
        std::string action{};
        std::string result{};
        Office office{};
    };
    // Applies `change` to a copy; on success shows, saves, journals and
    // hands on; on a refusal records the failure with `preserved`.
    void edit(const std::optional<std::string>& preserved, const std::function<Done(OfficeDirectory&)>& change);
    OrvelFailure failure(FailureKind kind, std::string summary, std::string detail, std::string recovery,
                         std::optional<std::string> preserved) const;

    std::shared_ptr<CompanyStore> store_{};
    RecordEvent recordEvent_{};
    OnChange onChange_{};
    OnChange onShown_{};
    std::shared_ptr<const Clock> clock_{};
};

}  // namespace orvel
