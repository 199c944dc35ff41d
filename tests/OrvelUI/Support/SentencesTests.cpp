// Joining an error's own text and a sentence of ours.

#include <gtest/gtest.h>

#include "OrvelUI/Support/Sentences.h"

namespace orvel {
namespace {

// Runs pairs of texts through the join and expects the first to end as a sentence before the
// second follows after one space. Trailing blanks and a trailing colon go first, so "system.:"
// ends in its own full stop. A closing quote after a full stop needs no other, while "(busy)" gets
// one. With either text empty, no space is left over.
TEST(Sentences, AnErrorsTextIsFinishedBeforeTheNextSentence) {
    const struct {
        const char* first;
        const char* next;
        const char* joined;
    } cases[] = {
        {"filesystem error: cannot open: Read-only file system", "The change was not kept.",
         "filesystem error: cannot open: Read-only file system. The change was not kept."},
        {"The settings could not be saved (disk full).", "Try again.",
         "The settings could not be saved (disk full). Try again."},
        {"Is it there?", "Try again.", "Is it there? Try again."},
        {"It said \u201CNo.\u201D", "Try again.", "It said \u201CNo.\u201D Try again."},
        {"Slack said (busy)", "Try again.", "Slack said (busy). Try again."},
        {"Cut off\u2026", "Try again.", "Cut off\u2026 Try again."},
        {"Refused:  \n", "Try again.", "Refused. Try again."},
        {"Read-only file system.:", "Try again.", "Read-only file system. Try again."},
        {"", "Try again.", "Try again."},
        {"Refused", "", "Refused."},
    };
    for (const auto& c : cases) EXPECT_EQ(sentences::joined(c.first, c.next), c.joined) << c.first;
}

}  // namespace
}  // namespace orvel
