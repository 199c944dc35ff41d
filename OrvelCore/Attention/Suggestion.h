#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Attention/Signal.h"
#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

// One thing the noticing model suggested that survived grounding: it rests
// on signals the model was shown and follows only rules that exist. It
// never acts; the owner may hold it as a proposal.
struct Suggestion {
    Uuid id{};
    std::string line{};                     // as the model wrote it, 3 to 200 characters
    std::vector<Signal> signals{};          // each once, in the order named
    std::vector<RuleCitation> citations{};  // each once, in the order named
    Office office{};                        // the office all its signals share, else chief of staff
    Sensitivity sensitivity = Sensitivity::general;  // the highest of its signals

    // Every signal's references, then one rule reference per citation.
    std::vector<OrvelReference> references() const;
    // The signals' summaries joined by "; ", quoting the first rule followed.
    std::string because() const;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

}  // namespace orvel
