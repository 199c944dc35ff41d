/*
 * Keeps the state behind the provider settings and carries the owner's changes to the settings
 * store, the keyring and the model router. A change usually runs in two steps: writer_ performs
 * the slow write, then a completion updates the state, brings the router into line and journals
 * what happened. A refused write leaves the setting as it was and only records a sentence to show.
 * The constructor loads what is stored, and restore then has to be called to give the router its
 * providers and spending limit.
 */
#include "OrvelUI/Providers/ProviderSettingsModel.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Providers/AnthropicProvider.h"
#include "OrvelIntelligence/Providers/EndpointAddress.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"
#include "OrvelUI/Support/KeyringQuestion.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

namespace {

// syncCloudProvider unregisters by this id, so it must equal the id under which AnthropicProvider
// registers itself.
constexpr const char* anthropicID = "anthropic.claude";
constexpr const char* storeRefused = "The keyring refused to store the key.";
constexpr const char* removeRefused = "The keyring refused to remove the key.";

// printf's "%.2f" and "%.1f", whatever the process locale.
std::string twoPlaces(double value) { return fmt::format("{:.2f}", value); }
std::string onePlace(double value) { return fmt::format("{:.1f}", value); }

// Rethrows the stored exception so that its type can pick the sentence. A SecretStoreError
// explains itself; anything else, such as the runtime_error thrown when there is no secret store,
// gives the fallback, so its raw text never reaches the owner.
std::string secretFailure(const std::exception_ptr& error, const char* fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const SecretStoreError& e) {
        return e.summary();
    } catch (...) {
        return fallback;
    }
}

// Cloud use is off unless the settings say otherwise, and a stored model name that matches no
// ClaudeModel gives opus5.
ProviderSettingsState initialState(SettingsStore& defaults, bool hasSecrets) {
    ProviderSettingsState s;
    s.isCloudEnabled = defaults.boolean(ProviderSettingsModel::cloudEnabledKey).value_or(false);
    s.selectedModel = fromRawValue<ClaudeModel>(defaults.string(ProviderSettingsModel::claudeModelKey).value_or(""))
                          .value_or(ClaudeModel::opus5);
    // Whether the keyring holds the key is asked off the screen thread.
    s.isAskingKeyring = hasSecrets;
    return s;
}

}  // namespace

// The base class is initialised first, so initialState reads the wiring before it is moved into
// w_. From then on only w_ may be used, and w_ must be declared ahead of writer_, which takes its
// executor.
ProviderSettingsModel::ProviderSettingsModel(Wiring wiring)
    : Observable(initialState(*wiring.defaults, wiring.secrets != nullptr)),
      w_(std::move(wiring)),
      writer_(std::make_unique<SettingsWriter>(w_.executor)) {
    if (!w_.check) {
        // Captures the secrets and the HTTP client rather than this, because testEndpoint runs the
        // check on the executor, where the model may already be gone.
        w_.check = [secrets = w_.secrets, http = w_.http](const ModelEndpoint& endpoint) {
            return OpenAICompatibleProvider(endpoint, secrets, http).check();
        };
    }
    // The cap is stored in cents with -1 for no cap. A missing entry gives the default instead, so
    // "never chosen" and "removed" stay distinct: 500 loads as 5.0 dollars, -1 as no cap.
    const auto stored = w_.defaults->integer(dailyCapKey);
    mutate([&](ProviderSettingsState& s) {
        s.endpoints = ModelEndpointStore(w_.defaults).endpoints();
        if (!stored)
            s.dailyCapDollars = defaultDailyCapDollars;
        else if (*stored == -1)
            s.dailyCapDollars = std::nullopt;
        else
            s.dailyCapDollars = static_cast<double>(*stored) / 100.0;
    });
    if (w_.secrets) askKeyring();
}

