// Every screen model that writes the owner's settings or keys, driven over
// a settings store and a keyring that refuse the write (all of them, or
// only one in the middle of a change). A refused change never throws out of
// the model, leaves what the model shows as it was, says it was not kept,
// journals nothing as done, and a new model over the same stores (the next
// launch) shows what was there before.

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/Providers/ProviderSettingsModel.h"
#include "OrvelUI/Providers/VoiceSettingsModel.h"
#include "OrvelUI/Setup/CalendarSettingsModel.h"
#include "OrvelUI/Setup/ContactsSettingsModel.h"
#include "OrvelUI/Setup/EmailSettingsModel.h"
#include "OrvelUI/Setup/PhotoSettingsModel.h"
#include "OrvelUI/Setup/SlackSettingsModel.h"
#include "OrvelUI/Setup/SyncSettingsModel.h"
#include "OrvelUI/Shell/CompanyModel.h"
#include "OrvelUI/Today/FocusMusicModel.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "OrvelVoice/AudioOutputDevice.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "OrvelVoice/SpokenVoice.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/ManualExecutor.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// Two installed voices; speaking ends at once.
class TwoVoicesEngine final : public SpeechOutputEngine {
public:
    // An utterance's end notice goes out inside `speak`, so none is ever still in progress when
    // this is asked.
    bool isSpeaking() override { return false; }
    // `onEnd` runs before `speak` returns, on the caller's own stack, so code that starts an
    // utterance must be ready to have its end notice arrive during the call.
    void speak(Utterance utterance, EndNotice onEnd) override { onEnd(utterance.id, false); }
    void stopImmediately() override {}
    double defaultRate() override { return 175; }
    // The two ids are relied on further down: `voice` stores `voice.a` as the owner's earlier
    // choice and the "voice chosen" case switches to `voice.b`. Renaming one here means renaming
    // it there too.
    std::vector<SystemVoice> voices() override {
        return {SystemVoice{"voice.a", "en-gb", "Ann", SystemVoice::Quality::enhanced},
                SystemVoice{"voice.b", "en-gb", "Bea", SystemVoice::Quality::enhanced}};
    }
};

// The stores and helpers one case runs on. The `make` closures below capture the rig by reference,
// so it must outlive the `Subject` built on it.
struct Rig {
    TemporaryDirectory folder;
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    // Collects the events of each model built on this rig, the relaunched one included, so a
    // reader of it has to remember the length at which its own part starts.
    std::vector<OrvelEvent> journal;

    // The returned closure holds `this`, so a rig must stay where it was created. Copying or
    // moving it would leave models journaling into the old object.
    auto recorder() {
        return [this](const OrvelEvent& e) { journal.push_back(e); };
    }
};

// One model under test, seen through what its pane shows.
struct Subject {
    // These closures share ownership of the model, so it lives as long as the `Subject` does, and
    // `act` changes the same instance that `shown` and `failure` read.
    std::function<void()> act;                             // the owner's change
    std::function<std::string()> shown;                    // the state the owner sees, as one text
    std::function<std::optional<std::string>()> failure;   // what the pane says went wrong
    std::function<std::string()> relaunched;               // `shown` of a new model over the same stores
};

// How the write is refused.
struct Refusal {
    std::string name;
    // Called only once the stores are prepared and the first model exists, so the setup's own
    // writes go through.
    std::function<void(Rig&)> apply;
};

// Stays in force until the test lowers `failWrites` again, so a model that tries to write the old
// value back while it is set is refused as well.
const Refusal everySettingsWrite{"every settings write", [](Rig& r) { r.settings->failWrites = true; }};
// Meant for changes that take several writes. With n = 2 the first write is let through and the
// second refused, and since the test compares with the state from before the change, a change left
// half done makes it fail.
Refusal settingsWriteNumber(int n) {
    return {"settings write " + std::to_string(n), [n](Rig& r) { r.settings->failWriteNumber(n); }};
}
// The settings store still accepts writes here. Paired with `everySettingsWrite`, it makes the
// endpoint cases fail on one store at a time, so each store's part of the change has to be undone
// when the other refuses.
const Refusal everyKeyringChange{"every keyring change", [](Rig& r) {
                                     r.secrets->failChangesWith(SecretStoreError::unavailable(-25308));
                                 }};

