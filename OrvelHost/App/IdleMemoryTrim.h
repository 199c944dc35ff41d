#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "OrvelCore/Support/Executor.h"

namespace orvel {

// Hands the memory the app has freed back to the system once the owner has
// left the window alone for a while, from a worker.
//
// A trim walks every heap of the process in turn with its lock held, the
// screen thread's heap too, for tens to hundreds of milliseconds on a big
// Vault; an allocation on the screen thread meanwhile waits. Run while the
// owner is moving between sections it lands on the section's own work; run
// once nothing was asked of the window for `quiet`, nothing on screen is
// waiting for it. Each section shown and each key, click or wheel turn
// starts the quiet again; one trim follows each stretch of use. What is
// kept only to answer quickly (`alsoLetGo`) is let go on the same worker
// just before, so that its memory goes back with the rest.
class IdleMemoryTrim final : public QObject {
public:
    IdleMemoryTrim(std::shared_ptr<Executor> executor, std::shared_ptr<const std::atomic<bool>> stopping,
                   int quietMs = 10'000);

    // Something was asked of the window (a section shown): trim once quiet.
    void used();
    // `letGo` runs on the worker before each trim, from then on. It must be
    // safe to run beside anything else the app does.
    void alsoLetGo(std::function<void()> letGo);
    // How many trims have been handed to the executor; for tests.
    int trims() const { return trims_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const std::atomic<bool>> stopping_;
    QTimer quiet_;
    std::vector<std::function<void()>> letGo_;
    int trims_ = 0;
};

}  // namespace orvel