// The keyring can keep its answer waiting (the session bus may be starting
// its service), so it is asked on the executor. An answer read before a
// store or removal of the key landed is out of date and dropped.
void ProviderSettingsModel::askKeyring() {
    // A token that expires with the model; the callback holds it weakly and so does not keep the
    // model alive.
    std::weak_ptr<int> alive = alive_;
    askKeyringHolds(*w_.executor, w_.secrets, SecretKey::anthropicAPIKey(), keyringOrder_,
                    [this, alive](ReadOrder::Stamp stamp, bool held) {
                        // The token is tested first because keyringOrder_ is itself a member and
                        // must not be touched once the model is destroyed. admit then turns away a
                        // read that a later store or removal has overtaken.
                        if (alive.expired() || !keyringOrder_.admit(stamp)) return;
                        mutate([&](ProviderSettingsState& s) {
                            s.hasKey = held;
                            s.isAskingKeyring = false;
                        });
                    });
}

// A store or removal that landed knows the answer: every keyring read begun
// before it is out of date.
void ProviderSettingsModel::keyKnown(ProviderSettingsState& s, bool held) {
    // A dropped read never reaches the code that ends the asking, so isAskingKeyring has to be
    // cleared here or the pane would go on saying it is waiting. It takes the state by reference
    // to be called inside a mutate.
    keyringOrder_.dropBegun();
    s.hasKey = held;
    s.isAskingKeyring = false;
}

ProviderSettingsModel::~ProviderSettingsModel() = default;

std::optional<std::int64_t> ProviderSettingsModel::centsFor(double dollars) {
    // NaN, infinities and negative amounts have no value in cents. Zero passes, and is a real cap
    // rather than the absence of one.
    if (!std::isfinite(dollars) || dollars < 0) return std::nullopt;
    const double cents = dollars * 100.0;
    // 2^63 itself is not representable as an int64.
    if (!(cents < 9223372036854775807.0)) return std::nullopt;
    // Rounds instead of truncating because the product can fall just short: 19.99 × 100 comes out
    // slightly under 1999, which a plain cast would turn into 1998.
    return std::llround(cents);
}

// The same sentence appears on the endpoint's card and in the journal entry for adding it, so a
// change of wording changes both.
std::string ProviderSettingsModel::consequence(const ModelEndpoint& endpoint) {
    if (endpoint.isOnThisMachine())
        return "It runs on this computer, so nothing leaves — it is the first model that may see Restricted material.";
    return "It is somebody else's computer, so context up to Confidential may be sent there and Restricted never "
           "will be.";
}

void ProviderSettingsModel::journal(OrvelEventKind kind, std::string summary, std::string action,
                                    std::optional<std::string> toolOrModel, std::optional<std::string> destination,
                                    std::string result) {
    // Recording is optional: with no recorder wired in, the event is dropped and the clock is not
    // read.
    if (!w_.recordEvent) return;
    OrvelEvent event{.id = OrvelEventID(newUUIDString()),
                     .kind = kind,
                     .summary = std::move(summary),
                     .occurredAt = w_.clock->now(),
                     .actor = OrvelActor::user(),
                     .audit = AuditDetails{.action = std::move(action),
                                           .toolOrModel = std::move(toolOrModel),
                                           .destination = std::move(destination),
                                           .result = std::move(result)}};
    w_.recordEvent(event);
}

// Takes the names from the router, not from the settings, so it has to run after providers are
// registered or unregistered. An endpoint on this machine is listed only if its provider reports
// on-device residency.
void ProviderSettingsModel::readOnDevice() {
    std::vector<std::string> names;
    for (const auto& provider : w_.router.registeredProviders())
        if (provider->dataResidency().kind() == DataResidency::Case::onDevice) names.push_back(provider->displayName());
    mutate([&](ProviderSettingsState& s) { s.onDeviceProviders = std::move(names); });
}