struct Case {
    std::string name;
    std::vector<Refusal> refusals;
    // Run again for each refusal with a fresh rig, so it must prepare all it needs and can't count
    // on what an earlier run left behind.
    std::function<Subject(Rig&)> make;  // prepares the stores, then the model
};

// The trailing space separates one flag from what follows: `flag("cloud", true)` gives `cloud=1 `
// with the space at the end.
std::string flag(const char* name, bool value) { return std::string(name) + "=" + (value ? "1" : "0") + " "; }

// Each item is followed by a comma, the last included, so two items give `a,b,` and an empty list
// gives an empty text. Order is kept, which means a reordered list counts as a change when two
// texts are compared.
template <class Model>
std::string joined(const std::vector<Model>& items, auto field) {
    std::string out;
    for (const auto& i : items) out += field(i) + ",";
    return out;
}

// Writes a calendar that has a name and no events. The stream is a temporary, so the file is
// flushed and closed at the end of its statement, before a model can read it.
void writeCalendar(const std::filesystem::path& file, const std::string& name) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" << name << "\r\nEND:VCALENDAR\r\n";
}

// ---- the models ----

Subject calendar(Rig& r, bool chosenBefore, std::function<void(CalendarSettingsModel&)> act) {
    // The file is there whether or not the folder has been chosen yet. Only the stored choice
    // differs between the two calendar cases.
    writeCalendar(r.folder / "work.ics", "Work");
    // Used for the first model and for the relaunched one, so both are wired alike and can differ
    // only through what the rig's stores hold.
    auto make = [&r] {
        ChosenFolders chosen(r.settings, ChosenFolders::calendarKey);
        auto source = std::make_shared<CalendarSource>(
            std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{
                .folders = chosen.reader(),
                .chooseFolders =
                    [chosen, folder = r.folder.path()] {
                        // Stands in for the folder chooser: it picks the rig's folder at once and
                        // stores the choice. This is the write that the access case has refused,
                        // and `true` is returned only if `set` comes back without throwing.
                        chosen.set({folder});
                        return true;
                    }}),
            CalendarClassificationStore(r.settings), r.clock);
        auto m = std::make_shared<CalendarSettingsModel>(source, CalendarClassificationStore(r.settings), r.settings,
                                                         r.recorder(), [] {}, r.clock, r.executor);
        m->load();
        return m;
    };
    // Goes straight to the store, before the first model loads and while writes still succeed, so
    // the classify case starts with a folder already chosen.
    if (chosenBefore) ChosenFolders(r.settings, ChosenFolders::calendarKey).set({r.folder.path()});
    auto model = make();
    // Takes the model as a parameter so that one formatter serves both the live and the relaunched
    // model. A classification still at its default ends in `?`, so swapping a default for an
    // explicit choice shows up even when the sensitivity stays the same.
    auto shown = [](const CalendarSettingsModel& m) {
        return flag("access", m.state().hasAccess()) + flag("granted", m.wasGrantedBefore()) +
               joined(m.state().classifications, [](const CalendarClassification& c) {
                   return c.calendarName + ":" + std::string(rawValue(c.sensitivity)) + (c.isDefault ? "?" : "");
               });
    };
    return {[model, act] { act(*model); }, [model, shown] { return shown(*model); },
            [model] { return model->state().failure; }, [make, shown] { return shown(*make()); }};
}

