/*
 * Fills the Vault pane of Settings from a snapshot of the services' state. The status block takes
 * one of three forms, depending on whether the Vault gives a summary, an error or neither; the
 * later sections on sync, export, portability and the build are the same in each case. It only
 * builds text and values: it opens, copies and exports nothing.
 */
#include "OrvelUI/Shell/VaultPanePresenter.h"

#include "OrvelCore/Vocabulary/VaultManifest.h"
#include "OrvelUI/Shell/VaultNoticePresenter.h"

namespace orvel {

VaultPaneState presentVaultPane(const ServicesState& services, const Calendar& calendar) {
    VaultPaneState out;
    out.vaultHeading = {"Orvel Vault",
                        "Your memory and operational history. Separate from the application, and yours to move."};
    const auto& vault = services.vaultState;
    // The summary is tried first, then the error; having neither means the Vault is still opening.
    // Facts and location are set only here, and the failure texts only in the error branch.
    if (const auto* summary = vault.summary()) {
        out.block = VaultPaneState::Block::open;
        out.status = {"Open and recording", "checkmark.seal", PaletteToken::vital};
        // The entry count comes from the services' state, while the other facts come from the
        // Vault's summary.
        out.facts = {{"Name", summary->displayName},
                     {"Format version", std::to_string(summary->formatVersion)},
                     {"Created under brief", summary->briefVersion},
                     {"Created", formatDate(summary->createdAt, DateStyle::medium, DateStyle::shortStyle, calendar)},
                     {"Journal entries", std::to_string(services.eventCount)}};
        out.location = summary->path;
    } else if (const auto* error = vault.error()) {
        out.block = VaultPaneState::Block::failed;
        // Uses the same title constant as the notice over the other sections, so both name the
        // failure alike.
        out.status = {vaultDidNotOpenTitle, "exclamationmark.triangle.fill", PaletteToken::alarm};
        out.failureSummary = error->summary();
        out.failureRecovery = error->recoveryAction();
        out.failureNote = "Orvel is still usable, but nothing you do this session is being recorded.";
    } else {
        // Only the status is set; block keeps its default.
        out.status = {"Opening…", "hourglass", PaletteToken::text};
    }

    out.syncHeading = {"Between your devices", "The Vault lives on this computer only."};
    out.syncLines = {
        {"This build has no sync between devices. To move the Vault, copy its folder while Orvel is closed.",
         "info.circle", PaletteToken::textSecondary}};

    out.exportHeading = {"Take it with you", "Orvel holds the only copy of some of this. Here is the way out."};
    out.exportPending = "Export arrives with the Vault export settings in a later build.";
    // The asterisks are part of the string, so the view receives them as they stand.
    out.exportNote =
        "Plain JSON, one file per kind, with a manifest explaining each. Not encrypted — treat the copy exactly as "
        "carefully as the Vault. API keys are **not** included: they live in the desktop keyring and never touch "
        "the Vault or an export.";

    out.revealLabel = "Show in File Manager";

    out.portabilityHeading = "Portability";
    out.portability =
        "Records are stored as JSON with string identifiers and stable field names. Orvel owns this data — not a "
        "persistence framework, not an operating-system vendor, not any model provider. The stored format is "
        "already the export format.";

    out.buildHeading = "This build";
    // This is the brief version compiled into the program. "Created under brief" above is the one
    // recorded in the Vault, so the two can differ.
    out.build = {{"Brief version", std::string(briefVersion)},
                 {"Network access", "Outbound only, for cloud providers"},
                 {"Encryption at rest",
                  "None: the Vault is a plain SQLite file in a folder only your account can open"},
                 {"Connectors", "Calendar, Slack, OmniFocus, Email, Photos, Contacts — see their tabs"},
                 {"Model providers", "See the Providers tab"}};
    return out;
}

}  // namespace orvel