// Brings the router into line with the state, so callers must update the state first. Registration
// does not wait for a key: an enabled provider is registered even when the keyring holds none.
void ProviderSettingsModel::syncCloudProvider() {
    if (state().isCloudEnabled)
        w_.router.registerProvider(std::make_shared<AnthropicProvider>(state().selectedModel, w_.secrets, w_.http));
    else
        w_.router.unregister(ModelProviderID(anthropicID));
}

void ProviderSettingsModel::registerEndpoints() {
    for (const auto& endpoint : state().endpoints)
        w_.router.registerProvider(std::make_shared<OpenAICompatibleProvider>(endpoint, w_.secrets, w_.http));
}

// Providers go in before refreshSpend, which ends by listing the on-device ones the router holds.
// The cap is turned back into cents here because the router counts in cents while the state holds
// dollars.
void ProviderSettingsModel::restore() {
    syncCloudProvider();
    registerEndpoints();
    if (state().dailyCapDollars)
        if (auto cents = centsFor(*state().dailyCapDollars)) w_.router.setDailySpendLimit(*cents);
    refreshSpend();
}

// The router reports whole cents: 1234 becomes 12.34 dollars.
void ProviderSettingsModel::refreshSpend() {
    const auto spent = w_.router.spentToday();
    const auto unpriced = w_.router.unpricedCallsToday();
    mutate([&](ProviderSettingsState& s) {
        s.spentTodayDollars = static_cast<double>(spent) / 100.0;
        s.unpricedCallsToday = unpriced;
    });
    readOnDevice();
}

// The cloud switch, the model choice and the daily cap share this one slot. The later refusal
// replaces the earlier one, a success of any of the three clears it, and the tag tells the
// presenter which control to put it beside.
void ProviderSettingsModel::settingsRefused(ProviderSettingsState::Setting at, std::string sentence) {
    mutate([&](ProviderSettingsState& s) {
        s.settingsFailure = std::move(sentence);
        s.settingsFailureAt = at;
    });
}

void ProviderSettingsModel::setCloudEnabled(bool enabled) {
    // The router follows what is kept: a switch the settings refused does
    // not send anything to the cloud, nor stop sending, for this run alone.
    writer_->write([defaults = w_.defaults, enabled] { defaults->setBoolean(cloudEnabledKey, enabled); },
                   [this, enabled] {
                       mutate([&](ProviderSettingsState& s) {
                           s.isCloudEnabled = enabled;
                           s.settingsFailure.reset();
                       });
                       // Reads isCloudEnabled from the state, so it must follow the mutate above;
                       // run earlier, it would act on the old position of the switch.
                       syncCloudProvider();
                       journal(OrvelEventKind::userAction,
                               enabled ? "Enabled the Anthropic cloud provider. Context up to Confidential may now "
                                         "leave this device; Restricted still cannot."
                                       : "Disabled the Anthropic cloud provider. Nothing leaves this device.",
                               enabled ? "provider.cloud.enable" : "provider.cloud.disable",
                               displayName(state().selectedModel), DataResidency::cloud("Anthropic").displayName(),
                               enabled ? "enabled" : "disabled");
                   },
                   [this, enabled](std::exception_ptr error) {
                       settingsRefused(ProviderSettingsState::Setting::cloudSwitch,
                                       settingsNotKept(enabled ? "Turning the Anthropic cloud provider on"
                                                               : "Turning the Anthropic cloud provider off",
                                                       error));
                   });
}

// Registers the cloud provider again with the new model, but only while the cloud is enabled;
// otherwise the choice is just kept for when it is switched on.
void ProviderSettingsModel::select(ClaudeModel model) {
    writer_->write([defaults = w_.defaults, model] { defaults->setString(claudeModelKey, std::string(rawValue(model))); },
                   [this, model] {
                       mutate([&](ProviderSettingsState& s) {
                           s.selectedModel = model;
                           s.settingsFailure.reset();
                       });
                       syncCloudProvider();
                   },
                   [this](std::exception_ptr error) {
                       settingsRefused(ProviderSettingsState::Setting::cloudModel,
                                       settingsNotKept("The choice of cloud model", error));
                   });
}

