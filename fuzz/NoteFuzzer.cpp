#include "FuzzTarget.h"
#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Records/NoteRichText.h"
#include "RecordFuzzing.h"

namespace {

// A stored note's formatting may not fit its body; opening it in the editor
// must still work.
const orvel::fuzzing::FuzzTarget note("NoteFuzzer", [](const std::uint8_t* data, std::size_t size) {
    auto note = orvel::fuzzing::roundTrip<orvel::Note>(data, size);
    if (!note) return;
    auto text = orvel::NoteRichText::attributed(note->body, note->formatting);
    (void)orvel::NoteRichText::parse(text);
});

}  // namespace
