/*
 * Runs the provider and voice settings panes over in-memory settings and secrets and checks their
 * wording, their controls and what is kept. A rig builds the model, and a test puts a pane on it,
 * clicks or types, runs the manual executor and calls settle() before reading the widgets again.
 * Widgets are found by object name, or by a "part" property for chips. Setting failWrites on the
 * settings store makes later writes fail, which is how the tests reach the refusal messages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/Providers/Views/ProviderSettingsPane.h"
#include "OrvelUI/Providers/Views/VoiceSettingsPane.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/ManualExecutor.h"

namespace orvel {
namespace {

using testing::expectMatchesGolden;

// Several rounds, because handling one event can post another. Work queued on the manual executor
// is not run here, so tests call runAll() first when they need its result.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Collects each non-empty label below root, hidden ones included. On the list itself contains()
// wants a whole label, so "None" does not match a longer sentence; after join() it finds any part
// of the text.
QStringList texts(QWidget& root) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>())
        if (!label->text().isEmpty()) out << label->text();
    return out;
}

// Holds what the model is wired to, and is kept by the test for as long as the pane is used. The
// two endpoints differ in where they live: one on the loopback address, one on another host.
struct PaneRig {
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<testing::InMemorySettingsStore> defaults = std::make_shared<testing::InMemorySettingsStore>();
    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();
    ModelRouter router;
    ModelEndpoint local = ModelEndpoint::make(Uuid::random(), "llama3.1:8b", "http://127.0.0.1:11434");
    ModelEndpoint remote = ModelEndpoint::make(Uuid::random(), "big-model", "https://models.example.com/v1");
    std::unique_ptr<ProviderSettingsModel> model;

    PaneRig() {
        // The endpoints have to be stored before restore() runs, since that is how the model comes
        // to know them.
        ModelEndpointStore(defaults).save({local, remote});
        // Testing an endpoint is answered by the lambda at the end with a fixed reply, so no
        // server is needed. The markup in the reply is there to show whether the pane escapes it.
        model = std::make_unique<ProviderSettingsModel>(ProviderSettingsModel::Wiring{
            secrets, router, defaults, {}, std::make_shared<CurlHttpTransport>(), executor,
            std::make_shared<testing::FixedClock>(),
            [](const ModelEndpoint&) { return EndpointCheck::answered("<b>ready</b>", 0.4, "llama3.1"); }});
        model->restore();
    }
};

// Chips keep the object name their style sheet needs; the pane marks them
// with a "part" property instead.
QLabel* part(QWidget* root, const char* name) {
    // Returns the first match or nullptr. Callers that go on to read text() count on the chip
    // being there.
    for (auto* label : root->findChildren<QLabel*>())
        if (label->property("part").toString() == QLatin1String(name)) return label;
    return nullptr;
}

// Cards are named after the endpoint's random id, so the rig's own endpoint objects are the way to
// find them.
QWidget* cardOf(QWidget& pane, const ModelEndpoint& e) {
    return pane.findChild<QWidget*>(QString::fromStdString("endpointCard:" + e.id().uuidString()));
}

TEST(ProviderSettingsPaneView, LoopbackAndRemoteEndpointsReadAsTheyAre) {
    PaneRig rig;
    views::ProviderSettingsPane pane(*rig.model);
    pane.resize(720, 1900);
    settle();

    auto* local = cardOf(pane, rig.local);
    auto* remote = cardOf(pane, rig.remote);
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(part(local, "endpointResidency")->text(), "ON DEVICE");
    EXPECT_EQ(part(local, "endpointCeiling")->text(), "UP TO RESTRICTED");
    EXPECT_EQ(local->findChild<QWidget*>("endpointUnpriced"), nullptr);
    EXPECT_EQ(part(remote, "endpointResidency")->text(), "CLOUD · MODELS.EXAMPLE.COM");
    // The stored address ends in /v1; the card shows the full one that results, with the chat path
    // added.
    EXPECT_EQ(remote->findChild<QLabel*>("endpointURL")->text(), "https://models.example.com/v1/chat/completions");
    ASSERT_NE(remote->findChild<QWidget*>("endpointUnpriced"), nullptr);
    EXPECT_TRUE(texts(*remote).join(" ").contains("200 a day while a daily budget is set."));

    // The on-device card lists what the router holds on this computer, and
    // never claims a built-in model.
    auto* onDevice = pane.findChild<QLabel*>("onDeviceProvider");
    ASSERT_NE(onDevice, nullptr);
    EXPECT_EQ(onDevice->text(), "llama3.1:8b · on this computer");
    EXPECT_FALSE(texts(pane).join(" ").contains("Apple"));
    EXPECT_FALSE(texts(pane).join(" ").contains("Always available"));

    // Testing the first shows the spinner there only, then its answer there only.
    local->findChild<QPushButton*>("endpointTest")->click();
    settle();
    // Looked up again after the redraw, because a card may have been replaced and the old pointer
    // would then be dangling.
    local = cardOf(pane, rig.local);
    remote = cardOf(pane, rig.remote);
    // The executor has not run yet, so the test is still under way. This is the one moment at
    // which the spinner can be seen.
    EXPECT_NE(local->findChild<QProgressBar*>("endpointSpinner"), nullptr);
    EXPECT_FALSE(local->findChild<QPushButton*>("endpointTest")->isEnabled());
    EXPECT_TRUE(remote->findChild<QPushButton*>("endpointTest")->isEnabled());
    EXPECT_EQ(remote->findChild<QProgressBar*>("endpointSpinner"), nullptr);
    rig.executor->runAll();
    settle();
    local = cardOf(pane, rig.local);
    remote = cardOf(pane, rig.remote);
    ASSERT_NE(local->findChild<QWidget*>("endpointAnswer"), nullptr);
    // A server's reply is shown as it came, never as markup.
    EXPECT_TRUE(texts(*local).join(" ").contains("Answered in 0.4s: \"<b>ready</b>\". It calls itself llama3.1."));
    // Plain text format is checked label by label. With Qt's automatic format the text could read
    // the same here and still be drawn in bold.
    for (auto* label : local->findChild<QWidget*>("endpointAnswer")->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(remote->findChild<QWidget*>("endpointAnswer"), nullptr);

    // "Add" wants a model name and an address, blanks aside.
    auto* add = pane.findChild<QPushButton*>("endpointAdd");
    EXPECT_FALSE(add->isEnabled());
    auto* name = pane.findChild<QLineEdit*>("endpointModelField");
    auto* url = pane.findChild<QLineEdit*>("endpointURLField");
    name->setFocus();
    // Two blanks and a valid address must not be enough. Adding "phi3" after the blanks is what
    // enables the button.
    name->insert("  ");
    url->insert("http://localhost:8080");
    settle();
    EXPECT_FALSE(add->isEnabled());
    name->insert("phi3");
    settle();
    EXPECT_TRUE(pane.findChild<QPushButton*>("endpointAdd")->isEnabled());
    // Comparing pointers shows that the field was kept. A new field with the same text would have
    // lost focus and caret in the middle of typing.
    EXPECT_EQ(pane.findChild<QLineEdit*>("endpointModelField"), name) << "typing keeps the field";

    // A cap of $5 by default; "No cap" turns the budget card to caution.
    EXPECT_TRUE(texts(pane).contains("$5.00"));
    // The choice is written through the executor, so "None" replaces "$5.00" once the queue has
    // run.
    pane.findChild<QPushButton*>("budgetNoCap")->click();
    rig.executor->runAll();
    settle();
    EXPECT_TRUE(texts(pane).contains("None"));
    EXPECT_EQ(pane.findChild<QLabel*>("budgetSentence")->text(),
              "With no cap, calls Orvel cannot price are not counted either — 0 so far today.");
}

TEST(ProviderSettingsPaneView, ThePaneLooksAsItShould) {
    PaneRig rig;
    // Switched on and run to the end before the pane is built, so the picture shows the cloud
    // provider on from the start.
    rig.model->setCloudEnabled(true);
    rig.executor->runAll();
    views::ProviderSettingsPane pane(*rig.model);
    pane.resize(720, 1980);
    settle();
    expectMatchesGolden(pane, "providers-pane");
}

// Over settings that refuse every write, each control keeps showing what is
// stored, however often it is tried, and the refusal stands beside it.
TEST(ProviderSettingsPaneView, ARefusedChangeLeavesTheControlAsKeptAndSaysSoBesideIt) {
    PaneRig rig;
    views::ProviderSettingsPane pane(*rig.model);
    pane.resize(720, 1900);
    pane.show();
    settle();
    // Set after the rig has saved its endpoints and the pane is up. From here on a write fails,
    // while reading still works.
    rig.defaults->failWrites = true;

    // True if the message stands in the control's own card and starts less than 80 pixels below
    // the control's top. With the control at 100, a message at 130 passes and one at 180 does not.
    // A missing widget gives false instead of a crash.
    auto besides = [&](const char* control, const char* failure) {
        auto* c = pane.findChild<QWidget*>(control);
        auto* f = pane.findChild<QWidget*>(failure);
        if (!c || !f) return false;
        // In the same card, right below the control.
        const auto cTop = c->mapTo(&pane, QPoint(0, 0)).y();
        const auto fTop = f->mapTo(&pane, QPoint(0, 0)).y();
        return c->parentWidget() == f->parentWidget() && fTop > cTop && fTop - cTop < 80;
    };
    // A click flips a QCheckBox by itself, so the pane has to put it back although the stored
    // value never changed. The second round shows that this also works when the same message is
    // already on display; a box left on would be turned off by that click.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        pane.findChild<QCheckBox*>("cloudSwitch")->click();
        rig.executor->runAll();
        settle();
        EXPECT_FALSE(pane.findChild<QCheckBox*>("cloudSwitch")->isChecked());
        EXPECT_TRUE(texts(pane).contains("Off. No context leaves this machine."));
        EXPECT_TRUE(texts(pane).join(" ").contains("Turning the Anthropic cloud provider on was not kept"));
        EXPECT_TRUE(besides("cloudSwitch", "cloudSwitchFailure"));
        // The message belongs to the switch alone and must not turn up in the budget card.
        EXPECT_EQ(pane.findChild<QWidget*>("budgetFailure"), nullptr);
    }

    // A refusal from a different control: the cap still reads "$5.00", and the message moves from
    // the switch to the budget card.
    pane.findChild<QPushButton*>("budgetNoCap")->click();
    rig.executor->runAll();
    settle();
    EXPECT_TRUE(texts(pane).contains("$5.00"));
    EXPECT_FALSE(texts(pane).contains("None"));
    EXPECT_EQ(pane.findChild<QWidget*>("cloudSwitchFailure"), nullptr) << "one refusal, said once";
    auto* budgetFailure = pane.findChild<QWidget*>("budgetFailure");
    ASSERT_NE(budgetFailure, nullptr);
    EXPECT_TRUE(pane.findChild<QWidget*>("budgetCard")->isAncestorOf(budgetFailure));
    EXPECT_TRUE(texts(*budgetFailure).join(" ").contains("The daily budget was not kept"));
}

// Lists what it is given; speaks nothing.
class ListedEngine final : public SpeechOutputEngine {
public:
    // Set directly by tests. voices() hands out a copy of it on each call, so a later change is
    // seen the next time the voices are asked for.
    std::vector<SystemVoice> installed;
    bool isSpeaking() override { return false; }
    // Ends the utterance at once, within the call, so nothing waits for sound to finish.
    void speak(Utterance u, EndNotice onEnd) override { onEnd(u.id, false); }
    void stopImmediately() override {}
    double defaultRate() override { return 175; }
    std::vector<SystemVoice> voices() override { return installed; }
};

// Shares one engine between the model and its speech synthesizer, so voices put into `installed`
// reach both. It starts with no voices.
struct VoicePaneRig {
    std::shared_ptr<ListedEngine> engine = std::make_shared<ListedEngine>();
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<testing::InMemorySettingsStore> defaults = std::make_shared<testing::InMemorySettingsStore>();
    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();

    std::unique_ptr<VoiceSettingsModel> make() {
        // The engine goes in twice, wrapped in the synthesizer and on its own. The locale "en_US"
        // is fixed, so the result does not depend on the computer's language.
        return std::make_unique<VoiceSettingsModel>(VoiceSettingsModel::Wiring{
            std::make_shared<AppleSpeechSynthesizer>(std::nullopt, engine), engine, nullptr, nullptr, secrets, defaults,
            {}, executor, std::make_shared<testing::FixedClock>(), "en_US"});
    }
};

TEST(VoiceSettingsPaneView, WithAndWithoutVoices) {
    VoicePaneRig rig;
    auto model = rig.make();
    {
        // The braces end this pane before any voice is installed. The lambda tells the pane which
        // mode is current, and that decides which card carries the mark.
        views::VoiceSettingsPane pane(*model, [] { return ConversationMode::thoughtPartner; });
        settle();
        EXPECT_EQ(pane.findChild<QComboBox*>("systemVoicePicker"), nullptr);
        EXPECT_EQ(pane.findChild<QPushButton*>("voiceHearIt"), nullptr);
        ASSERT_NE(pane.findChild<QLabel*>("voiceNoVoices"), nullptr);
        // The advice for having no voices must not send the owner to a settings app named for
        // another platform.
        EXPECT_FALSE(texts(pane).join(" ").contains("System Settings"));
        EXPECT_TRUE(texts(pane).contains("Orvel keeps its own voice rather than following the system default, so it "
                                          "stays recognisable when something else on this computer changes."));
        auto* current = pane.findChild<QWidget*>("modeCard:thoughtPartner");
        ASSERT_NE(current, nullptr);
        EXPECT_NE(part(current, "modeCurrent"), nullptr);
        EXPECT_EQ(part(pane.findChild<QWidget*>("modeCard:command"), "modeCurrent"), nullptr);
    }

    // Installed after the model was made, and the second pane still lists them, so the voices may
    // not be read just once when the model is built.
    rig.engine->installed = {{"en-us/a", "en-us", "Alan", SystemVoice::Quality::standard},
                             {"en-us/b", "en-us", "Beth", SystemVoice::Quality::standard}};
    views::VoiceSettingsPane pane(*model, [] { return ConversationMode::command; });
    pane.resize(720, 1500);
    settle();
    auto* picker = pane.findChild<QComboBox*>("systemVoicePicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 2);
    // Nothing has been chosen yet, and the first of the two voices is shown.
    EXPECT_EQ(picker->currentText(), "Alan");
    // Both voices are of standard quality, which brings up the advice. The notice about having no
    // voices must be gone at the same time.
    ASSERT_NE(pane.findChild<QLabel*>("voiceCompactAdvice"), nullptr);
    EXPECT_EQ(pane.findChild<QLabel*>("voiceNoVoices"), nullptr);

    // "Save key" waits for a key; a stored key hides the field.
    auto* save = pane.findChild<QPushButton*>("cloudVoiceSave");
    EXPECT_FALSE(save->isEnabled());
    pane.findChild<QLineEdit*>("cloudVoiceKeyField")->insert("sk_voice");
    settle();
    EXPECT_TRUE(save->isEnabled());
    save->click();
    rig.executor->runAll();
    settle();
    EXPECT_EQ(pane.findChild<QLineEdit*>("cloudVoiceKeyField"), nullptr);
    EXPECT_NE(pane.findChild<QWidget*>("cloudVoiceStored"), nullptr);
    EXPECT_EQ(part(&pane, "cloudVoiceStatus")->text(), "NOT IN USE") << "the switch is still off";
    pane.findChild<QCheckBox*>("cloudVoiceSwitch")->click();
    rig.executor->runAll();
    settle();
    // Live takes a stored key, the switch on and a voice identifier. Nothing was typed for the
    // identifier, so the field already held one, and clearing it below is a real change.
    EXPECT_EQ(part(&pane, "cloudVoiceStatus")->text(), "LIVE");

    // Clearing the voice identifier takes the voice out of use; the field
    // being typed in stays the owner's.
    pane.show();
    auto* voiceID = pane.findChild<QLineEdit*>("cloudVoiceID");
    voiceID->setFocus();
    voiceID->selectAll();
    // Deletes the selection as the key would. Focus stays in the field, so the redraw that follows
    // meets it in the middle of an edit.
    voiceID->del();
    rig.executor->runAll();
    settle();
    EXPECT_EQ(part(&pane, "cloudVoiceStatus")->text(), "NOT IN USE");
    // Asks the pane for its own focus child, which does not depend on the window being active
    // while the tests run.
    ASSERT_NE(pane.focusWidget(), nullptr);
    EXPECT_EQ(pane.focusWidget()->objectName(), "cloudVoiceID");
    // Typed into the field looked up by name, which by now holds nothing, so the identifier
    // becomes exactly "v2".
    pane.findChild<QLineEdit*>("cloudVoiceID")->insert("v2");
    rig.executor->runAll();
    settle();
    EXPECT_EQ(part(&pane, "cloudVoiceStatus")->text(), "LIVE");
    EXPECT_EQ(model->state().cloudVoiceID, "v2");

    // A redraw while the owner's caret is inside the text leaves it there.
    pane.findChild<QLineEdit*>("cloudVoiceID")->setCursorPosition(1);
    // Changes the model from outside the field. Setting the text again would put the caret at the
    // end of "v2", position 2, so finding it at 1 shows that the redraw kept it between the two
    // characters.
    model->noteFallback(Sensitivity::restricted, "ElevenLabs");
    settle();
    ASSERT_NE(pane.findChild<QWidget*>("voiceFallback"), nullptr);
    ASSERT_NE(pane.focusWidget(), nullptr);
    EXPECT_EQ(pane.focusWidget()->objectName(), "cloudVoiceID");
    EXPECT_EQ(pane.findChild<QLineEdit*>("cloudVoiceID")->cursorPosition(), 1);
    pane.hide();
    // Taken while the fallback notice is still up and "v2" is in the field, so both belong to the
    // picture. The notice is dismissed afterwards.
    expectMatchesGolden(pane, "voice-pane");
    pane.findChild<QPushButton*>("voiceFallbackDismiss")->click();
    settle();
    EXPECT_EQ(pane.findChild<QWidget*>("voiceFallback"), nullptr);
}

TEST(VoiceSettingsPaneView, ARefusedChangeLeavesEachControlAsKeptAndSaysSoBesideIt) {
    VoicePaneRig rig;
    rig.engine->installed = {{"en-us/a", "en-us", "Alan", SystemVoice::Quality::standard},
                             {"en-us/b", "en-us", "Beth", SystemVoice::Quality::standard}};
    auto model = rig.make();
    views::VoiceSettingsPane pane(*model, [] { return ConversationMode::command; });
    pane.resize(720, 1500);
    pane.show();
    // Whatever was queued on opening is finished first, so a later failure comes from the change
    // under test.
    rig.executor->runAll();
    settle();
    // From here on nothing can be kept: neither the switch nor the choice of voice.
    rig.defaults->failWrites = true;

    // Tried twice, as the box flips itself on each click and has to be put back even when the
    // message is already there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pane.findChild<QCheckBox*>("cloudVoiceSwitch")->click();
        rig.executor->runAll();
        settle();
        EXPECT_FALSE(pane.findChild<QCheckBox*>("cloudVoiceSwitch")->isChecked()) << attempt;
    }
    auto* switchFailure = pane.findChild<QWidget*>("cloudVoiceSwitchFailure");
    ASSERT_NE(switchFailure, nullptr);
    // The message must stand in the cloud voice card, not just somewhere in the pane.
    EXPECT_TRUE(pane.findChild<QWidget*>("cloudVoiceCard")->isAncestorOf(switchFailure));
    EXPECT_TRUE(texts(*switchFailure).join(" ").contains("Turning the ElevenLabs voice on was not kept"));

    auto* picker = pane.findChild<QComboBox*>("systemVoicePicker");
    picker->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test emits it. Index 1 is "Beth".
    picker->activated(1);
    // Checked before the executor runs: the picker goes back at once instead of showing a choice
    // that is not yet stored.
    EXPECT_EQ(picker->currentText(), "Alan") << "the kept voice until the choice lands";
    rig.executor->runAll();
    settle();
    // Looked up again, since the redraw after the refusal may have put a new picker in place of
    // the old one.
    picker = pane.findChild<QComboBox*>("systemVoicePicker");
    EXPECT_EQ(picker->currentText(), "Alan");
    auto* voiceFailure = pane.findChild<QWidget*>("systemVoiceFailure");
    ASSERT_NE(voiceFailure, nullptr);
    // Having the same parent puts the message in the picker's own card.
    EXPECT_EQ(voiceFailure->parentWidget(), picker->parentWidget());
    EXPECT_EQ(pane.findChild<QWidget*>("cloudVoiceSwitchFailure"), nullptr) << "one refusal, said once";
}

TEST(ProviderPanesSymbols, EverySymbolThePanesUseIsDrawnByTheFont) {
    // Checked by name, one symbol at a time, so a failure says which one the font lacks.
    for (const char* symbol : {"exclamationmark.triangle.fill", "questionmark.circle", "checkmark.circle.fill",
                               "arrow.up.forward", "key.fill", "shield.lefthalf.filled", "exclamationmark.octagon.fill",
                               "play.circle", "stop.circle"})
        EXPECT_TRUE(views::hasSymbolGlyph(symbol)) << symbol;
}

}  // namespace
}  // namespace orvel