void ProviderSettingsModel::setKeyEntry(std::string text) {
    mutate([&](ProviderSettingsState& s) { s.keyEntry = std::move(text); });
}

void ProviderSettingsModel::saveKey() {
    // Both forms are needed: the trimmed key is what gets stored, while the untrimmed text is
    // compared later to see whether the field has changed since.
    const auto entered = state().keyEntry;
    const auto key = text::trimmed(entered);
    // The keyring is written on the executor (it can wait on the desktop's
    // keyring service); the key shows as stored once it is. Saving again
    // before that adds nothing.
    if (key.empty() || keyWriting_) return;
    keyWriting_ = true;
    writer_->write(
        [secrets = w_.secrets, key] {
            // Throwing sends a missing secret store down the same failure path as a keyring
            // refusal, so the owner sees the storeRefused sentence.
            if (!secrets) throw std::runtime_error("no secret store");
            secrets->store(key, SecretKey::anthropicAPIKey());
        },
        [this, entered] {
            keyWriting_ = false;
            mutate([&](ProviderSettingsState& s) {
                // What the owner typed since is left for them.
                if (s.keyEntry == entered) s.keyEntry.clear();
                keyKnown(s, true);
                s.outcome = ProviderKeyOutcome::saved();
            });
            syncCloudProvider();
            journal(OrvelEventKind::userAction, "Stored an Anthropic API key in the system keyring.",
                    "provider.credential.store", std::nullopt, std::nullopt, "stored");
        },
        [this](std::exception_ptr error) {
            // Has to be cleared on failure as well as on success, or no later store or removal
            // would get past the guard.
            keyWriting_ = false;
            const auto message = secretFailure(error, storeRefused);
            mutate([&](ProviderSettingsState& s) { s.outcome = ProviderKeyOutcome::failed(message); });
        });
}

void ProviderSettingsModel::removeKey() {
    // The flag is shared with saveKey, so a removal pressed while a store is pending is ignored,
    // and the other way round.
    if (keyWriting_) return;
    keyWriting_ = true;
    writer_->write(
        [secrets = w_.secrets] {
            if (!secrets) throw std::runtime_error("no secret store");
            secrets->remove(SecretKey::anthropicAPIKey());
        },
        [this] {
            keyWriting_ = false;
            mutate([this](ProviderSettingsState& s) {
                keyKnown(s, false);
                s.keyEntry.clear();
                s.outcome = ProviderKeyOutcome::removed();
            });
            syncCloudProvider();
            journal(OrvelEventKind::userAction, "Removed the Anthropic API key from the system keyring.",
                    "provider.credential.remove", std::nullopt, std::nullopt, "removed");
        },
        [this](std::exception_ptr error) {
            keyWriting_ = false;
            const auto message = secretFailure(error, removeRefused);
            mutate([&](ProviderSettingsState& s) { s.outcome = ProviderKeyOutcome::failed(message); });
        });
}

void ProviderSettingsModel::dismissOutcome() {
    mutate([](ProviderSettingsState& s) { s.outcome = ProviderKeyOutcome::idle(); });
}

void ProviderSettingsModel::setEndpointModelEntry(std::string text) {
    mutate([&](ProviderSettingsState& s) { s.endpointModelEntry = std::move(text); });
}
void ProviderSettingsModel::setEndpointURLEntry(std::string text) {
    mutate([&](ProviderSettingsState& s) { s.endpointURLEntry = std::move(text); });
}
void ProviderSettingsModel::setEndpointKeyEntry(std::string text) {
    mutate([&](ProviderSettingsState& s) { s.endpointKeyEntry = std::move(text); });
}
void ProviderSettingsModel::setEndpointWindowEntry(std::int64_t tokens) {
    mutate([&](ProviderSettingsState& s) { s.endpointWindowEntry = tokens; });
}

