#pragma once

#include <QStyledItemDelegate>

#include "OrvelUI/Notes/NotesPresenter.h"
#include "OrvelUI/Shell/Views/RowListModel.h"

class QListView;

namespace orvel::views {

using NoteListModel = RowListModel<NoteRowContent>;

// Draws a note's row as a card: the title, "In memory", the meeting chip,
// "Archived" and the date on the first line, then up to two lines of the
// body. Every text is drawn as plain text.
class NoteListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The notes list, "notesList": an item view over the rows, scrolling itself.
QListView* noteList(NoteListModel* model);

}  // namespace orvel::views
