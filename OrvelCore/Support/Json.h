#pragma once

// JSON coding kit. Records follow one set of conventions:
// - optional fields are left out when absent and read as absent when missing
//   or null (Decoder::optional, putOptional);
// - required keys fail when missing (keyNotFound), null (valueNotFound) or of
//   the wrong type (typeMismatch);
// - unknown keys are ignored;
// - raw-value enumerations match exactly, with no fallback (dataCorrupted);
// - tagged variants are one case key whose value is an object holding the
//   payload, unlabelled values under "_0" (decodeTagged, taggedCase);
// - maps keyed by a non-string are one alternating key/value array
//   (encodePairs, decodePairs);
// - null is never written for an absent value, and NaN or infinity is never
//   written at all (EncodeError).

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// A read-only view of one JSON value with the coding path that led to it.
class Decoder {
public:
    explicit Decoder(const Json& value) : value_(&value) {}
    Decoder(const Json& value, std::vector<std::string> path) : value_(&value), path_(std::move(path)) {}

    const Json& json() const noexcept { return *value_; }
    const std::vector<std::string>& path() const noexcept { return path_; }
    bool isNull() const noexcept { return value_->is_null(); }

    // Primitive reads; each fails with typeMismatch on the wrong JSON type.
    std::string string() const;
    bool boolean() const;
    std::int64_t int64() const;
    std::int32_t int32() const;
    double number() const;

    // Object access.
    void expectObject() const;
    // Present and not null.
    bool contains(std::string_view key) const;
    // Required member: keyNotFound when missing, valueNotFound when null.
    Decoder operator[](std::string_view key) const;
    // Member that may be missing or null; nullopt then.
    std::optional<Decoder> member(std::string_view key) const;

    // Array access; fails with typeMismatch when not an array.
    std::size_t size() const;
    Decoder element(std::size_t index) const;

    template <class T>
    T get() const {
        return Codec<T>::decode(*this);
    }
    template <class T>
    T required(std::string_view key) const {
        return (*this)[key].template get<T>();
    }
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        auto m = member(key);
        if (!m) return std::nullopt;
        return m->template get<T>();
    }
    // A member with a default named by the record's rules.
    template <class T>
    T value(std::string_view key, T fallback) const {
        auto m = member(key);
        if (!m) return fallback;
        return m->template get<T>();
    }

    [[noreturn]] void fail(DecodeErrorKind kind, std::string description) const;
    [[noreturn]] void corrupted(std::string description) const { fail(DecodeErrorKind::dataCorrupted, std::move(description)); }
    [[noreturn]] void typeMismatch(std::string_view expected) const;

private:
    const Json* value_;
    std::vector<std::string> path_;
};

template <class T>
Json encode(const T& value) {
    return Codec<T>::encode(value);
}

template <class T>
T decode(const Json& json) {
    return Codec<T>::decode(Decoder(json));
}

// Sets `key` only when the value is present.
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = Codec<T>::encode(*value);
}

// Text <-> JSON. parseJson fails with dataCorrupted on text that is not JSON,
// or that nests deeper than a record ever does.
Json parseJson(std::string_view text);
std::string dumpJson(const Json& json);

template <class T>
T decodeJson(std::string_view text) {
    return decode<T>(parseJson(text));
}
template <class T>
std::string encodeJson(const T& value) {
    return dumpJson(encode(value));
}

// ---- tagged variants -------------------------------------------------------

struct TaggedCase {
    std::string key;  // the one recognised case key
    Decoder payload;  // the object under it
};

// Needs exactly one of `caseKeys` among the object's keys (others are
// ignored); otherwise a typeMismatch "Invalid number of keys found, expected
// one.". The value under the key must be an object.
TaggedCase decodeTagged(const Decoder& decoder, std::initializer_list<std::string_view> caseKeys);
TaggedCase decodeTagged(const Decoder& decoder, const std::vector<std::string_view>& caseKeys);

// {"key": payload}; an empty object when there is no payload.
Json taggedCase(std::string_view key, Json payload = Json::object());

// ---- primitive codecs --------------------------------------------------------

