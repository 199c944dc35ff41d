#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "OrvelUI/Shell/Views/RowListModel.h"
#include "OrvelUI/Today/BriefItemCardPresenter.h"

namespace orvel::views {

class FittedListView;

using BriefCardListModel = RowListModel<BriefItemCardState>;

// Draws a brief item as its card: the level bar down its side, the chips,
// the headline and detail, why it sits where it does, the reasoning link and
// the promote and demote arrows, and, while open, the reasoning under a
// hairline. Texts are drawn as plain text. A press on a drawn link or arrow
// calls `onAction`; the current card alone gets real buttons over the drawn
// ones ("cardReasoning", "cardPromote", "cardDemote"), so they take the
// keyboard focus and a screen reader names them.
class BriefItemCardDelegate final : public QStyledItemDelegate {
public:
    enum class Action { reasoning, promote, demote };
    std::function<void(const BriefItemCardState&, Action)> onAction;

    explicit BriefItemCardDelegate(FittedListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The height of a card drawn `width` wide, with the gap above it unless
    // it is the first.
    static int measure(const BriefItemCardState& card, int width, bool first);
    // Where a link or arrow sits in a card's row drawn at `row`.
    static QRect actionRect(const BriefItemCardState& card, const QRect& row, bool first, Action action);

private:
    FittedListView* view_;
};

// A list of brief item cards, "briefItemList". The current card carries the
// real buttons and keeps them as its row changes.
FittedListView* briefItemList(BriefCardListModel* model, BriefItemCardDelegate*& delegate);

// The text a screen reader reads for a card.
QString briefItemCardText(const BriefItemCardState& card);

}  // namespace orvel::views
