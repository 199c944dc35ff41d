/*
 * Reads typed values out of a JSON tree and turns JSON into text and back, reporting bad input as
 * a DecodeError. parseJson builds the tree; a Decoder then points at one value in it, and a step
 * to a member or element returns a new Decoder whose path is longer by that key or index. Decoders
 * point into the tree rather than copying it, so the tree must outlive them.
 */
#include "OrvelCore/Support/Json.h"

#include <cmath>
#include <limits>

namespace orvel {

namespace {

constexpr std::size_t kMaxDepth = 256;

std::string typeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "an unsupported value";
    }
}

}  // namespace

void Decoder::fail(DecodeErrorKind kind, std::string description) const {
    throw DecodeError(kind, path_, std::move(description));
}

// Null is reported as valueNotFound whatever type was expected, so the error kind tells an empty
// value from a wrongly typed one.
void Decoder::typeMismatch(std::string_view expected) const {
    if (value_->is_null())
        fail(DecodeErrorKind::valueNotFound, "Expected " + std::string(expected) + " value but found null instead.");
    fail(DecodeErrorKind::typeMismatch,
         "Expected to decode " + std::string(expected) + " but found " + typeName(*value_) + " instead.");
}

std::string Decoder::string() const {
    if (!value_->is_string()) typeMismatch("String");
    return value_->get<std::string>();
}

bool Decoder::boolean() const {
    if (!value_->is_boolean()) typeMismatch("Bool");
    return value_->get<bool>();
}

std::int64_t Decoder::int64() const {
    if (value_->is_number_integer()) return value_->get<std::int64_t>();
    if (value_->is_number_unsigned()) {
        auto u = value_->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            corrupted("Parsed JSON number <" + value_->dump() + "> does not fit in Int.");
        return static_cast<std::int64_t>(u);
    }
    // The upper bound is exclusive because 2^63 itself does not fit an int64. A value such as 3.5
    // is still a number, so it fails as dataCorrupted, not typeMismatch.
    if (value_->is_number_float()) {
        double d = value_->get<double>();
        // Whole numbers written with a fraction ("3.0") are still integers.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return static_cast<std::int64_t>(d);
        corrupted("Parsed JSON number <" + value_->dump() + "> does not fit in Int.");
    }
    typeMismatch("Int");
}

// Reads at full width first, so 3000000000 is refused here instead of being cut to 32 bits.
std::int32_t Decoder::int32() const {
    auto v = int64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        corrupted("Parsed JSON number <" + value_->dump() + "> does not fit in Int32.");
    return static_cast<std::int32_t>(v);
}

double Decoder::number() const {
    if (!value_->is_number()) typeMismatch("Double");
    return value_->get<double>();
}

void Decoder::expectObject() const {
    if (!value_->is_object()) typeMismatch("Dictionary<String, Any>");
}

bool Decoder::contains(std::string_view key) const {
    expectObject();
    auto it = value_->find(key);
    return it != value_->end() && !it->is_null();
}

Decoder Decoder::operator[](std::string_view key) const {
    expectObject();
    // The path is extended before the lookup, so an error names the missing or null key itself
    // rather than its parent.
    auto path = path_;
    path.emplace_back(key);
    auto it = value_->find(key);
    if (it == value_->end())
        throw DecodeError(DecodeErrorKind::keyNotFound, std::move(path),
                          "No value associated with key \"" + std::string(key) + "\".");
    if (it->is_null())
        throw DecodeError(DecodeErrorKind::valueNotFound, std::move(path),
                          "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
    return Decoder(*it, std::move(path));
}

// Only absence and null give nullopt; a value that is not an object still throws.
std::optional<Decoder> Decoder::member(std::string_view key) const {
    expectObject();
    auto it = value_->find(key);
    if (it == value_->end() || it->is_null()) return std::nullopt;
    auto path = path_;
    path.emplace_back(key);
    return Decoder(*it, std::move(path));
}

std::size_t Decoder::size() const {
    if (!value_->is_array()) typeMismatch("Array<Any>");
    return value_->size();
}

// index must be below size(), the bound that the array codecs loop to.
Decoder Decoder::element(std::size_t index) const {
    if (!value_->is_array()) typeMismatch("Array<Any>");
    auto path = path_;
    path.push_back("Index " + std::to_string(index));
    return Decoder((*value_)[index], std::move(path));
}

Json Codec<double>::encode(double v) {
    // The library would write NaN or infinity as null, which would read back as a missing value.
    if (!std::isfinite(v)) throw EncodeError("A number that is not finite cannot be written as JSON.");
    return v;
}

Json parseJson(std::string_view text) {
    // The parser calls this with the current depth as it goes, so input that nests too deeply
    // stops partway instead of after the tree is built.
    auto tooDeep = [](int depth, Json::parse_event_t, Json&) {
        if (static_cast<std::size_t>(depth) > kMaxDepth)
            throw DecodeError(DecodeErrorKind::dataCorrupted, {}, "The given data nests too deeply.");
        return true;
    };
    // The depth error passes the catch below untouched, as DecodeError does not derive from the
    // library's exception type.
    try {
        return Json::parse(text.begin(), text.end(), tooDeep);
    } catch (const nlohmann::json::exception&) {
        throw DecodeError(DecodeErrorKind::dataCorrupted, {}, "The given data was not valid JSON.");
    }
}

std::string dumpJson(const Json& json) {
    // Invalid UTF-8 in a string is replaced rather than thrown on.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TaggedCase decodeTagged(const Decoder& decoder, const std::vector<std::string_view>& caseKeys) {
    decoder.expectObject();
    const std::string_view* found = nullptr;
    int count = 0;
    for (const auto& key : caseKeys) {
        // Counts a key even when its value is null, unlike Decoder::contains; the null then fails
        // in expectObject below as valueNotFound.
        if (decoder.json().contains(key)) {
            ++count;
            found = &key;
        }
    }
    // With cases a and b, {"a": {}, "x": 1} counts one and passes, while having both or neither
    // fails. Past this line found is not null.
    if (count != 1) decoder.fail(DecodeErrorKind::typeMismatch, "Invalid number of keys found, expected one.");
    auto path = decoder.path();
    path.emplace_back(*found);
    const Json& payload = decoder.json().find(*found).value();
    Decoder payloadDecoder(payload, std::move(path));
    payloadDecoder.expectObject();
    return TaggedCase{std::string(*found), payloadDecoder};
}

TaggedCase decodeTagged(const Decoder& decoder, std::initializer_list<std::string_view> caseKeys) {
    return decodeTagged(decoder, std::vector<std::string_view>(caseKeys));
}

Json taggedCase(std::string_view key, Json payload) {
    Json out = Json::object();
    out[std::string(key)] = std::move(payload);
    return out;
}

// An array of three would otherwise lose its last key silently, because decodePairs steps by two
// and stops when no partner is left.
void checkEvenPairs(const Decoder& d) {
    if (d.size() % 2 != 0)
        d.corrupted("Expected collection of key-value pairs; encountered odd-length array instead.");
}

}  // namespace orvel
