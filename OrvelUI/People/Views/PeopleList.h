#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

#include "OrvelUI/People/PeoplePresenter.h"

namespace orvel::views {

// The people list's lines as an item model, so a long list keeps its
// scroll position when it changes and thousands of rows draw at once.
class PeopleListModel final : public QAbstractListModel {
public:
    static constexpr int itemRole = Qt::UserRole + 1;

    explicit PeopleListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces the lines: rows that stay are updated in place, the rest
    // inserted or removed at the end.
    void setItems(std::vector<PeopleListItem> items);
    const std::vector<PeopleListItem>& items() const { return items_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<PeopleListItem> items_;
};

// Draws band headings, person rows (name, chips, the waiting count and the
// headline) and the held-back heading. Every text is drawn as plain text; a
// heading's sentence wraps, and its heading grows to hold it.
class PeopleListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width a heading's sentence is measured at for its height: the
    // narrowest the list's rows get. The option's width when unset.
    void setWrapWidth(int width) { wrapWidth_ = width; }

    static const PeopleListItem* item(const QModelIndex& index);

private:
    int wrapWidth_ = 0;
};

}  // namespace orvel::views
