// The knowledge area: asking, the save-to-memory sheet (also opened from the
// voice bar), search and the audit trail.
#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Knowledge/AskOrvelModel.h"
#include "OrvelUI/Knowledge/MemoryCaptureModel.h"
#include "OrvelUI/Knowledge/SearchModel.h"
#include "OrvelUI/Knowledge/Views/JournalView.h"
#include "OrvelUI/Knowledge/Views/KnowledgeView.h"
#include "OrvelUI/Knowledge/Views/MemoryCaptureView.h"
#include "OrvelUI/Knowledge/Views/SearchView.h"

namespace orvel {

namespace {

struct KnowledgeArea;

// The voice bar's "Save to memory…": fills the form from the transcript and
// opens the sheet over the window.
class VoiceToMemory final : public TranscriptCapture {
public:
    explicit VoiceToMemory(std::function<void(const std::string&, bool)> load) : load_(std::move(load)) {}
    void loadFromTranscript(const std::string& text, bool wasUncertain) override { load_(text, wasUncertain); }

private:
    std::function<void(const std::string&, bool)> load_;
};

// Holds the models by value, so their addresses are stable only because the whole area sits behind
// one shared pointer. `voice` starts null and is filled in afterwards, since its callback needs
// the area's address.
struct KnowledgeArea {
    AskOrvelModel ask;
    MemoryCaptureModel capture;
    SearchModel search;
    std::unique_ptr<VoiceToMemory> voice;
};

// Every way in opens a new sheet over the same capture model, so whatever was loaded into the
// model beforehand is there for the sheet to show. The company directory is read at each opening,
// and the sheet deletes itself when closed.
void openMemorySheet(OrvelApp::Parts& p, KnowledgeArea& k, QWidget* over) {
    auto* sheet = new views::MemoryCaptureView(k.capture, p.companyStore->load(), over);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace

void wireKnowledge(OrvelApp::Parts& p) {
    // A memory save and its refusal are journaled in the Vault itself; the
    // screens' window of events follows.
    auto recordEvent = [&p](const OrvelEvent& event) {
        auto journal = p.durableJournal();
        // Throwing tells the caller that nothing was kept; returning quietly would let a save pass
        // as journaled.
        if (!journal) throw OrvelError("Not recorded: the Vault is not open.");
        journal->append(event);
        // Handed on by the executor, perhaps after the app has stopped.
        p.executor->post([services = p.services.get(), stopping = p.stopping] {
            // The flag is held by shared pointer and can be read even when the services object is
            // gone, so it must be checked before that raw pointer is used.
            if (!*stopping) services->refresh();
        });
    };
    auto k = std::shared_ptr<KnowledgeArea>(new KnowledgeArea{
        AskOrvelModel(AskOrvelModel::writtenAnswers([assistant = p.assistant.get()] { return assistant->answers(); }),
                      p.executor, p.options.clock),
        MemoryCaptureModel(p.executor, p.options.clock, recordEvent),
        SearchModel(p.executor),
        nullptr,
    });
    k->voice = std::make_unique<VoiceToMemory>([&p, raw = k.get()](const std::string& text, bool uncertain) {
        // The form is filled before the sheet is made, so the sheet is built from a model that
        // already holds the transcript.
        raw->capture.loadFromTranscript(text, uncertain);
        openMemorySheet(p, *raw, p.window.get());
    });
    // A raw pointer that the voice bar is given when it is built, so this must be set by then;
    // building the bar wires the areas first.
    p.transcriptCapture = k->voice.get();
    // This keeps the area alive after the function returns; the raw pointers captured by the hooks
    // below, and the one handed to the voice bar, rely on it.
    p.areaState.push_back(k);

    // Runs each time the section's screen is made: the view is new, while the models behind it are
    // the same ones as before.
    p.screens[OrvelSection::knowledge] = [&p, raw = k.get()]() -> QWidget* {
        return new views::KnowledgeView({raw->ask, raw->capture, *p.navigator, p.companyStore->load(),
                                         p.options.calendar,
                                         [&p, raw](QWidget* over) { openMemorySheet(p, *raw, over); }});
    };
    p.screens[OrvelSection::search] = [&p, raw = k.get()]() -> QWidget* {
        return new views::SearchView({raw->search, *p.navigator, p.scheduler, p.options.clock, p.options.calendar});
    };
    p.panes[SettingsFramePane::audit] = [&p](const SettingsFrameState& state) -> QWidget* {
        return new views::JournalView(*p.services, p.companyStore->load(), p.options.calendar, state.pinnedEvent);
    };
    // Runs only when the Vault has opened. After a failed opening neither model is attached to a
    // store.
    p.onVaultOpened.push_back([&p, raw = k.get()](const OpenedVault& vault) {
        const auto& store = *vault.store;
        raw->capture.attach(store.memory(),
                            std::make_shared<PolicyEngine>(AuthorityPolicy::orvelDefaults(), store.journal()));
        raw->search.attach(store.notes(), store.memory(), store.journal(), store.tasks(), p.assistant->index());
    });
}

}  // namespace orvel