// Checks the address on the calling thread, then writes key and list through the writer. Every
// failure leaves the entries filled for correction; only an endpoint that was saved clears them.
void ProviderSettingsModel::addEndpoint() {
    const auto address = text::trimmed(state().endpointURLEntry);
    const auto parsed = EndpointAddress::parse(address);
    // Text without a scheme, such as a bare host name, is turned away before an endpoint is built,
    // and unlike a rejection by ModelEndpoint::make it is not journaled.
    if (!parsed.scheme || parsed.scheme->empty()) {
        const auto message = EndpointRejection::unusableAddress(address).summary();
        mutate([&](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::failed(message); });
        return;
    }
    std::optional<ModelEndpoint> made;
    try {
        made = ModelEndpoint::make(Uuid::random(), state().endpointModelEntry, address, state().endpointWindowEntry);
    } catch (const EndpointRejection& rejection) {
        const auto summary = rejection.summary();
        mutate([&](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::failed(summary); });
        // The journal names the host when one could be parsed, and otherwise the address as
        // entered, so that the refusal can still be traced to something.
        const auto host = parsed.host && !parsed.host->empty() ? parsed.hostAsWritten() : address;
        journal(OrvelEventKind::failure, "Refused to add a model endpoint. " + summary, "provider.endpoint.refuse",
                std::nullopt, host, "refused");
        return;
    } catch (...) {
        mutate([](ProviderSettingsState& s) {
            s.endpointOutcome = EndpointOutcome::failed("Orvel could not read that address.");
        });
        return;
    }
    const auto endpoint = *made;
    const auto key = text::trimmed(state().endpointKeyEntry);
    // The entry stays filled until the endpoint lands; a second press
    // meanwhile would add it twice.
    if (addingEndpoint_) return;
    addingEndpoint_ = true;
    // The key and the list are written off the screen thread; the list is
    // the one stored when the write runs, with the new endpoint at its end.
    struct Added {
        std::vector<ModelEndpoint> endpoints;
        std::optional<std::string> keyFailure;
    };
    // Shared by the write and its completion: the write fills it and the completion reads it. A
    // keyring failure travels in keyFailure, not as an exception, because the error path words its
    // message as a setting that was not kept.
    auto added = std::make_shared<Added>();
    writer_->write(
        [secrets = w_.secrets, defaults = w_.defaults, endpoint, key, added] {
            if (!key.empty()) {
                try {
                    if (!secrets) throw std::runtime_error("no secret store");
                    // The key goes in before the list, so a refused key stops the work with no
                    // endpoint saved that lacks it.
                    secrets->store(key, endpoint.secretKey());
                } catch (...) {
                    added->keyFailure = secretFailure(std::current_exception(), storeRefused);
                    return;
                }
            }
            std::vector<ModelEndpoint> endpoints;
            try {
                endpoints = ModelEndpointStore(defaults).endpoints();
                endpoints.push_back(endpoint);
                ModelEndpointStore(defaults).save(endpoints);
            } catch (...) {
                // Nothing points at the key now: take it back out of the keyring.
                if (!key.empty()) {
                    try {
                        // Can only be reached after the store above succeeded, so secrets is not
                        // null. A failure of this clean-up is swallowed so that the throw below
                        // still passes on the error from saving the list.
                        secrets->remove(endpoint.secretKey());
                    } catch (...) {
                    }
                }
                throw;
            }
            added->endpoints = std::move(endpoints);
        },
        [this, endpoint, added] {
            addingEndpoint_ = false;
            // A refused key ends the write normally, so it arrives here in the success callback
            // and has to be handled before added->endpoints, which is still empty.
            if (added->keyFailure) {
                mutate([&](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::failed(*added->keyFailure); });
                return;
            }
            mutate([&](ProviderSettingsState& s) {
                s.endpoints = added->endpoints;
                s.endpointModelEntry.clear();
                s.endpointURLEntry.clear();
                s.endpointKeyEntry.clear();
                s.endpointOutcome = EndpointOutcome::added(endpoint.displayName());
            });
            // Works from the state's list, so it follows the mutate; readOnDevice in turn needs
            // the new provider in the router.
            registerEndpoints();
            readOnDevice();
            journal(OrvelEventKind::userAction,
                    "Added the model endpoint " + endpoint.displayName() + ". " + consequence(endpoint),
                    "provider.endpoint.add", endpoint.model(), endpoint.dataResidency().displayName(),
                    std::string(rawValue(endpoint.sensitivityCeiling())));
        },
        [this, endpoint](std::exception_ptr error) {
            addingEndpoint_ = false;
            const auto message = settingsNotKept("The endpoint " + endpoint.displayName(), error);
            mutate([&](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::failed(message); });
        });
}

