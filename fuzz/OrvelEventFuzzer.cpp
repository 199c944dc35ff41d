#include "FuzzTarget.h"
#include "OrvelCore/Proposals/WeeklyReview.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "RecordFuzzing.h"

namespace {

using namespace orvel;

// Stored journal entries feed the week's sums; however large their costs,
// adding them up must stay defined.
const fuzzing::FuzzTarget orvelEvent("OrvelEventFuzzer", [](const std::uint8_t* data, std::size_t size) {
    auto event = fuzzing::roundTrip<OrvelEvent>(data, size);
    if (!event) return;
    const auto always = DateInterval::between(Instant::distantPast(), Instant::distantFuture());
    (void)WeeklyReview::spendFrom(std::vector<OrvelEvent>{*event, *event, *event}, always);
});

}  // namespace
