/*
 * Parses the input as contact cards and walks each property of each card, aborting through fault
 * on the first name or value that breaks a rule. Damaged lines are no failure, as long as their
 * count is not negative.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "OrvelConnectors/Contacts/VCardParser.h"
#include "RecordFuzzing.h"

// The text of a contacts file, any bytes: every property the parser hands
// back has an upper-case name and a value of valid UTF-8.

namespace {

using namespace orvel;

bool isUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t more = 0;
        if (c >= 0xF0 && c <= 0xF4) more = 3;
        else if (c >= 0xE0) more = 2;
        else if (c >= 0xC2 && c < 0xE0) more = 1;
        else if (c >= 0x80) return false;
        // The sequence's last byte is at i + more, so one cut short is refused before the loop
        // below reads it. A two-byte lead at index 4 of a 5-byte text gives 4 + 1 >= 5.
        if (i + more >= s.size() && more > 0) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

void fuzzVCard(const std::uint8_t* data, std::size_t size) {
    const auto result = VCardParser::parse(fuzzing::bytes(data, size));
    if (result.damagedLines < 0) fuzzing::fault("A negative count of damaged lines:", std::to_string(result.damagedLines));
    for (const auto& card : result.cards)
        for (const auto& p : card.properties()) {
            if (p.name.empty()) fuzzing::fault("A property without a name, valued:", p.value);
            // Only a to z are refused, so digits and hyphens pass.
            for (char c : p.name)
                if (c >= 'a' && c <= 'z') fuzzing::fault("A property name not in upper case:", p.name);
            if (!isUtf8(p.value)) fuzzing::fault("A value that is not UTF-8:", p.value);
        }
}

const fuzzing::FuzzTarget vcard("VCardFuzzer", fuzzVCard);

}  // namespace
