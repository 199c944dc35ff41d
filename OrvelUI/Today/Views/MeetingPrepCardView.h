#pragma once

#include <QFrame>
#include <functional>

#include "OrvelUI/Today/MeetingPrepCardPresenter.h"
#include <QWidget>
#include <memory>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Today/BriefModel.h"
#include "OrvelUI/Today/MeetingPrepModel.h"

class QVBoxLayout;

namespace orvel::views {

// "Before this starts": the meeting about to start, who is in the room and
// what each is waiting on, what is open with them and what Orvel remembers.
// Every name, title and excerpt is plain text. Object names:
// "meetingPrepCard", "meetingPrepTime", "meetingPrepTitle",
// "meetingPrepPerson", "meetingPrepMessage", "meetingPrepOpen",
// "meetingPrepMemory", "meetingPrepNothing", "meetingPrepTakeNotes".
QFrame* meetingPrepCard(const MeetingPrepCardState& card, std::function<void()> onTakeNotes, QWidget* parent = nullptr);

}  // namespace orvel::views


namespace orvel::views {

// Today's meeting slot: follows the meeting prep model and shows the card
// while it holds a dossier (nothing otherwise). Object name "meetingPrepSlot".
class MeetingPrepSlot final : public QWidget {
public:
    MeetingPrepSlot(MeetingPrepModel& model, BriefModel& briefs, Calendar calendar, std::function<void(const MeetingDossier&)> onTakeNotes,
                    QWidget* parent = nullptr);
    void render();

private:
    MeetingPrepModel& model_;
    BriefModel& briefs_;
    Calendar calendar_;
    std::function<void(const MeetingDossier&)> onTakeNotes_;
    QVBoxLayout* column_;
    Subscription subscription_;
    bool queued_ = false;
};

}  // namespace orvel::views
