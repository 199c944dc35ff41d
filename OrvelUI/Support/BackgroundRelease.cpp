#include "OrvelUI/Support/BackgroundRelease.h"

#include <atomic>

#include "OrvelUI/Support/BackgroundReleaser.h"

namespace orvel {

namespace {

// Set once the process's releaser is going, at the process's end.
std::atomic<bool> releaserGone{false};

struct ProcessReleaser {
    BackgroundReleaser releaser;
    // Runs before the releaser goes: releases handed over from now on
    // are freed by their callers.
    ~ProcessReleaser() { releaserGone = true; }
};

ProcessReleaser& processReleaser() {
    static ProcessReleaser process;
    return process;
}

}  // namespace

void releaseInBackground(std::function<void()> release) {
    if (!release) return;
    if (releaserGone) {
        try {
            release();
        } catch (...) {
        }
        return;
    }
    processReleaser().releaser.release(std::move(release));
}

void whenBackgroundReleasesDrain(std::function<void()> drained) {
    if (releaserGone) return;
    processReleaser().releaser.whenDrained(std::move(drained));
}

}  // namespace orvel
