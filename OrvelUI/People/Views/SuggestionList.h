#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "OrvelUI/People/PeoplePresenter.h"
#include "OrvelUI/Shell/Views/RowListModel.h"

class QListView;

namespace orvel::views {

using SuggestionListModel = RowListModel<SuggestionRowState>;

// Draws a possible duplicate as one line: the two names, then the "Same
// person" link at the right, which calls `onSame` when pressed. Texts are
// drawn as plain text.
class SuggestionListDelegate final : public QStyledItemDelegate {
public:
    std::function<void(const SuggestionRowState&)> onSame;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the "Same person" link sits in a row drawn at `row`.
    static QRect linkRect(const QRect& row);
    static constexpr int rowHeight = 28;
};

// The list of possible duplicates, "peopleSuggestions": at most a few lines
// high, then it scrolls.
QListView* suggestionList(SuggestionListModel* model, SuggestionListDelegate* delegate);

}  // namespace orvel::views
