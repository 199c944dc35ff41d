/*
 * Keeps header fields in a plain vector and finds them by a linear scan, with every name match
 * going through one ASCII case-insensitive comparison. Order and duplicates survive add, while set
 * and remove clear out all spellings of a name.
 */
#include "OrvelCore/Net/HttpHeaders.h"

#include <algorithm>

namespace orvel {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The size check must come first: std::equal walks the length of a and would read past the end of
// a shorter b.
bool sameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

void HttpHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::set(std::string name, std::string value) {
    // The replacement goes to the end of the list: setting "a" in a, b, a leaves b, a.
    remove(name);
    add(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& field) { return sameHeaderName(field.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (sameHeaderName(fieldName, name)) return fieldValue;
    }
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (sameHeaderName(fieldName, name)) found.push_back(fieldValue);
    }
    return found;
}

}  // namespace orvel
