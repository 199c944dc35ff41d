#pragma once

#include <QWidget>
#include <optional>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Knowledge/AuditTrailPresenter.h"
#include "OrvelUI/Shell/OrvelServices.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace orvel::views {

class CardListView;
struct PaintedCard;

// The audit trail: the journal's newest events as the services object last
// read them, narrowed to one kind by the filter chips, with the event a
// search hit opened pinned above the list. Read only.
class JournalView final : public QWidget {
public:
    JournalView(OrvelServices& services, OfficeDirectory offices, Calendar calendar,
                std::optional<OrvelEvent> pinned, QWidget* parent = nullptr);

    const AuditTrailState& shown() const { return shown_; }

private:
    void render();

    OrvelServices& services_;
    OfficeDirectory offices_;
    Calendar calendar_;
    std::optional<OrvelEvent> pinned_;
    std::optional<OrvelEventKind> filter_;
    AuditTrailState shown_;

    QHBoxLayout* filters_;
    QVBoxLayout* pinnedHolder_;
    CardListView* list_;
    QVBoxLayout* emptyHolder_;
    QLabel* footer_;
    Subscription subscription_;
};

PaintedCard auditCard(const AuditRow& row);

}  // namespace orvel::views
