#include "OrvelCore/Proposals/ProposalFingerprint.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// One pass over non-overlapping pairs: three spaces become two, four become
// two. Other white space is left alone.
std::string halvedDoubleSpaces(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
    }
    return out;
}

std::string normalisedTitle(const std::string& title) {
    return halvedDoubleSpaces(text::trimmed(text::lowercased(title)));
}

}  // namespace

std::string ProposalFingerprint::of(const ProposedAction& proposal) {
    switch (proposal.payload.payloadCase()) {
        case ProposedAction::Payload::Case::createTask: {
            const auto& task = *proposal.payload.createdTask();
            return proposal.payload.kind() + "|" + task.office.rawValue + "|" + normalisedTitle(task.title);
        }
    }
    return {};
}

}  // namespace orvel
