#pragma once

#include <string>

namespace orvel {

// What was found about one setup step; every case carries one text.
class SetupFinding {
public:
    enum class Case { done, notDone, cannotTell };

    // The text says what was read.
    static SetupFinding done(std::string read) { return SetupFinding(Case::done, std::move(read)); }
    static SetupFinding notDone(std::string read) { return SetupFinding(Case::notDone, std::move(read)); }
    // The step could not be read; the text says why.
    static SetupFinding cannotTell(std::string reason) { return SetupFinding(Case::cannotTell, std::move(reason)); }

    Case kind() const { return kind_; }
    bool isDone() const { return kind_ == Case::done; }
    bool isUnknown() const { return kind_ == Case::cannotTell; }
    // The case's text, whichever the case (the reason for cannotTell).
    const std::string& read() const { return text_; }

    friend bool operator==(const SetupFinding&, const SetupFinding&) = default;

private:
    SetupFinding(Case kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Case kind_;
    std::string text_;
};

}  // namespace orvel
