#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "OrvelUI/Reviews/ApprovalsPresenter.h"
#include "OrvelUI/Shell/Views/RowListModel.h"

namespace orvel::views {

class FittedListView;

using ProposalListModel = RowListModel<ProposalCardState>;

// Draws a waiting proposal as its card: the tier chip, the summary and its
// age, the office, the rationale, the owner's own words under a thin gold
// bar, and the "Add it" and "No thanks" buttons, which call `onDecide` when
// pressed and are greyed while the card's decision is under way. Texts are
// drawn as plain text. The current card alone gets real buttons over the
// drawn ones ("approveButton", "declineButton"), so they take the keyboard
// focus and a screen reader names them.
class ProposalCardDelegate final : public QStyledItemDelegate {
public:
    enum class Button { add, decline };
    std::function<void(const ProposalCardState&, Button)> onDecide;

    explicit ProposalCardDelegate(FittedListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The height of a card drawn `width` wide, with the gap above it unless
    // it is the first.
    static int measure(const ProposalCardState& card, int width, bool first);
    // Where a button sits in a card's row drawn at `row`.
    static QRect buttonRect(const QRect& row, Button button);

private:
    FittedListView* view_;
};

// The waiting proposals, "proposalList": one row per card. Return on the
// current card adds it, Delete declines it, as its buttons do; the current
// card carries the real buttons.
FittedListView* proposalList(ProposalListModel* model, ProposalCardDelegate*& delegate);

}  // namespace orvel::views
