#pragma once

#include <string>

#include "OrvelHost/Support/Files.h"

namespace orvel::testing {

// Makes one kind of change on disk ("write", "rename", "remove") fail, with
// `reason`, for every file whose name ends with `suffix`, until it goes.
class FailingFileStep {
public:
    FailingFileStep(std::string step, std::string suffix, std::string reason) {
        files::setFaultHookForTesting([=](std::string_view s, const std::filesystem::path& path) {
            if (s == step && path.string().ends_with(suffix)) throw files::FileError(path, reason);
        });
    }
    ~FailingFileStep() { files::setFaultHookForTesting({}); }
    FailingFileStep(const FailingFileStep&) = delete;
    FailingFileStep& operator=(const FailingFileStep&) = delete;
};

}  // namespace orvel::testing
