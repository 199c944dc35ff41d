#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The form a model's answer should take: plain prose, or JSON matching a
// described schema.
class OutputContract {
public:
    enum class Case { prose, json };

    OutputContract() = default;  // prose
    static OutputContract prose() { return OutputContract(); }
    static OutputContract json(std::string schemaDescription) {
        OutputContract c;
        c.case_ = Case::json;
        c.schemaDescription_ = std::move(schemaDescription);
        return c;
    }

    Case kind() const { return case_; }
    const std::string& schemaDescription() const { return schemaDescription_; }

    // "" for prose; "Respond with JSON matching: " and the schema for JSON.
    std::string instruction() const;

    friend bool operator==(const OutputContract&, const OutputContract&) = default;

private:
    Case case_ = Case::prose;
    std::string schemaDescription_{};
};

// {"prose": {}} or {"json": {"schemaDescription": ...}}.
template <>
struct Codec<OutputContract> {
    static Json encode(const OutputContract& value);
    static OutputContract decode(const Decoder& decoder);
};

}  // namespace orvel
