#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <cstdlib>

#include "OrvelConnectors/OmniFocus/OmniFocusStore.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelUI/Shell/SettingsFrame.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/OmniFocusPackage.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// How many tasks the generated database holds: a few thousand by default,
// ORVEL_IMPORT_TASKS for more (10000 for a look at the real thing).
int taskCount() {
    const char* set = std::getenv("ORVEL_IMPORT_TASKS");
    return set && *set ? std::atoi(set) : 2000;
}

// 40 transactions over 20 folders and 200 projects, tasks spread evenly.
void writeDatabase(const fs::path& package, int tasks, Instant modified) {
    const int files = 40;
    std::string base;
    for (int f = 0; f < 20; ++f)
        base += "<folder id=\"f" + std::to_string(f) + "\"><name>Folder " + std::to_string(f) + "</name></folder>\n";
    for (int p = 0; p < 200; ++p)
        base += "<task id=\"p" + std::to_string(p) + "\"><name>Project " + std::to_string(p) +
                "</name><project><folder idref=\"f" + std::to_string(p % 20) +
                "\"/><status>active</status></project></task>\n";
    writeTransaction(package, "00000000000000=base.zip", base, modified);
    for (int file = 0; file < files; ++file) {
        std::string records;
        for (int t = file; t < tasks; t += files)
            records += "<task id=\"t" + std::to_string(t) + "\"><task idref=\"p" + std::to_string(t % 200) +
                       "\"/><name>Task " + std::to_string(t) + "</name></task>\n";
        char name[64];
        std::snprintf(name, sizeof name, "202612%02d000000=x.zip", file + 1);
        writeTransaction(package, name, records, modified);
    }
}

bool waitFor(const std::function<bool()>& condition, int ms = 120'000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Notes every text the reader's progress line showed, however briefly.
struct ProgressWatch : QObject {
    QStringList seen;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::ParentChange && object->objectName() == QStringLiteral("omnifocusProgress"))
            if (auto* label = qobject_cast<QLabel*>(object)) seen << label->text();
        return false;
    }
};

// Saves the window when ORVEL_SCREENSHOTS names a folder.
void shoot(OrvelApp& app, const char* name) {
    const char* folder = std::getenv("ORVEL_SCREENSHOTS");
    if (!folder || !*folder) return;
    // Widgets a redraw just added are shown by a queued call.
    QApplication::processEvents();
    QApplication::processEvents();
    app.window().grab().save(QString::fromStdString((fs::path(folder) / name).string()));
}

TEST(ProjectsImportAppTest, TheAppImportsAGeneratedDatabaseShowingProgressThenListsItInProjects) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    const auto package = temp / "OmniFocus.ofocus";
    const int tasks = taskCount();
    writeDatabase(package, tasks, SystemClock::shared()->now() - 3 * 3600);
    // The owner chose the database earlier; the pane finds it remembered.
    {
        OmniFocusFolderStore folders(settings);
        OmniFocusStore(folders, settings).remember(package);
    }

    OrvelApp app({VaultLocation(temp / "vault"), settings, SystemClock::shared(), Calendar("UTC", "en_US")});
    app.window().resize(1180, 860);
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    app.start();
    ASSERT_TRUE(waitFor([&] { return settled; }));

    app.show("settings");
    QTabBar* panes = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panes = app.window().findChild<QTabBar*>(QStringLiteral("settingsPanes"))); }));
    panes->setCurrentIndex(static_cast<int>(SettingsFramePane::omnifocus));
    auto find = [&](const char* name) { return app.window().findChild<QWidget*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(waitFor([&] { return find("omnifocusPreview") != nullptr; }));

    ProgressWatch watch;
    qApp->installEventFilter(&watch);
    static_cast<QPushButton*>(find("omnifocusPreview"))->click();
    // The reader's progress shows while it reads, and Import waits.
    const QString planned = QStringLiteral("Imported 200 projects and %1 tasks.").arg(tasks);
    bool shot = false;
    ASSERT_TRUE(waitFor([&] {
        if (!shot && find("omnifocusProgress")) {
            if (auto* import = static_cast<QPushButton*>(find("omnifocusImport"))) {
                EXPECT_FALSE(import->isEnabled());
            }
            shoot(app, "omnifocus-reading.png");
            shot = true;
        }
        auto* line = find("omnifocusPlanLine");
        return line && line->property("planText").toString() == planned;
    }));
    qApp->removeEventFilter(&watch);
    ASSERT_FALSE(watch.seen.isEmpty());
    EXPECT_TRUE(watch.seen.first().contains(QStringLiteral(" of 41 files read · "))) << watch.seen.first().toStdString();
    shoot(app, "omnifocus-previewed.png");

    static_cast<QPushButton*>(find("omnifocusImport"))->click();
    ASSERT_TRUE(waitFor([&] {
        auto* note = app.window().findChild<QLabel*>(QStringLiteral("omnifocusPlanNote"));
        return note && note->text() == "They are in Projects & Tasks now, and yours to edit.";
    }));
    shoot(app, "omnifocus-imported.png");

    app.show("projects");
    const QString headline = QStringLiteral("200 moving · %1 open tasks").arg(tasks);
    ASSERT_TRUE(waitFor([&] {
        auto* label = app.window().findChild<QLabel*>(QStringLiteral("projectsHeadline"));
        return label && label->text() == headline;
    })) << app.window().findChild<QLabel*>(QStringLiteral("projectsHeadline"))->text().toStdString();
    auto* list = app.window().findChild<QListView*>(QStringLiteral("projectsList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 200);
    waitFor([] { return false; }, 300);  // let it draw
    shoot(app, "projects-imported.png");
    app.stop();
}

}  // namespace
}  // namespace orvel::testing
