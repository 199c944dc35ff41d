/*
 * Builds the refusals that OfficeDirectory throws, pairing each case with a finished sentence for
 * the owner. Cases about a given office carry it as well as quoting it; the two about an empty
 * field carry none. Equality looks at the case and the office, not the wording.
 */
#include "OrvelCore/People/CompanyProblem.h"

namespace orvel {

namespace {
std::string quoted(const Office& office) { return "\"" + office.rawValue + "\""; }
}  // namespace

CompanyProblem CompanyProblem::idIsBuiltIn(Office office) {
    // Built in its own statement because the text reads `office`, which the next statement moves
    // away; within one call the arguments have no fixed order of evaluation.
    auto message = quoted(office) +
                   " is one of Orvel's own offices, not a company. It cannot be created, renamed away, or taken over.";
    return CompanyProblem(Case::idIsBuiltIn, std::move(office), message);
}

CompanyProblem CompanyProblem::idAlreadyUsed(Office office) {
    auto message = "A company already uses the id " + quoted(office) +
                   ". Two companies sharing an id would share each other's records.";
    return CompanyProblem(Case::idAlreadyUsed, std::move(office), message);
}

CompanyProblem CompanyProblem::idIsEmpty() {
    return CompanyProblem(Case::idIsEmpty, std::nullopt,
                          "A company needs an id. It is what every one of its records points at.");
}

CompanyProblem CompanyProblem::nameIsEmpty() {
    return CompanyProblem(Case::nameIsEmpty, std::nullopt, "A company needs a name.");
}

CompanyProblem CompanyProblem::notACompany(Office office) {
    auto message = quoted(office) + " is not a company Orvel knows about, so there is nothing here to change.";
    return CompanyProblem(Case::notACompany, std::move(office), message);
}

}  // namespace orvel
