/*
 * Holds how current some content is as exactly one of five cases, with a time or a reason where
 * the case has one. Values are made through the named factories, and readers ask kind() or test
 * the pointers from time() and reason(). The codec carries the same cases to and from JSON.
 */
#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// How current a piece of content is.
class Freshness {
public:
    // The order must match the alternatives of Value, because kind() casts the variant's index:
    // index 2 is Stale and so reads as Case::stale.
    enum class Case { live, asOf, stale, unavailable, sample };

    // A default value is live and so counts as trustworthy; content of unknown age must be given
    // another case explicitly.
    Freshness() : value_(Live{}) {}
    static Freshness live() { return Freshness(Live{}); }
    static Freshness asOf(Instant time) { return Freshness(AsOf{time}); }
    static Freshness stale(Instant since) { return Freshness(Stale{since}); }
    static Freshness unavailable(std::string reason) { return Freshness(Unavailable{std::move(reason)}); }
    static Freshness sample() { return Freshness(Sample{}); }

    Case kind() const { return static_cast<Case>(value_.index()); }
    // The time of asOf or stale; null otherwise.
    const Instant* time() const;
    // The reason of unavailable; null otherwise.
    const std::string* reason() const;

    // Live, or as of any time however long ago.
    bool isTrustworthyAsCurrent() const { return kind() == Case::live || kind() == Case::asOf; }

    // Compares the case before its data, so asOf and stale values with the same time are unequal.
    friend bool operator==(const Freshness&, const Freshness&) = default;

private:
    // Empty, but a type of its own, so the variant can tell it from Sample. Each alternative needs
    // its own equality for the outer comparison to work.
    struct Live {
        friend bool operator==(const Live&, const Live&) = default;
    };
    struct AsOf {
        Instant time;
        friend bool operator==(const AsOf&, const AsOf&) = default;
    };
    struct Stale {
        Instant since;
        friend bool operator==(const Stale&, const Stale&) = default;
    };
    struct Unavailable {
        std::string reason;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct Sample {
        friend bool operator==(const Sample&, const Sample&) = default;
    };
    using Value = std::variant<Live, AsOf, Stale, Unavailable, Sample>;
    explicit Freshness(Value v) : value_(std::move(v)) {}
    Value value_;
};

template <>
struct Codec<Freshness> {
    static Json encode(const Freshness& value);
    static Freshness decode(const Decoder& decoder);
};

}  // namespace orvel
