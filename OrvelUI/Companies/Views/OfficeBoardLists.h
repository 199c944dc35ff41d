#pragma once

#include <QStyledItemDelegate>

#include "OrvelUI/Companies/OfficeBoardPresenter.h"
#include "OrvelUI/Shell/Views/RowListModel.h"

namespace orvel::views {

class FittedListView;

using OfficeJobListModel = RowListModel<OfficeJobCardState>;
using OfficeZoneRowModel = RowListModel<OfficeZoneJobRow>;

// Draws a job under "Right now" as its card: the state's dot, the model or
// tool, the activity chip, the label (two lines at most), the reason, the
// office and tier chips and the cost. A running job's card is tinted cool.
class OfficeJobCardDelegate final : public QStyledItemDelegate {
public:
    explicit OfficeJobCardDelegate(FittedListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a card drawn `width` wide, with the gap above it unless
    // it is the first.
    static int measure(const OfficeJobCardState& card, int width, bool first);

private:
    FittedListView* view_;
};

// Draws one of a zone's jobs as a line: its dot, its label and its activity.
class OfficeZoneRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int rowHeight(bool first);
};

// The board's job cards, "officeJobs".
FittedListView* officeJobList(OfficeJobListModel* model);
// A zone's jobs, "zoneJobs".
FittedListView* officeZoneList(OfficeZoneRowModel* model);

}  // namespace orvel::views
