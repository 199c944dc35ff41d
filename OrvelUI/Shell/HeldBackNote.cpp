/*
 * Builds the symbol and wording of the held-back notice and of the heading over the revealed items
 * from the arguments alone, keeping no state.
 */
#include "OrvelUI/Shell/HeldBackNote.h"

namespace orvel {

HeldBackNoteState presentHeldBackNote(std::string sentence, std::optional<std::string> crossedSentence,
                                      std::size_t heldCount, bool isShowingHeld) {
    HeldBackNoteState state;
    state.symbol = heldCount > 0 ? "eye.slash" : "eye";
    state.sentence = std::move(sentence);
    state.crossedSentence = std::move(crossedSentence);
    // With a count of 0 the title stays unset and isShowingHeld has no effect.
    if (heldCount > 0) state.toggleTitle = isShowingHeld ? "Hide them again" : "Show them";
    return state;
}

HeldBackHeadingState presentHeldBackHeading(std::string_view companyName) {
    return {"From your other companies",
            "Held back while you are inside " + std::string(companyName) + ". Nothing here is filed differently."};
}

}  // namespace orvel