template <>
struct Codec<std::string> {
    static Json encode(const std::string& v) { return v; }
    static std::string decode(const Decoder& d) { return d.string(); }
};
template <>
struct Codec<bool> {
    static Json encode(bool v) { return v; }
    static bool decode(const Decoder& d) { return d.boolean(); }
};
template <>
struct Codec<std::int64_t> {
    static Json encode(std::int64_t v) { return v; }
    static std::int64_t decode(const Decoder& d) { return d.int64(); }
};
template <>
struct Codec<std::int32_t> {
    static Json encode(std::int32_t v) { return v; }
    static std::int32_t decode(const Decoder& d) { return d.int32(); }
};
template <>
struct Codec<double> {
    static Json encode(double v);  // EncodeError for NaN and infinity
    static double decode(const Decoder& d) { return d.number(); }
};

template <class E>
    requires RawEnum<E>
struct Codec<E> {
    static Json encode(E v) { return std::string(rawValue(v)); }
    static E decode(const Decoder& d) {
        auto raw = d.string();
        if (auto v = fromRawValue<E>(raw)) return *v;
        d.corrupted("Cannot initialize " + std::string(EnumTraits<E>::name) + " from invalid String value " + raw);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json encode(const std::vector<T>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(Codec<T>::encode(e));
        return out;
    }
    static std::vector<T> decode(const Decoder& d) {
        std::vector<T> out;
        const auto n = d.size();
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) out.push_back(Codec<T>::decode(d.element(i)));
        return out;
    }
};

template <class T>
struct Codec<std::set<T>> {
    static Json encode(const std::set<T>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(Codec<T>::encode(e));
        return out;
    }
    static std::set<T> decode(const Decoder& d) {
        std::set<T> out;
        const auto n = d.size();
        for (std::size_t i = 0; i < n; ++i) out.insert(Codec<T>::decode(d.element(i)));
        return out;
    }
};

// Maps keyed by text encode as objects.
template <class V>
struct Codec<std::map<std::string, V>> {
    static Json encode(const std::map<std::string, V>& m) {
        Json out = Json::object();
        for (const auto& [k, v] : m) out[k] = Codec<V>::encode(v);
        return out;
    }
    static std::map<std::string, V> decode(const Decoder& d) {
        d.expectObject();
        std::map<std::string, V> out;
        for (const auto& [k, v] : d.json().items()) {
            auto path = d.path();
            path.push_back(k);
            out.emplace(k, Codec<V>::decode(Decoder(v, std::move(path))));
        }
        return out;
    }
};

// ---- maps keyed by a non-string: one alternating array -------------------

template <class K, class V>
Json encodePairs(const std::vector<std::pair<K, V>>& pairs) {
    Json out = Json::array();
    for (const auto& [k, v] : pairs) {
        out.push_back(Codec<K>::encode(k));
        out.push_back(Codec<V>::encode(v));
    }
    return out;
}

template <class K, class V, class Cmp>
Json encodePairs(const std::map<K, V, Cmp>& map) {
    Json out = Json::array();
    for (const auto& [k, v] : map) {
        out.push_back(Codec<K>::encode(k));
        out.push_back(Codec<V>::encode(v));
    }
    return out;
}

// Fails with dataCorrupted on an odd number of elements.
void checkEvenPairs(const Decoder& d);

template <class K, class V>
std::vector<std::pair<K, V>> decodePairs(const Decoder& d) {
    checkEvenPairs(d);
    std::vector<std::pair<K, V>> out;
    const auto n = d.size();
    for (std::size_t i = 0; i + 1 < n; i += 2)
        out.emplace_back(Codec<K>::decode(d.element(i)), Codec<V>::decode(d.element(i + 1)));
    return out;
}

// Later keys replace earlier ones, as a dictionary read back would.
template <class K, class V, class Cmp = std::less<K>>
std::map<K, V, Cmp> decodePairMap(const Decoder& d) {
    std::map<K, V, Cmp> out;
    for (auto& [k, v] : decodePairs<K, V>(d)) out.insert_or_assign(std::move(k), std::move(v));
    return out;
}

}  // namespace orvel
