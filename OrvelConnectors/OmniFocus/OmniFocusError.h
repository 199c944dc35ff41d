#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// Why the OmniFocus database could not be read, as the import screen shows it.
class OmniFocusError : public OwnerFacingError {
public:
    enum class Case { unreachable, notAnOmniFocusPackage, unreadable, notChosen };

    static OmniFocusError unreachable(std::string detail);
    static OmniFocusError notAnOmniFocusPackage(std::string name);
    static OmniFocusError unreadable(std::string detail);
    static OmniFocusError notChosen();

    Case kind() const noexcept { return case_; }
    // The detail or name the error carries; empty for notChosen.
    const std::string& text() const noexcept { return text_; }
    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;

    friend bool operator==(const OmniFocusError& a, const OmniFocusError& b) {
        return a.case_ == b.case_ && a.text_ == b.text_;
    }

private:
    OmniFocusError(Case c, std::string text);
    Case case_;
    std::string text_;
};

}  // namespace orvel
