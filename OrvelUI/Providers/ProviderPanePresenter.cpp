/*
 * Turns a snapshot of the provider settings into the finished wording, tints and enabled flags of
 * the provider pane. presentProviderPane fills the pane in turn: on-device models, the owner's
 * endpoints, the cloud provider, the daily budget, then what each sensitivity level may reach. It
 * changes no settings and makes no calls to a provider or keyring. Failures reach it through three
 * separate slots of the snapshot, and each is put beside the card or control it concerns.
 */
#include "OrvelUI/Providers/ProviderPanePresenter.h"

#include <fmt/format.h>

#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/ModelRouter/SpendLedger.h"

namespace orvel {

namespace {

// Rounds to cents and keeps both decimals, so 12.5 reads "$12.50" and 0 reads "$0.00".
std::string dollars(double amount) { return "$" + fmt::format("{:.2f}", amount); }

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A label's k is 1024 tokens: 8k is 8 × 1024 = 8192.
const std::vector<std::pair<std::string, std::int64_t>>& endpointWindowChoices() {
    static const std::vector<std::pair<std::string, std::int64_t>> choices{
        {"4k", 4096}, {"8k", 8192}, {"32k", 32768}, {"128k", 131072}};
    return choices;
}

ProviderPaneState presentProviderPane(const ProviderSettingsState& s) {
    ProviderPaneState pane;
    // Quoted by both the endpoint cards and the budget sentence; taking it from the ledger's
    // constant keeps the two texts in step with the limit.
    const auto perDay = std::to_string(SpendLedger::unpricedCallsPerDay);

    pane.onDevice.heading = {"On device", "Nothing leaves this machine."};
    pane.onDevice.providers = s.onDeviceProviders;
    pane.onDevice.note =
        s.onDeviceProviders.empty()
            ? "No model on this computer is set up yet. This build has no built-in model: run one on this computer "
              "and add it under Your own model. On-device models are free, private, and the only kind permitted to "
              "see Restricted material."
            : "Free, private, and the only kind permitted to see Restricted material.";

    pane.ownModelHeading = {"Your own model", "Ollama, LM Studio, LocalAI, or anything else speaking OpenAI's chat API."};
    for (const auto& endpoint : s.endpoints) {
        EndpointCardState card;
        const bool local = endpoint.isOnThisMachine();
        card.id = endpoint.id();
        if (!local) card.tint = PaletteToken::caution;
        card.residency = {endpoint.dataResidency().displayName(), local ? PaletteToken::vital : PaletteToken::caution,
                          false};
        card.model = endpoint.model();
        card.ceiling = {"Up to " + displayName(endpoint.sensitivityCeiling()),
                        local ? PaletteToken::vital : PaletteToken::textSecondary, false};
        card.completionsURL = endpoint.completionsURL();
        card.consequence = ProviderSettingsModel::consequence(endpoint);
        if (!local)
            card.unpricedNote = "Orvel does not know what this endpoint charges. Its calls are counted rather than "
                                "valued, and the count is capped alongside the money — " +
                                perDay + " a day while a daily budget is set.";
        // All endpoints share one outcome, so each card claims it by id. With endpoints A and B,
        // starting a test of B replaces A's answer: A's card goes back to plain and only B's shows
        // as checking.
        const auto& outcome = s.endpointOutcome;
        card.isChecking = outcome.kind == EndpointOutcome::Kind::checking && outcome.endpoint == endpoint.id();
        card.testEnabled = !card.isChecking;
        if (outcome.kind == EndpointOutcome::Kind::answered && outcome.endpoint == endpoint.id())
            card.answer = outcome.text;
        pane.endpoints.push_back(std::move(card));
    }
    // Looks only for blank entries, so a model name of two spaces keeps the button off. Whether
    // the address is usable is decided later, in ProviderSettingsModel::addEndpoint.
    pane.addEnabled = !text::trimmedSpacesAndTabs(s.endpointModelEntry).empty() &&
                      !text::trimmedSpacesAndTabs(s.endpointURLEntry).empty();
    pane.addNote =
        "An address on localhost is this machine, so a model there may see everything — including Restricted "
        "material no cloud model will ever be shown. Any other host is treated as somebody else's computer whatever "
        "its name suggests, and http:// to one of those is refused outright rather than sending your day across a "
        "network in the clear. A key, if you give one, goes straight into the desktop keyring.";
    // A failure carries a sentence but no endpoint id, so it cannot be matched to a card. It is
    // shown for the whole section, whether adding, testing or removing went wrong.
    if (s.endpointOutcome.kind == EndpointOutcome::Kind::failed) pane.endpointFailure = s.endpointOutcome.text;

    auto& cloud = pane.cloud;
    cloud.heading = {"Anthropic · Claude", "Stronger reasoning. Requires sending context off this device."};
    cloud.isLive = s.isCloudLive();
    cloud.isEnabled = s.isCloudEnabled;
    if (s.isCloudEnabled)
        cloud.consequences = {"Context up to Confidential may be sent to Anthropic.",
                              "Restricted material — Kivara, anything clinical — never is.",
                              "Every call is recorded in the audit trail with the exact context used.",
                              "You are billed by Anthropic for usage."};
    cloud.selected = s.selectedModel;
    cloud.selectedSummary = summary(s.selectedModel);
    cloud.hasKey = s.hasKey;
    // While this sentence is set, hasKey is not yet the keyring's answer.
    if (s.isAskingKeyring) cloud.keyAsking = "Asking the keyring whether it holds the key…";
    cloud.storeEnabled = !text::trimmedSpacesAndTabs(s.keyEntry).empty();
    cloud.keyHelp = "Get one from console.anthropic.com. It goes straight into the desktop keyring — not into the "
                    "Orvel Vault, not into this repository, and never into a log.";
    cloud.offNote = "Off. No context leaves this machine.";
    if (s.outcome.kind == ProviderKeyOutcome::Kind::failed) cloud.failure = s.outcome.message;
    // A refused change is said beside the control that made it.
    if (s.settingsFailure && s.settingsFailureAt == ProviderSettingsState::Setting::cloudSwitch)
        cloud.switchFailure = s.settingsFailure;
    if (s.settingsFailure && s.settingsFailureAt == ProviderSettingsState::Setting::cloudModel)
        cloud.modelFailure = s.settingsFailure;

    auto& budget = pane.budget;
    budget.heading = {"Daily budget", "Checked before each call, so it stops spending rather than reporting on it."};
    if (!s.dailyCapDollars) budget.tint = PaletteToken::caution;
    // The exact comparison with zero holds because the model derives this figure from whole cents:
    // no cents gives exactly 0.0, and a single cent already unmutes it.
    budget.spent = {dollars(s.spentTodayDollars), "Spent today", PaletteToken::goldBright, s.spentTodayDollars == 0};
    // Tests whether a cap exists, not its size: a cap of zero reads "$0.00" in the normal tone,
    // and only a missing one reads "None" in caution.
    budget.cap = {s.dailyCapDollars ? dollars(*s.dailyCapDollars) : "None", "Daily cap",
                  s.dailyCapDollars ? PaletteToken::goldBright : PaletteToken::caution, false};
    // The label drops decimals, so presets must be whole dollars: 1.25 would read "$1" while still
    // standing for 1.25.
    for (double preset : {1.0, 5.0, 20.0}) budget.presets.emplace_back("$" + fmt::format("{:.0f}", preset), preset);
    const auto n = std::to_string(s.unpricedCallsToday);
    budget.unpricedSentence =
        s.dailyCapDollars
            ? "Calls to endpoints Orvel cannot price are counted instead of valued: " + n + " of " + perDay + " today."
            : "With no cap, calls Orvel cannot price are not counted either — " + n + " so far today.";
    budget.footnote = "On-device models are free and keep working after the cap is reached — Orvel gets quieter, not "
                      "broken. The month, and where it went, is under Spend, next door.";
    if (s.settingsFailure && s.settingsFailureAt == ProviderSettingsState::Setting::dailyCap)
        budget.failure = s.settingsFailure;

    pane.reachHeading = {"What can reach which model",
                         "Enforced by the router before a request is built, not by prompt instruction."};
    // Every level but restricted takes the cloud wording, so a new level that must stay on the
    // device needs its own case here.
    for (auto sensitivity : allCases<Sensitivity>()) {
        const bool restricted = sensitivity == Sensitivity::restricted;
        pane.reach.push_back({{displayName(sensitivity), restricted ? PaletteToken::alarm : PaletteToken::cool, false},
                              restricted ? "On-device only. A cloud provider is refused before the request is built."
                                         : "May be sent to a permitted cloud model."});
    }
    return pane;
}

}  // namespace orvel