// Marks the endpoint as checking at once, runs the check on the executor and reports afterwards.
// The caller's then runs last, once state and journal are up to date, for an answer and a failure
// alike.
void ProviderSettingsModel::testEndpoint(const ModelEndpoint& endpoint, std::function<void()> then) {
    mutate([&](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::checking(endpoint.id()); });
    // Starts out as a refusal, so a completion that finds no result from the check reports a
    // failure and not an answer.
    auto result = std::make_shared<EndpointCheck>(EndpointCheck::refused("The test did not run.", ""));
    std::weak_ptr<int> alive = alive_;
    w_.executor->run([check = w_.check, endpoint, result] { *result = check(endpoint); },
                     [this, alive, endpoint, result, then = std::move(then)] {
                         // Once the model is gone nothing is reported, and then is not called
                         // either.
                         if (alive.expired()) return;
                         const auto residency = endpoint.dataResidency().displayName();
                         if (result->kind == EndpointCheck::Case::answered) {
                             auto sentence = "Answered in " + onePlace(result->latency) + "s: \"" +
                                             result->reply + "\".";
                             // Only a differing name is worth a sentence: an endpoint that reports
                             // the model it was asked for, or none, adds nothing.
                             if (result->model && *result->model != endpoint.model())
                                 sentence += " It calls itself " + *result->model + ".";
                             mutate([&](ProviderSettingsState& s) {
                                 s.endpointOutcome = EndpointOutcome::answered(endpoint.id(), sentence);
                             });
                             journal(OrvelEventKind::userAction,
                                     "Tested the model endpoint " + endpoint.displayName() + ". It answered.",
                                     "provider.endpoint.test", endpoint.model(), residency, "answered");
                         } else {
                             auto sentence = result->reason;
                             if (!result->recovery.empty()) sentence += " " + result->recovery;
                             mutate([&](ProviderSettingsState& s) {
                                 s.endpointOutcome = EndpointOutcome::failed(sentence);
                             });
                             journal(OrvelEventKind::failure,
                                     "Tested the model endpoint " + endpoint.displayName() + ". " + result->reason,
                                     "provider.endpoint.test", endpoint.model(), residency, "failed");
                         }
                         if (then) then();
                     });
}

