#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvel {

// The one place Orvel asks the owner for a file location. Each call shows
// its own dialog and answers on the screen thread: the chosen path, or
// nothing when the owner cancels.
class FilePicking {
public:
    struct Request {
        std::string title{};
        std::string message{};
        std::string prompt{};  // the confirming button
        std::optional<std::filesystem::path> startingAt{};  // where the open dialog starts
        std::optional<std::string> suggestedName{};         // the save dialog's proposed name
        // Choose a folder rather than a file (a database kept as a folder).
        bool folder = false;
    };
    using Answer = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~FilePicking() = default;

    static constexpr bool isSupported = true;

    virtual void chooseFileToRead(const Request& request, Answer answer) = 0;
    // `startingAt` plays no part here.
    virtual void chooseDestination(const Request& request, Answer answer) = 0;
    // Shows the item in the file manager, selected; opens its folder when
    // the file manager cannot select it. False when neither could be
    // started (no file manager and no opener on this desktop); an opener
    // that starts but then opens nothing cannot be told apart.
    virtual bool reveal(const std::filesystem::path& item) = 0;
};

}  // namespace orvel
