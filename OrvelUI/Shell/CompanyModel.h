#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Shell/CompanyStore.h"
#include "OrvelUI/Support/SettingsWriter.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct CompanyModelState {
    OfficeDirectory directory{};
    std::optional<OrvelFailure> lastFailure{};
    // The office whose row or field `lastFailure` is about; none for a new
    // company, whose sheet says it.
    std::optional<Office> failedOffice{};

    friend bool operator==(const CompanyModelState&, const CompanyModelState&) = default;
};

// The screen model of the office directory: adds, edits, archives and
// restores companies, and weighs and renames the two built-in offices that
// allow it. Every edit is saved on the executor, one after another, each
// applied to the directory as stored when it runs; only once its save has
// landed is it shown, journaled as one sentence and handed on through
// `onChange`. A refused edit changes nothing and becomes `lastFailure`. An
// edit whose save fails is not shown either: it is reported as a failure,
// the directory stays as it was, and it is neither journaled as done nor
// handed on. `onShown` hears of every directory put on screen, so that what
// follows the screen (company mode) never disagrees with it. Each edit
// takes an optional `finished`, told on the screen thread whether it was
// kept. A company added while another add has not landed yet is ignored,
// as is archiving or restoring a company already being archived or
// restored, or editing a company, or weighing or renaming a built-in
// office, with the value last pressed for it before that landed: a second
// press adds or journals nothing twice, while another value pressed
// meanwhile lands after it.
// Needs no Vault; lives on the screen thread.
class CompanyModel final : public Observable<CompanyModelState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    using OnChange = std::function<void(const OfficeDirectory&)>;
    using Finished = std::function<void(bool kept)>;
    using Adopted = std::function<void(bool seeded)>;

    CompanyModel(std::shared_ptr<CompanyStore> store, RecordEvent recordEvent, OnChange onChange,
                 std::shared_ptr<const Clock> clock, std::shared_ptr<Executor> executor, OnChange onShown = {});
    ~CompanyModel();

    const OfficeDirectory& directory() const { return state().directory; }
    const std::optional<OrvelFailure>& lastFailure() const { return state().lastFailure; }
    std::vector<Company> companies() const { return directory().activeCompanies(); }
    std::vector<Company> archived() const { return directory().archivedCompanies(); }
    static std::vector<Office> builtIn() { return Office::builtIn(); }
    static std::vector<Office> weighable();
    static std::vector<Office> renameable();

    // For the host, which knows whether the Vault existed before this run
    // and whether its manifest says its companies are stored from the start.
    // Saved on the executor like every edit; once it landed, a seed is shown
    // (not journaled, not handed on) and `adopted` hears whether one was
    // stored. A refused seed leaves the directory as stored and becomes
    // `lastFailure`; nothing was stored, so the next open tries again. A
    // refused mark for a Vault made this run is not the owner's to see: its
    // manifest carries the same mark.
    void adoptLegacySeed(bool vaultExistedBeforeThisRun, bool vaultStoredFromTheStart = false,
                         Adopted adopted = {});
    Office proposedID(const std::string& name) const { return Office(directory().proposedID(name)); }

    void add(const std::string& name, const std::string& purpose, const std::string& role,
             Sensitivity defaultSensitivity, std::optional<Significance> significance,
             std::optional<Office> id = std::nullopt, Finished finished = {});
    void update(const Office& office, const Company& to, Finished finished = {});
    void archive(const Office& office, Finished finished = {});
    void restore(const Office& office, Finished finished = {});
    void weigh(const Office& office, std::optional<Significance> weight, Finished finished = {});
    void rename(const Office& office, const std::optional<std::string>& name, Finished finished = {});
    void dismissFailure();
    // Whether an edit is being saved.
    bool isSaving() const;

    static std::string weightSentence(std::optional<Significance> weight);

private:
    struct Done {
        std::string sentence{};
        std::string action{};
        std::string result{};
        Office office{};
    };
    using Change = std::function<Done(OfficeDirectory&)>;
    // Tries `change` on the directory shown, so that a refusal is said at
    // once; then, on the executor, applies it to the directory as stored
    // and saves it. Once that landed, shows, journals and hands on; on a
    // refusal records the failure with `preserved` and `about`.
    void edit(const std::optional<std::string>& preserved, std::optional<Office> about, Change change,
              Finished finished);
    // `office` is the one a failed save is journaled under.
    void refuse(const std::exception_ptr& error, const std::optional<std::string>& preserved,
                const std::optional<Office>& about, const std::optional<Office>& office);
    OrvelFailure failure(FailureKind kind, std::string summary, std::string detail, std::string recovery,
                         std::optional<std::string> preserved) const;

    std::shared_ptr<CompanyStore> store_{};
    RecordEvent recordEvent_{};
    OnChange onChange_{};
    OnChange onShown_{};
    std::shared_ptr<const Clock> clock_{};
    std::unique_ptr<SettingsWriter> writer_;
    bool adding_ = false;      // an add is being saved
    std::set<Office> moving_;  // companies being archived or restored
    // Per company, the edit last pressed and how many of its edits are
    // being saved; per built-in office, the same for its weighings and
    // renames.
    std::map<Office, std::pair<Company, int>> updating_;
    std::map<Office, std::pair<std::optional<Significance>, int>> weighing_;
    std::map<Office, std::pair<std::optional<std::string>, int>> renaming_;
};

}  // namespace orvel
