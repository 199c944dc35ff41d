/*
 * Defines the known office identifiers and the rules for naming, ordering and storing them. An
 * office is nothing but its raw string, so membership and naming are plain string comparisons, and
 * a string outside the known ones is still a usable office.
 */
#include "OrvelCore/Vocabulary/Office.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

Office Office::chiefOfStaff() { return Office("chiefOfStaff"); }
Office Office::sharedExecutiveRecords() { return Office("sharedExecutiveRecords"); }
Office Office::kpvOperations() { return Office("kpvOperations"); }
Office Office::cobbletonWorks() { return Office("cobbletonWorks"); }
Office Office::kivara() { return Office("kivara"); }
Office Office::homeOffice() { return Office("homeOffice"); }

// The list is built once, on the first call, and shared, so the returned reference stays valid
// after the call. isBuiltIn searches it, so adding an office here changes that answer too.
const std::vector<Office>& Office::builtIn() {
    static const std::vector<Office> offices{chiefOfStaff(), homeOffice(), kivara(), sharedExecutiveRecords()};
    return offices;
}

bool Office::isBuiltIn() const {
    for (const auto& o : builtIn())
        if (o.rawValue == rawValue) return true;
    return false;
}

std::string Office::fallbackName() const {
    if (rawValue == "chiefOfStaff") return "Chief of Staff";
    if (rawValue == "homeOffice") return "Home Office";
    if (rawValue == "kivara") return "Kivara";
    if (rawValue == "sharedExecutiveRecords") return "Shared Executive Records";
    // An identifier without a friendly name is shown as it stands: kpvOperations() gives
    // "kpvOperations".
    return rawValue;
}

std::strong_ordering operator<=>(const Office& a, const Office& b) {
    // Settles identical strings first, so the result is equal exactly when operator== says so; an
    // ordered set would otherwise merge two offices that == tells apart.
    if (a.rawValue == b.rawValue) return std::strong_ordering::equal;
    int c = text::canonicalCompare(a.rawValue, b.rawValue);
    if (c < 0) return std::strong_ordering::less;
    if (c > 0) return std::strong_ordering::greater;
    // Canonically equal but different code points: order by bytes so the
    // order stays strict and consistent with equality.
    return a.rawValue.compare(b.rawValue) <=> 0;
}

Json Codec<Office>::encode(const Office& office) { return office.rawValue; }

// The string is not checked against builtIn(), so company identifiers decode as well.
Office Codec<Office>::decode(const Decoder& decoder) { return Office(decoder.string()); }

}  // namespace orvel
