/*
 * Hosts the widget view in a frameless window and keeps it current. Folder changes reach the model
 * through the watcher, and the model's new state comes back through the subscription and is
 * rendered.
 */
#include "OrvelWidget/Views/WidgetWindow.h"

#include <QFileSystemWatcher>
#include <QVBoxLayout>

#include "OrvelWidget/OrvelTodayWidget.h"
#include "OrvelWidget/Views/OrvelWidgetView.h"

namespace orvel::views {

WidgetWindow::WidgetWindow(WidgetModel& model, WidgetFamily family, std::optional<std::filesystem::path> sharedFolder,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      model_(model),
      folder_(std::move(sharedFolder)) {
    setObjectName(QStringLiteral("widgetWindow"));
    setWindowTitle(QString::fromUtf8(OrvelTodayWidget::displayName.data(),
                                     static_cast<qsizetype>(OrvelTodayWidget::displayName.size())));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new OrvelWidgetView(family, this);
    column->addWidget(view_);
    setFixedSize(OrvelWidgetView::sizeOf(family));
    // Draws the present state at once, so the window does not depend on a later change to show
    // something.
    view_->render(model_.state().view);
    subscription_ = model_.subscribe([this](const WidgetModelState& s) { view_->render(s.view); });

    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The watch is moved first, since this change may have created or removed a folder on the
        // path.
        watch();
        model_.snapshotChanged();
    });
    watch();
}

void WidgetWindow::watch() {
    if (!folder_) return;
    // The shared folder itself once it exists, else the nearest folder above it.
    auto target = *folder_;
    std::error_code error;
    // Climbs to the nearest existing folder: for /a/b/c with only /a present, it watches /a. The
    // error code overload keeps a failed check from throwing.
    while (!target.empty() && !std::filesystem::is_directory(target, error) && target != target.root_path())
        target = target.parent_path();
    const auto path = QString::fromStdString(target.string());
    const auto watched = watcher_->directories();
    // Leaves a correct watch in place.
    if (watched.size() == 1 && watched.front() == path) return;
    if (!watched.isEmpty()) watcher_->removePaths(watched);
    watcher_->addPath(path);
}

}  // namespace orvel::views
