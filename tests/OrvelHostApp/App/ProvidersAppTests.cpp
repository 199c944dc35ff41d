#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <atomic>
#include <thread>

#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelUI/Providers/ProviderSettingsModel.h"
#include "OrvelUI/Providers/VoiceSettingsModel.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/InMemorySecretStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// A model runner on this machine that answers every request, streamed or not.
ScriptedReply runnerReply() {
    return ScriptedReply::handler([](const RecordedRequest& request) {
        const std::string text = "Nothing is due today.";
        if (request.body.find("\"stream\":true") != std::string::npos)
            return ScriptedReply::streamed(
                200, {{"Content-Type", "text/event-stream"}},
                {"data: {\"model\":\"phi3:mini\",\"choices\":[{\"delta\":{\"content\":\"" + text +
                     "\"},\"finish_reason\":\"stop\"}],\"usage\":{\"prompt_tokens\":40,\"completion_tokens\":6}}\n\n",
                 "data: [DONE]\n\n"});
        return ScriptedReply::canned(200, {{"Content-Type", "application/json"}},
                                     R"({"model":"phi3:mini","choices":[{"message":{"content":"ready"},"finish_reason":"stop"}]})");
    });
}

bool providersWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

void openPane(OrvelApp& app, const QString& title) {
    app.show("settings");
    // The screen left is deleted on the event loop's next turn, which a test
    // outside the loop has to give it: until then its widgets are still found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* tabs = app.window().findChild<QTabBar*>(QStringLiteral("settingsPanes"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void keep(QWidget& widget, const char* name) {
    if (const char* dir = std::getenv("ORVEL_KEEP_SCREENSHOTS"); dir && *dir) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        widget.grab().save(QString::fromUtf8(dir) + QStringLiteral("/") + QString::fromUtf8(name));
    }
}

TEST(ProvidersApp, AnEndpointAddedInSettingsAnswersAndItsCallShowsUnderSpend) {
    TemporaryDirectory temp;
    LoopbackHttpServer server;
    for (int i = 0; i < 8; ++i) server.enqueue(runnerReply());
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    const auto clock = SystemClock::shared();
    OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")});
    app.window().resize(1180, 1400);
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(providersWaitFor([&] { return settled; }));

    openPane(app, QStringLiteral("Providers"));
    auto pane = [&] { return app.window().findChild<QWidget*>(QStringLiteral("providersPane")); };
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->findChild<QLabel*>(QStringLiteral("onDeviceProvider")), nullptr) << "none set up yet";
    pane()->findChild<QLineEdit*>(QStringLiteral("endpointModelField"))->insert(QStringLiteral("phi3"));
    pane()->findChild<QLineEdit*>(QStringLiteral("endpointURLField"))->insert(QString::fromStdString(server.url("/")));
    ASSERT_TRUE(providersWaitFor([&] { return pane()->findChild<QPushButton*>(QStringLiteral("endpointAdd"))->isEnabled(); }));
    pane()->findChild<QPushButton*>(QStringLiteral("endpointAdd"))->click();
    auto test = [&] { return pane()->findChild<QPushButton*>(QStringLiteral("endpointTest")); };
    ASSERT_TRUE(providersWaitFor([&] { return test() != nullptr; }));
    EXPECT_EQ(ModelEndpointStore(settings).endpoints().size(), 1u);
    test()->click();
    auto answer = [&] { return pane()->findChild<QWidget*>(QStringLiteral("endpointAnswer")); };
    ASSERT_TRUE(providersWaitFor([&] { return answer() != nullptr; }));
    EXPECT_TRUE(answer()->findChildren<QLabel*>().back()->text().contains("It calls itself phi3:mini."));
    ASSERT_NE(pane()->findChild<QLabel*>(QStringLiteral("onDeviceProvider")), nullptr);
    keep(app.window(), "providers-app.png");

    // A question asked on the Knowledge page goes through it.
    app.show("knowledge");
    auto* question = app.window().findChild<QPlainTextEdit*>(QStringLiteral("knowledgeQuestion"));
    ASSERT_NE(question, nullptr);
    question->setPlainText(QStringLiteral("What is due today?"));
    app.window().findChild<QPushButton*>(QStringLiteral("knowledgeAsk"))->click();
    auto answerText = [&] { return app.window().findChild<QLabel*>(QStringLiteral("knowledgeAnswerText")); };
    ASSERT_TRUE(providersWaitFor([&] { return answerText() != nullptr; }));
    EXPECT_TRUE(answerText()->text().contains("Nothing is due today.")) << answerText()->text().toStdString();

    // The call is on the spend screen.
    openPane(app, QStringLiteral("Spend"));
    auto calls = [&] { return app.window().findChildren<QWidget*>(QStringLiteral("spendRecentCall")); };
    ASSERT_TRUE(providersWaitFor([&] { return !calls().empty(); }));
    QStringList shown;
    for (auto* label : calls().front()->findChildren<QLabel*>()) shown << label->text();
    EXPECT_TRUE(shown.join(" ").contains("phi3")) << shown.join(" | ").toStdString();
    keep(app.window(), "spend-app.png");

    // The Voice pane lists this computer's voices, or says where they come from.
    openPane(app, QStringLiteral("Voice"));
    auto* voice = app.window().findChild<QWidget*>(QStringLiteral("voicePane"));
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->findChild<QWidget*>(QStringLiteral("systemVoicePicker")) ||
                voice->findChild<QWidget*>(QStringLiteral("voiceNoVoices")));
    keep(app.window(), "voice-app.png");
    app.stop();

    // The addition and the test are in the journal.
    auto vault = openVault(VaultLocation(temp / "vault"), *clock);
    std::vector<std::string> actions;
    for (const auto& e : vault.store->journal()->events(std::nullopt, std::nullopt, std::nullopt, 200))
        if (e.audit && e.audit->action.starts_with("provider.")) actions.push_back(e.audit->action);
    EXPECT_NE(std::find(actions.begin(), actions.end(), "provider.endpoint.add"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "provider.endpoint.test"), actions.end());
}

