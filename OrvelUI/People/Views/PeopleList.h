#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <optional>
#include <unordered_map>
#include <vector>

#include "OrvelUI/People/PeoplePresenter.h"

namespace orvel::views {

// The people list's lines as an item model, so a long list keeps its
// scroll position when it changes and thousands of rows draw at once. A
// person's row is made when the view first asks for it (to draw it, or for
// its text), so a list of ten thousand people makes the rows on screen;
// measuring a row needs only its kind.
class PeopleListModel final : public QAbstractListModel {
public:
    static constexpr int itemRole = Qt::UserRole + 1;  // const PeopleListItem*
    static constexpr int kindRole = Qt::UserRole + 2;  // int(PeopleListItem::Kind)

    explicit PeopleListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces the lines: lines that stay are updated in place, the rest
    // inserted or removed at the end. Of the rows made for the list
    // before, only those that read differently now are drawn again, so a
    // reload that changed nobody on screen draws nothing.
    void setList(PeopleListState list);
    const PeopleListState& list() const { return list_; }
    // Every line made, as the list would draw it: a row per person, so for
    // checks of the whole list only.
    const std::vector<PeopleListItem>& items() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const PeopleListItem& made(std::size_t line) const;
    // Beyond this many rows made, a new list drops them all rather than
    // making each again to compare.
    static constexpr std::size_t keptRows = 512;

    PeopleListState list_;
    std::size_t shown_ = 0;  // the lines the view knows of
    mutable std::unordered_map<std::size_t, PeopleListItem> made_;
    mutable std::optional<std::vector<PeopleListItem>> all_;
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
