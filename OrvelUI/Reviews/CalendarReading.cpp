/*
 * Adapts the desktop calendar source to the reading interface by forwarding each call unchanged,
 * exceptions included, so the review builders need not know the connector's type.
 */
#include "OrvelUI/Reviews/CalendarReading.h"

#include "OrvelConnectors/Calendar/CalendarSource.h"

namespace orvel {

namespace {

class CalendarSourceReading final : public CalendarReading {
public:
    explicit CalendarSourceReading(std::shared_ptr<CalendarSource> source) : source_(std::move(source)) {}
    CapabilityAvailability availability() override { return source_->availability(); }
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant now) override {
        return source_->events(from, to, now);
    }
    SourceHealth health() override { return source_->health(); }

private:
    // Shared, so the source lives as long as this reading. It must not be null, because each call
    // dereferences it unchecked.
    std::shared_ptr<CalendarSource> source_;
};

}  // namespace

std::shared_ptr<CalendarReading> CalendarReading::of(std::shared_ptr<CalendarSource> source) {
    return std::make_shared<CalendarSourceReading>(std::move(source));
}

}  // namespace orvel
