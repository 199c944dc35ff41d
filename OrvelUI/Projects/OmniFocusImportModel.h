#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelConnectors/OmniFocus/OmniFocusImport.h"
#include "OrvelConnectors/OmniFocus/OmniFocusStore.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelUI/Shell/FilePicking.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// What the last operation of the import came to.
struct OmniFocusOutcome {
    enum class Kind { previewed, imported, failed, idle, reading };

    Kind kind = Kind::idle;
    OmniFocusImport::Summary summary{};  // previewed, imported
    std::string failureSummary{};        // failed
    std::string recovery{};              // failed; empty when the summary says it

    static OmniFocusOutcome idle() { return {}; }
    static OmniFocusOutcome reading() { return {Kind::reading}; }
    static OmniFocusOutcome previewed(OmniFocusImport::Summary s) { return {Kind::previewed, s}; }
    static OmniFocusOutcome imported(OmniFocusImport::Summary s) { return {Kind::imported, s}; }
    static OmniFocusOutcome failed(std::string summary, std::string recovery) {
        return {Kind::failed, {}, std::move(summary), std::move(recovery)};
    }

    friend bool operator==(const OmniFocusOutcome&, const OmniFocusOutcome&) = default;
};

struct OmniFocusImportState {
    OmniFocusOutcome outcome{};
    std::optional<std::string> chosenPath{};
    std::optional<Instant> databaseLastWritten{};
    std::vector<OmniFocusFolderClassification> classifications{};  // in folder-name order
    OfficeDirectory offices = OfficeDirectory::builtInsOnly();
    bool includeCompleted = false;
    bool isReady = false;     // a task store is attached
    bool hasPending = false;  // a previewed plan waits to be written
    bool isImporting = false;
    // How far the database read has got, while one runs.
    std::optional<OmniFocusStore::Progress> progress{};

    bool isChosen() const { return chosenPath.has_value(); }
    // Written only once per preview, never while the outcome is being worked out.
    bool canImport() const { return hasPending && isReady && outcome.kind != OmniFocusOutcome::Kind::reading; }
    std::vector<OmniFocusFolderClassification> unclassified() const;

    friend bool operator==(const OmniFocusImportState&, const OmniFocusImportState&) = default;
};

// The one-time migration of an OmniFocus database into the Vault's own task
// system: the owner picks the ".ofocus" folder, a preview reads it and plans
// what would come across, an import writes that plan in one call, and each
// OmniFocus folder can be filed under an office with a sensitivity. It never
// writes to OmniFocus. Reads and writes run through the executor; the state
// lives on the screen thread.
//
// Every preview carries a generation, and only the newest may set the plan
// and the outcome; an import starts a new generation when it begins and
// again when it ends, so a plan worked out before the import wrote can never
// be written a second time.
class OmniFocusImportModel final : public Observable<OmniFocusImportState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    using OnChange = std::function<void()>;
    using Pick = std::function<void(const FilePicking::Request&, FilePicking::Answer)>;

    struct Wiring {
        std::shared_ptr<OmniFocusStore> store;
        OmniFocusFolderStore folders;
        std::shared_ptr<TaskRepository> tasks;  // none until the Vault opens
        RecordEvent recordEvent;
        OnChange onChange;
        Pick pick;                        // the folder dialog
        std::filesystem::path homeFolder;  // where the dialog starts
        std::shared_ptr<Executor> executor;
        std::shared_ptr<const Clock> clock;
    };

    explicit OmniFocusImportModel(Wiring wiring);

    void attach(std::shared_ptr<TaskRepository> tasks);
    void setOffices(OfficeDirectory offices);
    void setIncludeCompleted(bool include);

    // Reads what the stores already know: the chosen folder, when it was
    // last written, the folder classifications.
    void load(std::function<void()> then = {});
    void chooseDatabase(std::function<void()> then = {});
    void preview(std::function<void()> then = {});
    void performImport(std::function<void()> then = {});
    void dismissOutcome();
    void classify(const std::string& folder, const Office& office, Sensitivity sensitivity,
                  std::function<void()> then = {});

    // How recently OmniFocus wrote the database; none before a date is known.
    std::optional<std::string> freshnessNote(Instant now) const;

private:
    void setOutcome(OmniFocusOutcome outcome);

    Wiring w_;
    std::shared_ptr<const OmniFocusImport::Result> pending_;
    unsigned long generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel
