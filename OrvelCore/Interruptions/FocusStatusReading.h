#pragma once

#include <string>
#include <variant>

namespace orvel {

// The desktop's own do-not-disturb status as read: on, off, or unknown
// with the reason it could not be read.
class FocusStatusReading {
public:
    enum class Case { on, off, unknown };

    static FocusStatusReading on() { return FocusStatusReading(On{}); }
    static FocusStatusReading off() { return FocusStatusReading(Off{}); }
    static FocusStatusReading unknown(std::string reason) { return FocusStatusReading(Unknown{std::move(reason)}); }
    // What this build reads: nothing here can see the desktop's
    // do-not-disturb state yet.
    static FocusStatusReading current();

    Case kind() const { return static_cast<Case>(value_.index()); }
    // The reason of an unknown reading; null otherwise.
    const std::string* reason() const;
    bool isOn() const { return kind() == Case::on; }

    friend bool operator==(const FocusStatusReading&, const FocusStatusReading&) = default;

private:
    struct On {
        friend bool operator==(const On&, const On&) = default;
    };
    struct Off {
        friend bool operator==(const Off&, const Off&) = default;
    };
    struct Unknown {
        std::string reason;
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    using Value = std::variant<On, Off, Unknown>;
    explicit FocusStatusReading(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace orvel