// A keyring that counts the questions put to it on the screen thread, where
// one can hold the window while the session bus starts the keyring service.
class ScreenThreadKeyring final : public InMemorySecretStore {
public:
    bool contains(const SecretKey& key) override {
        if (std::this_thread::get_id() == screen) ++askedOnScreen;
        return InMemorySecretStore::contains(key);
    }
    const std::thread::id screen = std::this_thread::get_id();
    std::atomic<int> askedOnScreen = 0;
};

TEST(ProvidersApp, TheKeyringIsNotAskedOnTheScreenThreadAtStartOrForTheVoicePane) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    settings->setBoolean(ProviderSettingsModel::cloudEnabledKey, true);
    settings->setBoolean(VoiceSettingsModel::cloudEnabledKey, true);
    auto secrets = std::make_shared<ScreenThreadKeyring>();
    secrets->store("sk-ant-1", SecretKey::anthropicAPIKey());
    secrets->store("sk_voice", SecretKey::elevenLabsAPIKey());
    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, SystemClock::shared(), Calendar("UTC", "en_US")};
    options.secrets = secrets;
    OrvelApp app(std::move(options));
    app.window().resize(1180, 1400);
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(providersWaitFor([&] { return settled; }));

    openPane(app, QStringLiteral("Providers"));
    auto stored = [&](const char* name) { return app.window().findChild<QWidget*>(QString::fromUtf8(name)) != nullptr; };
    ASSERT_TRUE(providersWaitFor([&] { return stored("cloudRemove"); }));
    openPane(app, QStringLiteral("Voice"));
    ASSERT_TRUE(providersWaitFor([&] { return stored("cloudVoiceStored"); }));
    EXPECT_EQ(secrets->askedOnScreen, 0);
    app.stop();
}

}  // namespace
}  // namespace orvel::testing
