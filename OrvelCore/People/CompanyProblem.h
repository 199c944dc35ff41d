#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// Why a change to the office directory was refused. `message()` is shown to
// the owner as it stands.
class CompanyProblem : public OwnerFacingError {
public:
    enum class Case { idIsBuiltIn, idAlreadyUsed, idIsEmpty, nameIsEmpty, notACompany };

    static CompanyProblem idIsBuiltIn(Office office);
    static CompanyProblem idAlreadyUsed(Office office);
    static CompanyProblem idIsEmpty();
    static CompanyProblem nameIsEmpty();
    static CompanyProblem notACompany(Office office);

    Case kind() const { return kind_; }
    // The office the problem names, for the cases that carry one.
    const std::optional<Office>& office() const { return office_; }
    std::string message() const { return what(); }
    std::string summary() const override { return message(); }

    friend bool operator==(const CompanyProblem& a, const CompanyProblem& b) {
        return a.kind_ == b.kind_ && a.office_ == b.office_;
    }

private:
    CompanyProblem(Case kind, std::optional<Office> office, const std::string& message)
        : OwnerFacingError(message), kind_(kind), office_(std::move(office)) {}

    Case kind_;
    std::optional<Office> office_;
};

}  // namespace orvel
