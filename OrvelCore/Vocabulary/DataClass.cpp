/*
 * Gives each kind of data the label a person reads. Labels can differ from the text forms in the
 * header, as "Clinical / PHI" does from "clinical", so they should not be used as keys.
 */
#include "OrvelCore/Vocabulary/DataClass.h"

namespace orvel {

std::string displayName(DataClass value) {
    switch (value) {
        case DataClass::calendar: return "Calendar";
        case DataClass::communication: return "Communication";
        case DataClass::financial: return "Financial";
        case DataClass::clinical: return "Clinical / PHI";
        case DataClass::credential: return "Credentials";
        case DataClass::sourceCode: return "Source code";
        case DataClass::familyNarrative: return "Family narrative";
        case DataClass::projectManagement: return "Projects & tasks";
        case DataClass::publicContent: return "Public content";
    }
    return {};
}

}  // namespace orvel
