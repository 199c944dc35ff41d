#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <fstream>

#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

struct AppFixture : ::testing::Test {
    TemporaryDirectory temp;
    std::shared_ptr<FileSettingsStore> settings =
        std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");

    std::unique_ptr<OrvelApp> makeApp(const fs::path& vault) {
        return std::make_unique<OrvelApp>(
            OrvelApp::Options{VaultLocation(vault), settings, SystemClock::shared(), Calendar("UTC", "en_US")});
    }

    static bool waitFor(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }

    // Runs the event loop until the Vault has opened or failed.
    static bool settle(OrvelApp& app) {
        bool settled = false;
        app.whenVaultSettles([&] { settled = true; });
        QElapsedTimer timer;
        timer.start();
        while (!settled && timer.elapsed() < 20'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return settled;
    }

    static QString vaultStatus(OrvelApp& app) {
        auto* status = app.window().findChild<QWidget*>(QStringLiteral("vaultStatus"));
        if (!status) return QStringLiteral("<no status>");
        return status->findChild<QLabel*>(QStringLiteral("symbolLineText"))->text();
    }
};

TEST_F(AppFixture, TheWindowShowsBeforeTheVaultOpensAndTheVaultPaneFollows) {
    auto app = makeApp(temp / "vault");
    app->start();
    EXPECT_TRUE(app->window().isVisible());
    EXPECT_EQ(app->window().windowTitle(), "Chief of Staff");
    ASSERT_TRUE(settle(*app));
    app->show("settings");
    QApplication::processEvents();
    EXPECT_EQ(vaultStatus(*app), "Open and recording");
    EXPECT_TRUE(fs::exists(temp / "vault" / "vault.json"));
    app->stop();
}

TEST_F(AppFixture, AVaultThatDoesNotOpenIsShownNotHidden) {
    fs::create_directories(temp / "vault");
    std::ofstream(temp / "vault" / "vault.json")
        << R"({"vaultID": "180D1F8C-8B39-431E-938A-4A64D1406376", "displayName": "Newer", "formatVersion": 99, )"
        << R"("briefVersion": "v9", "createdAt": "2026-12-16T09:00:00Z", "lastOpenedAt": "2026-12-16T09:00:00Z"})";
    auto app = makeApp(temp / "vault");
    app->start();
    ASSERT_TRUE(settle(*app));
    app->show("settings");
    QApplication::processEvents();
    EXPECT_EQ(vaultStatus(*app), "The Vault did not open");
    auto* summary = app->window().findChild<QLabel*>(QStringLiteral("vaultFailureSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("format 99"))) << summary->text().toStdString();
    app->stop();
}

TEST_F(AppFixture, TalkOpensTheMicrophoneOnlyWhenAskedAndSaysWhatCameOfIt) {
    settings->setString("orvel.voice.microphoneConsent", "authorized");
    settings->setString("orvel.voice.speechRecognitionConsent", "authorized");
    auto app = makeApp(temp / "vault");
    app->start();
    ASSERT_TRUE(settle(*app));
    auto status = [&] {
        auto* box = app->window().findChild<QWidget*>(QStringLiteral("voiceStatus"));
        QStringList texts;
        for (auto* label : box->findChildren<QLabel*>()) texts << label->text();
        return texts.join(QStringLiteral(" "));
    };
    EXPECT_EQ(status(), "Microphone off");
    app->window().findChild<QPushButton*>(QStringLiteral("voiceToggle"))->click();
    // This machine may have no input device: either way the bar ends
    // listening or saying plainly that it could not.
    auto banner = [&] { return app->window().findChild<QLabel*>(QStringLiteral("voiceBannerTitle")); };
    EXPECT_TRUE(waitFor([&] { return status().contains(QStringLiteral("Listening")) || banner(); }))
        << status().toStdString();
    if (banner()) {
        EXPECT_FALSE(banner()->text().isEmpty());
    }
    if (status().contains(QStringLiteral("Listening")))
        app->window().findChild<QPushButton*>(QStringLiteral("voiceCancel"))->click();
    app->stop();
}

}  // namespace
}  // namespace orvel::testing
