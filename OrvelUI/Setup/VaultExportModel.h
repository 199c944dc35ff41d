#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Shell/FilePicking.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct VaultExportOutcome {
    enum class Case { idle, writing, wrote, failed };
    Case kind = Case::idle;
    std::string summary{};  // wrote: what the export said it wrote; failed: the sentence
    std::string path{};     // wrote: where
    // wrote: when showing the file in the file manager did not work, the
    // sentence saying so, which names the folder; else empty.
    std::string revealProblem{};

    friend bool operator==(const VaultExportOutcome&, const VaultExportOutcome&) = default;
};

struct VaultExportState {
    VaultExportOutcome outcome{};
    bool isReady() const { return outcome.kind != VaultExportOutcome::Case::writing; }

    friend bool operator==(const VaultExportState&, const VaultExportState&) = default;
};

// The Vault pane's export: asks where, has the host's export write there
// off the screen thread, keeps the result, journals a written export, and
// shows the written file in the file manager, or says where it is when no
// file manager opens.
class VaultExportModel final : public Observable<VaultExportState> {
public:
    // Writes the Vault to the path and says in one sentence what it wrote;
    // throws when it could not. Runs off the screen thread.
    using Export = std::function<std::string(const std::filesystem::path&)>;

    VaultExportModel(Export exporter, SettingsRecordEvent recordEvent, std::shared_ptr<FilePicking> picking,
                     std::shared_ptr<Executor> executor, Calendar calendar);
    ~VaultExportModel() { *alive_ = false; }

    // "Orvel Vault 2026-12-15", in the calendar's zone, Western digits.
    static std::string suggestedName(Instant now, const Calendar& calendar);

    void chooseAndExport(Instant now);
    void reveal();
    void dismiss();

private:
    void exportTo(const std::filesystem::path& destination, Instant now);

    Export export_;
    SettingsRecordEvent recordEvent_;
    std::shared_ptr<FilePicking> picking_;
    std::shared_ptr<Executor> executor_;
    Calendar calendar_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
