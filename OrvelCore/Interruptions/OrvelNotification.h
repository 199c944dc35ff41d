#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Interruptions/BriefHighlights.h"
#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Interruptions/DeliveryPermission.h"
#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"

namespace orvel {

// One local notification: the day's brief is ready, or an item of some level
// needs the owner. Its texts are safe on a lock screen: counts, the names of
// unreadable sources and a level word, never an item's content.
struct OrvelNotification {
    class Subject {
    public:
        enum class Case { briefReady, interruption };

        struct BriefReady {
            BriefHighlights highlights;
            std::vector<std::string> blindTo;  // the unreadable sources' names
            friend bool operator==(const BriefReady&, const BriefReady&) = default;
        };
        struct Interruption {
            InterruptionLevel level;
            friend bool operator==(const Interruption&, const Interruption&) = default;
        };

        static Subject briefReady(BriefHighlights highlights, std::vector<std::string> blindTo) {
            return Subject(BriefReady{std::move(highlights), std::move(blindTo)});
        }
        static Subject interruption(InterruptionLevel level) { return Subject(Interruption{level}); }

        Case kind() const { return static_cast<Case>(value_.index()); }
        // The payload of the matching case; null for the other case.
        const BriefReady* briefReadyPayload() const { return std::get_if<BriefReady>(&value_); }
        const Interruption* interruptionPayload() const { return std::get_if<Interruption>(&value_); }

        friend bool operator==(const Subject&, const Subject&) = default;

    private:
        using Value = std::variant<BriefReady, Interruption>;
        explicit Subject(Value value) : value_(std::move(value)) {}
        Value value_;
    };

    std::string id{};  // also the identifier the notification is delivered under
    Subject subject = Subject::interruption(InterruptionLevel::important);
    DeliveryPermission permission;
    std::optional<OrvelReference> reference{};
    Instant raisedAt{};

    // The day's announcement, "brief.<seconds at the start of the day>";
    // none when no meeting, waiting person or due item is counted and every
    // source could be read.
    static std::optional<OrvelNotification> briefReady(const DailyBrief& brief, const DeliveryPermission& permission,
                                                       Instant at, const Calendar& calendar);
    // "item.<item id>" at the item's effective level, pointing to the item.
    static OrvelNotification interruption(const BriefItem& item, const DeliveryPermission& permission, Instant at);

    // The interruption's level; important for the brief-ready announcement.
    InterruptionLevel level() const;
    std::string title() const;
    std::string body() const;
    // The "notification.deliver" entry; a fresh identifier on every call.
    OrvelEvent journalEntry() const;

    friend bool operator==(const OrvelNotification&, const OrvelNotification&) = default;
};

template <>
struct Codec<OrvelNotification::Subject> {
    static Json encode(const OrvelNotification::Subject& value);
    static OrvelNotification::Subject decode(const Decoder& decoder);
};

template <>
struct Codec<OrvelNotification> {
    static Json encode(const OrvelNotification& value);
    static OrvelNotification decode(const Decoder& decoder);
};

}  // namespace orvel