// Contacts and photos asked for while no folder is chosen: the folder the
// owner picks in the chooser is what could not be kept.
Subject contactsAccess(Rig& r) {
    auto make = [&r] {
        ChosenFolders chosen(r.settings, ChosenFolders::contactsKey);
        auto source = std::make_shared<ContactsSource>(
            std::make_shared<VCardFolderStore>(VCardFolderStore::Options{
                .folders = chosen.reader(),
                .chooseFolders =
                    [chosen, folder = r.folder.path()] {
                        // The only place in this setup that stores a contacts folder. No folder is
                        // set beforehand, so a relaunched model that finds one can only have it
                        // from a write that should have been refused.
                        chosen.set({folder});
                        return true;
                    }}),
            r.clock);
        auto m = std::make_shared<ContactsSettingsModel>(source, r.recorder(), [] {}, r.clock);
        m->load();
        return m;
    };
    auto model = make();
    // The availability is shown as its enumerator's number. It is only compared with another text
    // made the same way, so the number itself doesn't matter.
    auto shown = [](const ContactsSettingsModel& m) {
        return "access=" + std::to_string(static_cast<int>(m.state().availability.kind())) + flag(" read", m.state().reading.has_value());
    };
    return {[model] { model->requestAccess(); }, [model, shown] { return shown(*model); },
            [model] { return model->state().settingsFailure; }, [make, shown] { return shown(*make()); }};
}

Subject photosAccess(Rig& r) {
    auto make = [&r] {
        ChosenFolders chosen(r.settings, ChosenFolders::photosKey);
        auto source = std::make_shared<PhotoSource>(
            std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{
                .folders = chosen.reader(),
                .chooseFolders =
                    [chosen, folder = r.folder.path()] {
                        // Stores the choice under the photos key, inside the model's
                        // `requestAccess`, as the contacts chooser does under its own key.
                        chosen.set({folder});
                        return true;
                    }}),
            r.clock);
        auto m = std::make_shared<PhotoSettingsModel>(source, r.recorder(), r.clock, Calendar());
        m->load();
        return m;
    };
    auto model = make();
    // Whether a count for today exists is part of the text, so a model that went on to count
    // photos after the refused choice would differ from the earlier state.
    auto shown = [](const PhotoSettingsModel& m) {
        return "access=" + std::to_string(static_cast<int>(m.state().availability.kind())) + flag(" counted", m.state().today.has_value());
    };
    return {[model] { model->requestAccess(); }, [model, shown] { return shown(*model); },
            [model] { return model->state().failure; }, [make, shown] { return shown(*make()); }};
}

Subject focus(Rig& r, bool configuredBefore, std::function<void(FocusMusicModel&)> act) {
    // Link and label live under separate keys, so clearing them can stop between the two. Both are
    // filled in here so that losing either one is visible.
    if (configuredBefore) {
        r.settings->setString(FocusMusicModel::urlKey, "spotify:playlist:37i9dQZF1DX8Uebhn9wzrS");
        r.settings->setString(FocusMusicModel::labelKey, "Dark cello");
    }
    auto make = [&r] { return std::make_shared<FocusMusicModel>(r.settings, r.recorder(), r.clock, r.executor); };
    auto model = make();
    // Link and label go into one text, so a new link beside an old label, or the reverse, fails
    // the comparison.
    auto shown = [](const FocusMusicModel& m) {
        return (m.state().playlist ? m.state().playlist->text : std::string("none")) + " " + m.state().label;
    };
    return {[model, act] { act(*model); }, [model, shown] { return shown(*model); },
            [model] { return model->state().rejection; }, [make, shown] { return shown(*make()); }};
}

