/*
 * Shows the desktop's file dialogs without blocking and reports the outcome through a callback.
 * Both ways of choosing set up a dialog with shared settings, add their own mode, and hand it over
 * to be opened and answered. Showing an item in its folder goes to the file manager over D-Bus
 * first and falls back to opening the folder.
 */
#include "OrvelUI/Shell/Views/QtFilePicking.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace orvel::views {

namespace {

QFileDialog* dialogFor(QWidget* parent, const FilePicking::Request& request) {
    auto* dialog = new QFileDialog(parent, QString::fromStdString(request.title));
    // The dialog frees itself after closing, so no caller keeps or deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog->setToolTip(QString::fromStdString(request.message));
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

void answerWhenDone(QFileDialog* dialog, FilePicking::Answer answer) {
    auto shared = std::make_shared<FilePicking::Answer>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, shared](int result) {
        // `finished` comes for accepting and cancelling alike, so the callback is answered either
        // way: the first selected file, or nothing when cancelled or when no file was selected.
        const auto files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            (*shared)(std::filesystem::path(files.front().toStdString()));
        else
            (*shared)(std::nullopt);
    });
    // Returns at once; the answer arrives later from the event loop.
    dialog->open();
}

}  // namespace

void QtFilePicking::chooseFileToRead(const Request& request, Answer answer) {
    auto* dialog = dialogFor(parent_, request);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (request.startingAt) dialog->setDirectory(QString::fromStdString(request.startingAt->string()));
    answerWhenDone(dialog, std::move(answer));
}

void QtFilePicking::chooseDestination(const Request& request, Answer answer) {
    auto* dialog = dialogFor(parent_, request);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (request.suggestedName) dialog->selectFile(QString::fromStdString(*request.suggestedName));
    answerWhenDone(dialog, std::move(answer));
}

bool QtFilePicking::askFileManager(const QDBusConnection& bus, const std::filesystem::path& item) {
    // Without a session bus there is nobody to ask, and the caller goes on to its fallback.
    if (!bus.isConnected()) return false;
    const auto url = QUrl::fromLocalFile(QString::fromStdString(item.string()));
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs followed by a startup identifier. The URL is fully encoded,
    // so spaces and other special characters in a path arrive intact.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the calling thread for up to three seconds. An error or a timeout gives a message of
    // another type and so counts as not shown.
    const auto reply = QDBusConnection(bus).call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool QtFilePicking::reveal(const std::filesystem::path& item) {
    // Tried first because it can select the item itself; the fallback opens the parent folder, so
    // /a/b/c.txt opens /a/b.
    if (askFileManager(QDBusConnection::sessionBus(), item)) return true;
    // False only where no opener could be started at all: an opener that
    // starts and then finds nothing to open the folder with still counts
    // as opened, as it reports no more than that it started.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())));
}

}  // namespace orvel::views
