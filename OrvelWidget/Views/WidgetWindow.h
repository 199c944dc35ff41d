#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>

#include "OrvelWidget/WidgetModel.h"

class QFileSystemWatcher;

namespace orvel::views {

class OrvelWidgetView;

// The `orvel-widget` window: frameless and asking to stay on top, showing
// the widget model's entry. It watches the shared folder (an atomic rename
// replaces the file a watcher holds, so the folder is what is watched, or
// the nearest folder above it until it exists) and tells the model when
// anything in it changes.
class WidgetWindow final : public QWidget {
public:
    WidgetWindow(WidgetModel& model, WidgetFamily family, std::optional<std::filesystem::path> sharedFolder,
                 QWidget* parent = nullptr);

    OrvelWidgetView& view() const { return *view_; }

private:
    void watch();

    WidgetModel& model_;
    std::optional<std::filesystem::path> folder_;
    OrvelWidgetView* view_;
    QFileSystemWatcher* watcher_;
    Subscription subscription_;
};

}  // namespace orvel::views
