/*
 * Runs a whole OrvelApp in process on temporary folders and checks how it handles companies. One
 * test launches and stops the app several times over the same Vault with different settings
 * folders and compares the company ids kept. The other takes a single launch through its real
 * widgets: a company is added, entered and left, a constitution stated, a question asked, and the
 * office board watched while a scripted server holds back the model's answer. The tests act on the
 * GUI thread, so between an action and its check they turn the event loop until the expected
 * widget or state appears.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelHost/Support/Files.h"
#include "OrvelUI/Companies/Views/OfficeBoardLists.h"
#include "OrvelUI/Shell/CompanyStore.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// Evaluates the condition between turns of the event loop and once more on return, so the result
// is the state at that moment, even after the 30-second limit. A condition therefore runs at least
// twice and must bear repeating. Sleeping here instead would keep queued Qt events on this thread
// from being handled.
bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// Saves the window where ORVEL_TEST_SCREENSHOTS names a folder.
void keepCompaniesScreenshot(QWidget& window, const char* name) {
    // Lets pending layout and paint events run before the picture is taken. It comes before the
    // folder check, so events are turned in runs that save nothing too.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Unset and empty both mean no picture. The result of save() is not looked at, so a screenshot
    // never decides whether a test passes.
    const char* folder = std::getenv("ORVEL_TEST_SCREENSHOTS");
    if (folder == nullptr || *folder == 0) return;
    window.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// Searches all descendants and gives the first one on screen, or null. Hidden widgets of the same
// name are passed over, which lets callers wait for a widget to go away as well as to appear.
// isVisible() also needs the ancestors shown, so the window must be shown first.
template <class T>
T* visible(QWidget& root, const char* name) {
    for (auto* w : root.findChildren<T*>(QString::fromLatin1(name)))
        if (w->isVisible()) return w;
    return nullptr;
}

// Opens the Vault at `vault` with the settings in `config`, waits until it
// has settled and stopped, and gives the ids of the companies those
// settings then keep.
std::vector<std::string> companiesAfterALaunch(const fs::path& vault, const fs::path& config) {
    auto settings = std::make_shared<FileSettingsStore>(config / "settings.json");
    auto app = std::make_unique<OrvelApp>(
        OrvelApp::Options{VaultLocation(vault), settings, SystemClock::shared(), Calendar("UTC", "en_US")});
    bool settled = false;
    app->whenVaultSettles([&] { settled = true; });
    app->start();
    // An ASSERT cannot be used in a function that returns a value. A timeout is recorded as a
    // failure here, and the app is still stopped below.
    EXPECT_TRUE(waitUntil([&] { return settled; }));
    app->stop();
    std::vector<std::string> ids;
    for (const auto& company : CompanyStore(settings).load().companies) ids.push_back(company.office.rawValue);
    return ids;
}

// A Vault as an earlier build left it: a manifest without the mark.
void forgetTheMark(const fs::path& vault) {
    // Needs a manifest on disk, so the Vault must have been launched once before. The other keys
    // are written back with their values unchanged.
    auto manifest = parseJson(*files::readFile(vault / "vault.json"));
    manifest.erase("officesStoredFromTheStart");
    files::writeFileAtomically(vault / "vault.json", manifest.dump(2));
}

// Each launch gets a settings folder of its own, so what carries over from one launch to the next
// is the Vault. The lists are compared as vectors: the order of the ids counts as well as the ids.
TEST(CompaniesApp, TheLegacyCompaniesAreSeededOnlyIntoAVaultThatPredatesTheMarkWhereverItIsOpened) {
    TemporaryDirectory temp;
    const std::vector<std::string> none;
    const std::vector<std::string> seed{"kpvOperations", "cobbletonWorks"};

    // Made here, then copied to another computer or opened by another
    // account: fresh settings beside it.
    EXPECT_EQ(companiesAfterALaunch(temp / "made", temp / "maker"), none);
    EXPECT_EQ(companiesAfterALaunch(temp / "made", temp / "elsewhere"), none);

    // An earlier Vault opened beside fresh settings is seeded, every time.
    EXPECT_EQ(companiesAfterALaunch(temp / "earlier", temp / "first"), none);
    // The launch above made a Vault that carries the mark, hence no companies. With the mark taken
    // out, the same folder counts as one that predates it, and the next launch yields both seed
    // ids.
    forgetTheMark(temp / "earlier");
    EXPECT_EQ(companiesAfterALaunch(temp / "earlier", temp / "seeded"), seed);
    // Seeding must not write the mark into the Vault: if the launch above had done so, this one
    // would give an empty list.
    EXPECT_EQ(companiesAfterALaunch(temp / "earlier", temp / "seededAgain"), seed);

    // Settings marked by the build that made them keep working; the Vault
    // they open learns the mark and carries it to the next settings.
    FileSettingsStore(temp / "marked" / "settings.json").setBoolean(CompanyStore::ownStoreKey, true);
    EXPECT_EQ(companiesAfterALaunch(temp / "earlier", temp / "marked"), none);
    // These settings start without the key, so the empty result comes from the mark the previous
    // launch put into the Vault. Moved above the two seeded launches, the marked launch would make
    // both of them come out empty.
    EXPECT_EQ(companiesAfterALaunch(temp / "earlier", temp / "afterTheMark"), none);
}

TEST(CompaniesApp, AddEnterLeaveStateTheConstitutionAndWatchTheBoard) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    LoopbackHttpServer server;
    // Holds the scripted reply back until release() is called. Without it the answer could be
    // complete before the board was ever seen at work.
    auto gate = std::make_shared<ReplyGate>();
    server.enqueue(ScriptedReply::streamed(
        200, {},
        {"data: {\"choices\":[{\"delta\":{\"content\":\"The launch moved \"}}]}\n\n",
         "data: {\"choices\":[{\"delta\":{\"content\":\"to March.\"}}]}\n\n",
         "data: {\"usage\":{\"prompt_tokens\":420,\"completion_tokens\":9}}\n\ndata: [DONE]\n\n"},
        gate));
    // Saved before the app is made from the same settings, so that the question asked later goes
    // to the loopback server.
    ModelEndpointStore(settings).save({ModelEndpoint::make(Uuid::random(), "llama3", server.url("/"))});
    auto app = std::make_unique<OrvelApp>(
        OrvelApp::Options{VaultLocation(temp / "vault"), settings, SystemClock::shared(), Calendar("UTC", "en_US")});
    bool settled = false;
    app->whenVaultSettles([&] { settled = true; });
    app->start();
    ASSERT_TRUE(waitUntil([&] { return settled; }));
    auto& window = app->window();
    window.resize(1180, 900);
    window.show();

    // Add a company through the sheet.
    app->show("companies");
    QApplication::processEvents();
    ASSERT_TRUE(visible<QPushButton>(window, "addCompany"));
    visible<QPushButton>(window, "addCompany")->click();
    QDialog* sheet = nullptr;
    // The condition stores the dialog as it searches. As waitUntil evaluates it again on return,
    // the pointer is the one found last.
    ASSERT_TRUE(waitUntil([&] { return (sheet = visible<QDialog>(window, "companySheet")) != nullptr; }));
    // Typed key by key, because setText() on a line edit does not send textEdited, which real
    // typing does.
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("nameField")), "Acme Rockets");
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("roleField")), "Founder");
    // Pins how the id is derived: "Acme Rockets" loses its space and its first letter becomes
    // small, giving acmeRockets, while the capital R stays.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("idLine"))->text(), "id will be acmeRockets — and will never change.");
    keepCompaniesScreenshot(*sheet, "app-company-sheet");
    sheet->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QDialog>(window, "companySheet") == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return visible<QPushButton>(window, "rowEnter") != nullptr; }));

    // Enter it, and leave it again.
    visible<QPushButton>(window, "rowEnter")->click();
    // The row swaps its button: rowLeave shows once the company is entered, and rowEnter is back
    // after leaving. A fresh Vault starts without companies, so the first visible rowEnter belongs
    // to the one just added.
    ASSERT_TRUE(waitUntil([&] { return visible<QPushButton>(window, "rowLeave") != nullptr; }));
    keepCompaniesScreenshot(window, "app-companies-inside");
    visible<QPushButton>(window, "rowLeave")->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QPushButton>(window, "rowEnter") != nullptr; }));

    // State the constitution.
    app->show("constitution");
    ASSERT_TRUE(waitUntil([&] { return visible<QPushButton>(window, "sayWhatThisIsFor") != nullptr; }));
    visible<QPushButton>(window, "sayWhatThisIsFor")->click();
    QDialog* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = visible<QDialog>(window, "constitutionEditor")) != nullptr; }));
    editor->findChild<QPlainTextEdit*>(QStringLiteral("statementField"))
        ->setPlainText(QStringLiteral("Build things that last, and be home for dinner."));
    editor->findChild<QLineEdit*>(QStringLiteral("virtuesField"))->setText(QStringLiteral("Calm, Candid"));
    editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    // Waits for the editor to close before looking for the statement, so the label checked is the
    // one on the page behind it.
    ASSERT_TRUE(waitUntil([&] { return visible<QDialog>(window, "constitutionEditor") == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(window, "primeStatement") != nullptr; }));
    EXPECT_EQ(visible<QLabel>(window, "primeStatement")->text(), "Build things that last, and be home for dinner.");
    keepCompaniesScreenshot(window, "app-constitution");

    // Ask a question; while the model is answering, the board shows it working.
    app->show("knowledge");
    QApplication::processEvents();
    auto* question = window.findChild<QPlainTextEdit*>(QStringLiteral("knowledgeQuestion"));
    ASSERT_NE(question, nullptr);
    question->setFocus();
    question->setPlainText(QStringLiteral("When is the launch?"));
    QTest::keyClick(question, Qt::Key_Return);
    // Once the server has the request, the question has left the app and its answer is held at the
    // gate, so the board can be opened without racing the reply.
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    app->show("office");
    // Gives the first WORKING or IDLE found on a card in a visible job list, or an empty string
    // when there is none yet. Comparing in capitals makes the case of the stored text irrelevant.
    // Lists are looked up on each call, so no pointer is kept across event turns. The cast relies
    // on lists of this name using OfficeJobListModel.
    auto jobWord = [&]() -> QString {
        for (auto* list : window.findChildren<views::FittedListView*>(QStringLiteral("officeJobs"))) {
            if (!list->isVisible()) continue;
            auto* cards = static_cast<views::OfficeJobListModel*>(list->model());
            for (const auto& card : cards->rows()) {
                const auto word = QString::fromStdString(card.activity.text).toUpper();
                if (word == QStringLiteral("WORKING") || word == QStringLiteral("IDLE")) return word;
            }
        }
        return {};
    };
    ASSERT_TRUE(waitUntil([&] { return jobWord() == QStringLiteral("WORKING"); })) << jobWord().toStdString();
    keepCompaniesScreenshot(window, "app-office-working");
    // Three, to match the three pieces of the scripted reply; the last carries both the usage and
    // the end of the stream.
    gate->release(3);
    ASSERT_TRUE(waitUntil([&] { return jobWord() == QStringLiteral("IDLE"); })) << jobWord().toStdString();
    auto* line = visible<QLabel>(window, "provenanceLine");
    ASSERT_TRUE(line);
    // Only the beginning is compared; what follows "as of" is left open.
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Read from the live job board as of "))) << line->text().toStdString();
    keepCompaniesScreenshot(window, "app-office-done");
    app->stop();
}

}  // namespace
}  // namespace orvel::testing