// Works in the order key, list, router: the key leaves the keyring first, then the list is saved
// without the endpoint, and only then does the router let go of it. A failure in either of the
// first two leaves the endpoint listed and registered.
void ProviderSettingsModel::removeEndpoint(const ModelEndpoint& endpoint) {
    struct Removed {
        std::vector<ModelEndpoint> endpoints;
        std::optional<std::string> keyFailure;
    };
    auto removed = std::make_shared<Removed>();
    writer_->write(
        [secrets = w_.secrets, defaults = w_.defaults, endpoint, removed] {
            const auto key = endpoint.secretKey();
            // Read first, so that the key can be put back when the list that
            // names the endpoint cannot be saved without it.
            std::optional<std::string> heldKey;
            // With no secret store there is no key to take out, and the endpoint can still be
            // removed from the list.
            if (secrets) {
                try {
                    heldKey = secrets->read(key);
                } catch (...) {
                }
                try {
                    secrets->remove(key);
                } catch (...) {
                    // Only a key that is still there stops the removal: the
                    // owner must not be told it went with the endpoint when
                    // it did not.
                    if (secrets->contains(key)) {
                        removed->keyFailure = secretFailure(std::current_exception(), removeRefused);
                        return;
                    }
                }
            }
            auto endpoints = ModelEndpointStore(defaults).endpoints();
            // Matches by id, since two endpoints may share a model and an address.
            std::erase_if(endpoints, [&](const ModelEndpoint& e) { return e.id() == endpoint.id(); });
            try {
                ModelEndpointStore(defaults).save(endpoints);
            } catch (...) {
                // Undoes the removal of the key, because the stored list still names the endpoint.
                // If putting it back fails too, that error is swallowed and the one from saving is
                // passed on.
                if (heldKey) {
                    try {
                        secrets->store(*heldKey, key);
                    } catch (...) {
                    }
                }
                throw;
            }
            removed->endpoints = std::move(endpoints);
        },
        [this, endpoint, removed] {
            if (removed->keyFailure) {
                mutate([&](ProviderSettingsState& s) {
                    s.endpointOutcome = EndpointOutcome::failed(*removed->keyFailure);
                });
                return;
            }
            mutate([&](ProviderSettingsState& s) {
                s.endpoints = removed->endpoints;
                s.endpointOutcome = EndpointOutcome::removed(endpoint.displayName());
            });
            // Has to precede readOnDevice, or the removed endpoint could still appear among the
            // on-device models.
            w_.router.unregister(endpoint.providerID());
            readOnDevice();
            journal(OrvelEventKind::userAction,
                    "Removed the model endpoint " + endpoint.displayName() +
                        ", and its key with it. Orvel will not call it again.",
                    "provider.endpoint.remove", endpoint.model(), endpoint.dataResidency().displayName(), "removed");
        },
        [this, endpoint](std::exception_ptr error) {
            const auto message = settingsNotKept("Removing the endpoint " + endpoint.displayName(), error);
            mutate([&](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::failed(message); });
        });
}

void ProviderSettingsModel::dismissEndpointOutcome() {
    mutate([](ProviderSettingsState& s) { s.endpointOutcome = EndpointOutcome::idle(); });
}

// The result tells only whether the amount was usable: true means the write was handed over, and a
// refusal by the settings shows up later through settingsRefused. No value removes the cap,
// whereas zero sets one of nothing.
bool ProviderSettingsModel::setDailyCap(std::optional<double> dollars) {
    std::optional<std::int64_t> cents;
    if (dollars) {
        cents = centsFor(*dollars);
        if (!cents) return false;
    }
    writer_->write(
        [defaults = w_.defaults, cents] { defaults->setInteger(dailyCapKey, cents ? *cents : -1); },
        [this, dollars, cents] {
            mutate([&](ProviderSettingsState& s) {
                s.dailyCapDollars = dollars;
                s.settingsFailure.reset();
            });
            // The router's limit moves only after the cap is stored, so a refused write leaves the
            // old limit in force.
            w_.router.setDailySpendLimit(cents);
            if (dollars)
                journal(OrvelEventKind::userAction, "Set the daily cloud model budget to $" + twoPlaces(*dollars) + ".",
                        "provider.budget.set", std::nullopt, std::nullopt, twoPlaces(*dollars));
            else
                journal(OrvelEventKind::userAction, "Removed the daily cloud model budget. Spending is now unbounded.",
                        "provider.budget.set", std::nullopt, std::nullopt, "none");
        },
        [this](std::exception_ptr error) {
            settingsRefused(ProviderSettingsState::Setting::dailyCap, settingsNotKept("The daily budget", error));
        });
    return true;
}

}  // namespace orvel