Subject providers(Rig& r, std::function<void(ProviderSettingsModel&)> act) {
    // The endpoint itself goes to the settings and its key to the keyring, under the name
    // `secretKey()` gives. Both are written before the model is built, so the case starts with one
    // complete endpoint.
    const auto kept = ModelEndpoint::make(Uuid::random(), "llama3", "http://127.0.0.1:11434/v1");
    ModelEndpointStore(r.settings).save({kept});
    r.secrets->store("sk-kept", kept.secretKey());
    auto make = [&r] {
        return std::make_shared<ProviderSettingsModel>(ProviderSettingsModel::Wiring{
            r.secrets, ModelRouter(), r.settings, r.recorder(), std::make_shared<CurlHttpTransport>(), r.executor,
            r.clock});
    };
    auto model = make();
    // What the settings and the keyring hold is part of what is shown: a
    // key left behind with no endpoint pointing at it is a fault too.
    auto shown = [secrets = r.secrets](const ProviderSettingsModel& m) {
        const auto& s = m.state();
        // The cap is printed by `std::to_string`, so an accepted 12.5 would read `cap=12.500000`,
        // against `cap=none` when there is no cap.
        std::string out = flag("cloud", s.isCloudEnabled) + std::string(rawValue(s.selectedModel)) + " cap=" +
                          (s.dailyCapDollars ? std::to_string(*s.dailyCapDollars) : "none") + " ";
        // At the start this part reads `llama3 key=1 keys=1`. A removal that dropped the key but
        // kept the endpoint would read `llama3 key=0 keys=0`, and an added key left without its
        // endpoint would end in `keys=2`.
        for (const auto& e : s.endpoints) out += e.model() + flag(" key", secrets->contains(e.secretKey()));
        return out + "keys=" + std::to_string(secrets->count());
    };
    return {[model, act] { act(*model); },
            [model, shown] { return shown(*model); },
            [model] {
                // Adding and removing endpoints report through `endpointOutcome`, the other
                // changes through `settingsFailure`. The lambda has no declared return type, so
                // both returns must have the same optional type.
                const auto& s = model->state();
                if (s.endpointOutcome.kind == EndpointOutcome::Kind::failed) return std::optional(s.endpointOutcome.text);
                return s.settingsFailure;
            },
            [make, shown] { return shown(*make()); }};
}

Subject voice(Rig& r, std::function<void(VoiceSettingsModel&)> act) {
    // Both values are set in advance, so a model that fell back to an empty or default choice
    // after a refusal would not match the earlier text.
    r.settings->setString(VoiceSettingsModel::synthesisVoiceKey, "voice.a");
    r.settings->setString(VoiceSettingsModel::cloudVoiceIDKey, "kept-voice");
    // Created outside `make` so that the relaunched model is offered the same voices as the first.
    auto engine = std::make_shared<TwoVoicesEngine>();
    auto make = [&r, engine] {
        auto system = std::make_shared<AppleSpeechSynthesizer>(std::nullopt, engine);
        auto m = std::make_shared<VoiceSettingsModel>(VoiceSettingsModel::Wiring{
            system, engine, nullptr, std::make_shared<SpokenVoice>(system, nullptr, nullptr), r.secrets, r.settings,
            r.recorder(), r.executor, r.clock, "en_GB"});
        m->load();
        return m;
    };
    auto model = make();
    auto shown = [](const VoiceSettingsModel& m) {
        const auto& s = m.state();
        return s.selectedID.value_or("none") + " " + flag("cloud", s.isCloudVoiceEnabled) + s.cloudVoiceID;
    };
    return {[model, act] { act(*model); }, [model, shown] { return shown(*model); },
            [model] { return model->state().settingsFailure; }, [make, shown] { return shown(*make()); }};
}

Subject email(Rig& r, std::function<void(EmailSettingsModel&)> act) {
    // A mailbox is described in two stores: account and senders in the settings, the password in
    // the keyring. `shown` covers them all, so a disconnect that gets through only part of them is
    // caught.
    EmailWatchStore store(r.settings);
    store.setAccount(EmailAccount{"imap.example.org", 993, "ann@example.org"});
    store.setSenders({"bob@example.org"});
    r.secrets->store("pw", SecretKey::emailPassword());
    auto make = [&r, store] {
        auto m = std::make_shared<EmailSettingsModel>(std::make_shared<EmailSource>(r.secrets, store), store,
                                                      r.secrets, r.recorder(), [] {}, r.executor, r.clock);
        m->load();
        // Runs the work that loading has queued. The test calls `shown` on a relaunched model
        // straight after `make`, so without this the text could be taken before the load has
        // finished.
        r.executor->runAll();
        return m;
    };
    auto model = make();
    auto shown = [](const EmailSettingsModel& m) {
        const auto& s = m.state();
        return flag("connected", s.isConnected) + flag("password", s.hasPassword) + s.username + "@" + s.host + " " +
               joined(s.senders, [](const std::string& x) { return x; });
    };
    return {[model, act] { act(*model); },
            [model, shown] { return shown(*model); },
            [model]() -> std::optional<std::string> {
                // The outcome also has cases other than `failed`, and a message in one of those
                // must not pass for a failure. The return type is spelled out because the two
                // returns differ in type.
                if (model->state().outcome.kind != EmailSettingsOutcome::Case::failed) return std::nullopt;
                return model->state().outcome.message;
            },
            [make, shown] { return shown(*make()); }};
}

