#pragma once

#include <QPointer>
#include <QWidget>

#include "OrvelUI/Shell/FilePicking.h"

class QDBusConnection;

namespace orvel::views {

// File dialogs of the desktop; "reveal" asks the file manager over D-Bus
// to select the item, and opens its folder when no file manager answers.
class QtFilePicking final : public FilePicking {
public:
    explicit QtFilePicking(QWidget* parent = nullptr) : parent_(parent) {}

    void chooseFileToRead(const Request& request, Answer answer) override;
    void chooseDestination(const Request& request, Answer answer) override;
    bool reveal(const std::filesystem::path& item) override;

    // Asks the file manager on the bus to show the item selected, as a
    // file URL (never through a shell); false when none answered.
    static bool askFileManager(const QDBusConnection& bus, const std::filesystem::path& item);

private:
    QPointer<QWidget> parent_;
};

}  // namespace orvel::views
