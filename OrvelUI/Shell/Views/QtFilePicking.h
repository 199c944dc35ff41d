#pragma once

#include <QPointer>
#include <QWidget>

#include "OrvelUI/Shell/FilePicking.h"

namespace orvel::views {

// File dialogs of the desktop; "reveal" asks the file manager over D-Bus
// to select the item, and opens its folder when no file manager answers.
class QtFilePicking final : public FilePicking {
public:
    explicit QtFilePicking(QWidget* parent = nullptr) : parent_(parent) {}

    void chooseFileToRead(const Request& request, Answer answer) override;
    void chooseDestination(const Request& request, Answer answer) override;
    void reveal(const std::filesystem::path& item) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace orvel::views
