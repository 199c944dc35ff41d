#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

#include "OrvelUI/Projects/ProjectsPresenter.h"

namespace orvel::views {

// The rows of the project list for a list view. A new set of rows replaces
// only the stretch that differs from the old one, so the scroll position
// and the selection hold across an edit. The rows are the page's own,
// shared rather than copied, and each row's height is kept until the row
// or the width changes, so a page that changed one task measures one row.
// What differs is found where the page was made (`ProjectRowsChange`);
// the rows are compared here only when no such change from the rows on
// show comes with them.
class ProjectRowsModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The presenter's row; Qt::DisplayRole gives the row's main text.
    static constexpr int rowRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // `change`, when it is the change from the rows held now, is taken as
    // found; otherwise the rows are compared here.
    void setRows(std::shared_ptr<const std::vector<ProjectsRow>> rows, const ProjectRowsChange* change = nullptr);
    const ProjectsRow& row(int index) const { return *rows_[static_cast<std::size_t>(index)]; }
    int indexOf(const std::string& id) const;
    // The height of row `index` drawn `width` wide: `measure`'s answer,
    // kept until the row or the width changes.
    int height(int index, int width, int (*measure)(const ProjectsRow&, int)) const;

private:
    std::vector<const ProjectsRow*> rows_;
    std::shared_ptr<const std::vector<ProjectsRow>> held_;  // what rows_ points into
    mutable std::vector<int> heights_;                      // -1: not measured
    mutable int measuredWidth_ = -1;
};

// Draws a row: the inbox heading, a task row (completion mark, title, flag,
// due date, chip), a project card, a message or the held-back heading; a
// gold ring round the revealed row.
class ProjectRowDelegate final : public QStyledItemDelegate {
public:
    struct Actions {
        std::function<void(const NextAction&)> toggleComplete;
        std::function<void(const ProjectID&)> toggleExpanded;
    };
    explicit ProjectRowDelegate(Actions actions, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), actions_(std::move(actions)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where a row's two buttons sit, for the clicks and the tests.
    static QRect completionRect(const ProjectsRow& row, const QRect& rect);
    static QRect expandRect(const ProjectsRow& row, const QRect& rect);

private:
    Actions actions_;
};

}  // namespace orvel::views
