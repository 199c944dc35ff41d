#pragma once

#include <exception>
#include <vector>

#include "OrvelCore/Attention/Noticing.h"
#include "OrvelCore/Attention/SignalBrief.h"
#include "OrvelCore/Attention/SuggestionGrounding.h"
#include "OrvelIntelligence/Answers/AnswerService.h"

namespace orvel {

// Runs one noticing reading: sends a signal brief through the answer service,
// so the assembler and the router decide what the model may see and who
// answers, then grounds the model's "SUGGEST:" lines against only the
// signals that reached the model. A value; reads may run at once.
class SuggestionEngine {
public:
    static constexpr const char* taskDescription =
        "Read today's signals against the standing rules for anything worth doing.";

    struct Result {
        SuggestionGrounding::Reading reading;
        std::vector<Signal> signalsRead;  // in brief order
        int withheld = 0;                 // signals that did not reach the model

        friend bool operator==(const Result&, const Result&) = default;
    };

    explicit SuggestionEngine(AnswerService answers) : answers_(std::move(answers)) {}

    // One model call, none for a brief without signals. Throws what the
    // answer service throws; nothing of a failed call survives.
    Result read(const SignalBrief& brief, const Office& office, Instant now) const;

    // The noticing of a reading that threw `error`: refused when no provider
    // may or can take the material, failed otherwise; it keeps the signals it
    // was given and has no suggestions.
    static Noticing stopped(std::exception_ptr error, std::vector<Signal> signals, WorkingHours hours,
                            std::vector<SourceHealth> health, Instant now);

private:
    AnswerService answers_;
};

}  // namespace orvel