Subject slack(Rig& r, std::function<void(SlackSettingsModel&)> act) {
    SlackWatchStore watches(r.settings);
    watches.set(SlackConversationWatch{.conversationID = "C1",
                                       .conversationName = "general",
                                       .isDirectMessage = false,
                                       .isWatched = true,
                                       .office = Office::chiefOfStaff(),
                                       .sensitivity = Sensitivity::internal,
                                       .isDefault = false});
    // The token goes to the keyring and the identity that belongs to it to the settings, so the
    // connection spans both stores.
    r.secrets->store("xoxp-kept", SecretKey::slackUserToken());
    r.settings->setData(SlackSource::identityKey, encodeJson(SlackIdentity{"U1", "ann", "T1", "Acme"}));
    auto make = [&r, watches] {
        // The address given to the source is on the loopback interface, so a request made through
        // the real transport stays on this machine.
        auto source = std::make_shared<SlackSource>(r.secrets, watches, std::make_shared<CurlHttpTransport>(),
                                                    "http://127.0.0.1:9/api", r.settings, r.clock);
        auto m = std::make_shared<SlackSettingsModel>(source, r.secrets, watches, r.recorder(), [] {}, r.executor,
                                                      r.clock);
        m->load();
        // Needed for the same reason as in `email`: what is queued by `load` has to be done before
        // the state is turned into text.
        r.executor->runAll();
        return m;
    };
    auto model = make();
    // A watched conversation is marked `+` and an unwatched one `-`, so the seeded one reads
    // `general+,` and would turn into `general-,` if the refused change stuck.
    auto shown = [](const SlackSettingsModel& m) {
        const auto& s = m.state();
        return flag("token", s.hasToken) + flag("connected", s.connection.kind() == SlackConnection::Case::connected) +
               joined(s.conversations, [](const SlackConversationWatch& c) {
                   return c.conversationName + (c.isWatched ? "+" : "-");
               });
    };
    return {[model, act] { act(*model); },
            [model, shown] { return shown(*model); },
            [model]() -> std::optional<std::string> {
                if (model->state().outcome.kind != SlackSettingsOutcome::Case::failed) return std::nullopt;
                return model->state().outcome.text;
            },
            [make, shown] { return shown(*make()); }};
}

Subject sync(Rig& r) {
    // Nothing is stored beforehand, so the first model shows whatever an empty settings store
    // means, and the relaunched one has to show the same.
    auto make = [&r] { return std::make_shared<SyncSettingsModel>(r.settings, r.recorder(), r.clock, r.executor); };
    auto model = make();
    auto shown = [](const SyncSettingsModel& m) { return flag("sync", m.state().isEnabled); };
    return {[model] { model->setEnabled(true); }, [model, shown] { return shown(*model); },
            [model] { return model->state().failure; }, [make, shown] { return shown(*make()); }};
}

