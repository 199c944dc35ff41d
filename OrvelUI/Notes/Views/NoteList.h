#pragma once

#include <QStyledItemDelegate>

#include "OrvelUI/Notes/NotesPresenter.h"
#include <QAbstractListModel>
#include <memory>
#include <vector>

class QListView;

namespace orvel::views {

// The notes' rows as a flat item model over the presenter's shared rows:
// a new list is taken as it is, never copied. Rows that stay in place are
// updated and rows are inserted or removed only at the end, so the view
// keeps its scroll position; the delegate draws each row from the struct
// itself (`rowRole`).
class NoteListModel final : public QAbstractListModel {
public:
    static constexpr int rowRole = Qt::UserRole + 1;
    using Rows = std::shared_ptr<const std::vector<NoteRowContent>>;

    explicit NoteListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(Rows rows);
    const std::vector<NoteRowContent>& rows() const { return *rows_; }
    static const NoteRowContent* row(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Rows rows_ = std::make_shared<const std::vector<NoteRowContent>>();
    int count_ = 0;  // the rows the view has been told of: at most rows_'s
};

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
