#pragma once

#include <QAbstractListModel>
#include <functional>
#include <vector>

namespace orvel::views {

// A presenter's rows as a flat item model for a QListView. Replacing the
// rows updates those that stay in place and inserts or removes only at the
// end, so the view keeps its scroll position and selection, and a delegate
// draws each row from the struct itself (`rowRole`).
template <class Row>
class RowListModel final : public QAbstractListModel {
public:
    static constexpr int rowRole = Qt::UserRole + 1;
    using Text = std::function<QString(const Row&)>;

    explicit RowListModel(Text text, QObject* parent = nullptr) : QAbstractListModel(parent), text_(std::move(text)) {}

    void setRows(std::vector<Row> rows) {
        const int before = static_cast<int>(rows_.size());
        const int after = static_cast<int>(rows.size());
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            rows_.resize(rows.size());
            endRemoveRows();
        }
        const int common = std::min(before, after);
        int first = -1;
        int last = -1;
        for (int i = 0; i < common; ++i) {
            auto& mine = rows_[static_cast<std::size_t>(i)];
            auto& theirs = rows[static_cast<std::size_t>(i)];
            if (mine == theirs) continue;
            mine = std::move(theirs);
            if (first < 0) first = i;
            last = i;
        }
        if (first >= 0) Q_EMIT dataChanged(index(first), index(last));
        if (after > before) {
            beginInsertRows({}, before, after - 1);
            rows_.insert(rows_.end(), std::make_move_iterator(rows.begin() + before),
                         std::make_move_iterator(rows.end()));
            endInsertRows();
        }
    }

    const std::vector<Row>& rows() const { return rows_; }

    static const Row* row(const QModelIndex& index) {
        return static_cast<const Row*>(index.data(rowRole).template value<const void*>());
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        const auto& row = rows_[static_cast<std::size_t>(index.row())];
        if (role == rowRole) return QVariant::fromValue(static_cast<const void*>(&row));
        if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && text_) return text_(row);
        return {};
    }

private:
    Text text_;
    std::vector<Row> rows_;
};

}  // namespace orvel::views
