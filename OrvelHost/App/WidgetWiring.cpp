#include <iostream>

#include "OrvelCore/Widget/OrvelSnapshot.h"
#include "OrvelCore/Widget/SnapshotFile.h"
#include "OrvelHost/App/AppParts.h"

namespace orvel {

// After every rebuild of the day the app writes the widget's snapshot: the
// brief's counts, the overdue actions and the running focus block. The
// write runs off the screen thread; a failure is said on the app's error
// output and the old file stays readable.
void wireWidget(OrvelApp::Parts& p) {
    p.afterRebuild.push_back([&p] {
        if (!p.currentBrief) return;
        auto brief = p.currentBrief();
        if (!brief) return;
        const auto now = p.options.clock->now();
        auto snapshot = OrvelSnapshot::fromBrief(*brief, p.overdueCount ? p.overdueCount() : 0,
                                                 p.runningFocus ? p.runningFocus() : std::nullopt, now);
        p.executor->run(
            [snapshot = std::move(snapshot)] {
                const auto environment = SnapshotFile::processEnvironment();
                try {
                    SnapshotFile::makingAppGroup(SnapshotFile::identifier, environment).write(snapshot);
                } catch (const std::exception& error) {
                    auto folder = SnapshotFile::containerDirectory(SnapshotFile::identifier, environment);
                    std::cerr << (folder ? SnapshotFile::unavailable(*folder) : std::string(error.what())) << " ("
                              << error.what() << ")\n";
                }
            },
            [] {});
    });
}

}  // namespace orvel