Subject companies(Rig& r, std::function<void(CompanyModel&)> act) {
    auto make = [&r] {
        return std::make_shared<CompanyModel>(std::make_shared<CompanyStore>(r.settings), r.recorder(),
                                              [](const OfficeDirectory&) {}, r.clock, r.executor);
    };
    // The existing company is added through a model of its own, so the store holds it in the form
    // the model itself writes. The subject's model is created afterwards and has to read it back.
    make()->add("Kivara Health", "Clinics", "Founder", Sensitivity::confidential, std::nullopt);
    r.executor->runAll();
    // Adding the company may have been journaled. Dropping that leaves the journal to the model
    // under test.
    r.journal.clear();
    auto model = make();
    // Company ids and names come first, then the home office's name, so one text serves both the
    // creation and the rename case.
    auto shown = [](const CompanyModel& m) {
        const auto& d = m.directory();
        return joined(d.activeCompanies(), [](const Company& c) { return c.office.rawValue + ":" + c.name; }) + " " +
               d.name(Office::homeOffice());
    };
    return {[model, act] { act(*model); },
            [model, shown] { return shown(*model); },
            [model]() -> std::optional<std::string> {
                if (!model->lastFailure()) return std::nullopt;
                return model->lastFailure()->summary;
            },
            [make, shown] { return shown(*make()); }};
}

const std::vector<Case>& cases() {
    // A refusal may be listed only if the change really runs into it, since the test insists on a
    // reported failure. Giving `settingsWriteNumber(2)` to a change that writes once would let it
    // succeed, and the test would fail.
    static const std::vector<Case> all{
        {"calendar access", {everySettingsWrite},
         [](Rig& r) { return calendar(r, false, [](CalendarSettingsModel& m) { m.requestAccess(); }); }},
        {"calendar classify", {everySettingsWrite},
         [](Rig& r) {
             return calendar(r, true, [](CalendarSettingsModel& m) {
                 m.classify("Work", Office::chiefOfStaff(), Sensitivity::general);
             });
         }},
        {"contacts access", {everySettingsWrite}, [](Rig& r) { return contactsAccess(r); }},
        {"photos access", {everySettingsWrite}, [](Rig& r) { return photosAccess(r); }},
        {"focus playlist set", {everySettingsWrite, settingsWriteNumber(2)},
         [](Rig& r) {
             // The two entries only fill in the form. `save` is the step expected to be refused,
             // and both entries are needed for there to be a link and a label to store.
             return focus(r, false, [](FocusMusicModel& m) {
                 m.setLinkEntry("https://music.apple.com/gb/playlist/deep-focus/pl.u-abc");
                 m.setLabelEntry("Deep focus");
                 m.save();
             });
         }},
        {"focus playlist cleared", {everySettingsWrite, settingsWriteNumber(2)},
         [](Rig& r) { return focus(r, true, [](FocusMusicModel& m) { m.clear(); }); }},
        {"cloud provider on", {everySettingsWrite},
         [](Rig& r) { return providers(r, [](ProviderSettingsModel& m) { m.setCloudEnabled(true); }); }},
        {"cloud model chosen", {everySettingsWrite},
         [](Rig& r) { return providers(r, [](ProviderSettingsModel& m) { m.select(ClaudeModel::haiku45); }); }},
        {"daily budget", {everySettingsWrite},
         [](Rig& r) { return providers(r, [](ProviderSettingsModel& m) { m.setDailyCap(12.5); }); }},
        {"endpoint added", {everySettingsWrite, everyKeyringChange},
         [](Rig& r) {
             return providers(r, [](ProviderSettingsModel& m) {
                 m.setEndpointModelEntry("qwen");
                 m.setEndpointURLEntry("http://127.0.0.1:8080/v1");
                 // The key has to be filled in, or the keyring refusal would have nothing to
                 // refuse.
                 m.setEndpointKeyEntry("sk-new");
                 m.addEndpoint();
             });
         }},
        {"endpoint removed", {everySettingsWrite, everyKeyringChange},
         [](Rig& r) {
             // `front` needs a non-empty list, which `providers` provides by saving one endpoint
             // before the model is built.
             return providers(r, [](ProviderSettingsModel& m) { m.removeEndpoint(m.state().endpoints.front()); });
         }},
        {"voice chosen", {everySettingsWrite},
         [](Rig& r) { return voice(r, [](VoiceSettingsModel& m) { m.select("voice.b", true); }); }},
        {"cloud voice on", {everySettingsWrite},
         [](Rig& r) { return voice(r, [](VoiceSettingsModel& m) { m.setCloudVoiceEnabled(true); }); }},
        {"cloud voice id", {everySettingsWrite},
         [](Rig& r) { return voice(r, [](VoiceSettingsModel& m) { m.setCloudVoiceID("other-voice"); }); }},
        {"mailbox disconnected", {everySettingsWrite, settingsWriteNumber(2)},
         [](Rig& r) { return email(r, [](EmailSettingsModel& m) { m.disconnect(); }); }},
        {"sender added", {everySettingsWrite},
         [](Rig& r) {
             return email(r, [](EmailSettingsModel& m) {
                 m.setSenderEntry("cy@example.org");
                 m.addSender();
             });
         }},
        {"slack disconnected", {everySettingsWrite, settingsWriteNumber(2)},
         [](Rig& r) { return slack(r, [](SlackSettingsModel& m) { m.disconnect(); }); }},
        {"slack unwatched", {everySettingsWrite},
         [](Rig& r) {
             return slack(r, [](SlackSettingsModel& m) {
                 // Without conversations nothing is done and no failure is reported, so the case
                 // fails on an expectation instead of calling `front` on an empty list.
                 if (!m.state().conversations.empty()) m.setWatched(m.state().conversations.front(), false);
             });
         }},
        {"vault sync", {everySettingsWrite}, [](Rig& r) { return sync(r); }},
        {"company created", {everySettingsWrite},
         [](Rig& r) {
             return companies(r, [](CompanyModel& m) {
                 m.add("Acme", "Widgets", "Advisor", Sensitivity::internal, std::nullopt);
             });
         }},
        {"office renamed", {everySettingsWrite},
         [](Rig& r) { return companies(r, [](CompanyModel& m) { m.rename(Office::homeOffice(), "The Den"); }); }},
    };
    return all;
}

TEST(RefusedWrites, EveryModelKeepsWhatWasThereSaysSoAndJournalsNothingAsDone) {
    for (const auto& c : cases()) {
        for (const auto& refusal : c.refusals) {
            // One test runs the whole table, so each failed expectation needs the case and the
            // refusal printed beside it.
            SCOPED_TRACE(c.name + ", " + refusal.name);
            // Declared before `subject` and so destroyed after it, which keeps the references held
            // by the subject's closures valid.
            Rig rig;
            auto subject = c.make(rig);
            // Finishes work left over from building the model, so that it isn't mistaken for an
            // effect of the change.
            rig.executor->runAll();
            const auto before = subject.shown();
            const auto journaled = rig.journal.size();
            // Comes after the state and the journal length are taken, so that only the owner's
            // change meets the refusal.
            refusal.apply(rig);

            // The executor is run inside the check as well, because a model may do its writing in
            // queued work and an exception from there counts just the same.
            EXPECT_NO_THROW({
                subject.act();
                rig.executor->runAll();
            });
            EXPECT_EQ(subject.shown(), before);
            EXPECT_TRUE(subject.failure().has_value());
            // Looks only at entries added since the change. Failure entries are allowed but not
            // required, and any other kind fails the test.
            for (auto i = journaled; i < rig.journal.size(); ++i)
                EXPECT_EQ(rig.journal[i].kind, OrvelEventKind::failure) << rig.journal[i].summary;

            // All three refusals are lifted whichever one was applied, so the relaunched model
            // works with stores that accept changes. Zero and `nullopt` are passed to switch the
            // numbered and the keyring refusal off.
            rig.settings->failWrites = false;
            rig.settings->failWriteNumber(0);
            rig.secrets->failChangesWith(std::nullopt);
            // Catches what the live model can't show: one that put its own display back but left a
            // changed value in a store passes the earlier comparison and fails here.
            EXPECT_EQ(subject.relaunched(), before);
        }
    }
}

}  // namespace
}  // namespace orvel::testing
