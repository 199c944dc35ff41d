/*
 * Turns a shared vector of rows into a Qt list model and paints each row by hand instead of giving
 * it widgets. setRows moves the model from one vector to the next and keeps the heights of rows
 * that still look the same; sizeHint fills in missing heights as the view asks. Measuring,
 * painting and hit-testing of cards and tasks all go through cardLayout and taskLayout, so a
 * change of spacing made there reaches all three. The delegate reads a row through a raw pointer
 * from rowRole, to be used at once and not kept.
 */
#include "OrvelUI/Projects/Views/ProjectListView.h"

#include <QListView>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int cardGap = 6;       // above and below a card: 13 between two
constexpr int inset = 13;        // inside a card
constexpr int nestedIndent = 26; // a card's tasks sit under its title
constexpr int lineGap = 8;

int viewWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QListView*>(option.widget)) return view->viewport()->width();
    return option.rect.width() > 0 ? option.rect.width() : 600;
}

QFont chipFont() {
    auto f = font(text::caption2, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Measures the text in capitals because drawChip paints it so, and in the same letter-spaced font;
// the 12 leaves 6 on each side of the centred text. A text that measures 40 makes a chip 52 wide.
// Layouts reserve room by this number, so it must match what drawChip draws.
int chipWidth(const ChipState& chip) {
    return QFontMetrics(chipFont()).horizontalAdvance(q(chip.text).toUpper()) + 12;
}

// Draws a chip whose left edge is at x, centred on `middle`; answers its width.
int drawChip(QPainter& p, int x, int middle, const ChipState& chip) {
    const int w = chipWidth(chip);
    const int h = QFontMetrics(chipFont()).height() + 2;
    const QRectF box(x, middle - h / 2.0, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(chip.filled ? Qt::NoPen : QPen(color(chip.color, 0.28), 1));
    p.setBrush(chip.filled ? color(chip.color) : color(chip.color, 0.14));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(chipFont());
    p.setPen(chip.filled ? color(PaletteToken::background) : color(chip.color));
    p.drawText(box, Qt::AlignCenter, q(chip.text).toUpper());
    p.restore();
    return w;
}

void drawRing(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(PaletteToken::gold), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    p.restore();
}

// ---- the project card's geometry ---------------------------------------------

// The fonts the rows are measured in and their fixed line heights, worked
// out once: a list of 10,000 cards is measured card by card as it is laid
// out, and making a font and asking its engine for a height on every card
// cost more than the card's own text. Kept for the process (the theme's
// fonts never change), and never destroyed, so nothing of Qt's font cache
// is touched after the application is gone.
struct RowMetrics {
    QFontMetrics title{font(text::body, QFont::DemiBold)};
    QFontMetrics caption{font(text::caption)};
    QFontMetrics caption2{font(text::caption2)};
    QFontMetrics footnote{font(text::footnote)};
    QFontMetrics callout{font(text::callout)};
    int titleH = title.height() + 2;
    int officeH = caption.height() + 4;
    int footnoteH = footnote.height();
    // A status sentence's wrapped height at one width, by its text: the
    // same sentence ("Nothing is scheduled.", a person's name and "Not yours
    // to move right now.") comes back card after card.
    int sentenceWidth = -1;
    std::unordered_map<std::string, int> sentenceHeights;
};

// Made at the first call, which has to come after the application object exists, since fonts need
// it. The object also carries the sentence cache and has no lock, so its users must stay on one
// thread.
RowMetrics& rowMetrics() {
    static auto* metrics = new RowMetrics;
    return *metrics;
}

// The cache holds one width at a time, so a resize empties it; it is emptied as well once it holds
// more than 20,000 sentences, which bounds its growth. The height is for word-wrapped text in the
// footnote font, so paint must draw the sentence that way or it would not fit its row.
int sentenceHeight(const std::string& sentence, int width) {
    auto& m = rowMetrics();
    if (width != m.sentenceWidth || m.sentenceHeights.size() > 20'000) {
        m.sentenceHeights.clear();
        m.sentenceWidth = width;
    }
    auto [at, added] = m.sentenceHeights.try_emplace(sentence, 0);
    if (added)
        at->second = m.footnote.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, q(sentence)).height();
    return at->second;
}

struct CardLayout {
    QRect card;
    QRect title;     // first line
    QRect office;    // second line
    QRect sentence;  // wrapped
    QRect expand;    // empty without the button; its width only where `expandWidth` is asked for
};

// Stacks the parts downwards from rect's top and then sets the card's bottom from where they end,
// so rect's own height does not matter: cardHeight passes 10000, paint the real row, and both get
// the same card. With a rect top of 0, titleH 20, officeH 18, a sentence 15 high and no button,
// the title starts at 6 + 13 = 19, the office line at 47, the sentence at 73 and ends at 88, and
// the card's bottom is 101.
CardLayout cardLayout(const ProjectCardState& c, const QRect& rect, bool expandWidth = true) {
    const auto& m = rowMetrics();
    CardLayout l;
    l.card = rect.adjusted(0, cardGap, 0, -cardGap);
    const QRect inner = l.card.adjusted(inset, inset, -inset, -inset);
    const int sentenceH = sentenceHeight(c.sentence, std::max(40, inner.width()));
    int y = inner.top();
    l.title = QRect(inner.left(), y, inner.width(), m.titleH);
    y += m.titleH + lineGap;
    l.office = QRect(inner.left(), y, inner.width(), m.officeH);
    y += m.officeH + lineGap;
    l.sentence = QRect(inner.left(), y, inner.width(), sentenceH);
    y += sentenceH;
    if (c.expandTitle) {
        y += lineGap;
        // The button's width serves drawing and hit-testing and has no bearing on the height, so
        // measuring skips the cost of it and leaves the width 0.
        l.expand = QRect(inner.left(), y, expandWidth ? m.footnote.horizontalAdvance(q(*c.expandTitle)) + 2 : 0,
                         m.footnoteH);
        y += m.footnoteH;
    }
    l.card.setBottom(y + inset);
    return l;
}

// QRect::bottom() is the last line of pixels inside the rectangle, hence the 1; cardGap is the
// space below the card. A bottom of 101 gives 101 + 1 + 6 = 108.
int cardHeight(const ProjectCardState& c, int width) {
    const auto l = cardLayout(c, QRect(0, 0, width, 10000), /*expandWidth=*/false);
    return l.card.bottom() + 1 + cardGap;
}

// ---- the task row's geometry --------------------------------------------------

struct TaskLayout {
    QRect row;
    QRect completion;
    QRect title;
    int rightStart = 0;  // where the flag, date and chip begin
};

// Adds up what paint draws to the right of a task's title, with the same fonts and the same 8
// after each part. A flag 10 wide and a due date 42 wide come to 18 + 50 = 68. A part added in one
// place has to be added in the other.
int trailingWidth(const TaskRowState& t) {
    int w = 0;
    const auto& m = rowMetrics();
    if (t.flagged) w += m.caption2.horizontalAdvance(symbolGlyph("flag.fill")) + 8;
    if (t.due) w += m.caption.horizontalAdvance(q(*t.due)) + 8;
    if (t.chip) w += chipWidth(*t.chip) + 8;
    return w;
}

// The title gets what is left between the completion box and the trailing parts, but at least 40.
// In a 600-wide row at x = 0, not nested, with trailing parts of 68, the box spans 5 to 24, the
// title starts at 32 and is 599 - 5 - 68 - 32 = 494 wide, and the trailing parts start at 534.
// Their last 8 is a gap, so they end at 594. row.task must be set.
TaskLayout taskLayout(const ProjectsRow& row, const QRect& rect) {
    TaskLayout l;
    const int left = rect.left() + (row.nested ? nestedIndent : 0);
    l.row = QRect(left, rect.top(), rect.right() - left + 1, rect.height());
    l.completion = QRect(left + 5, rect.top() + 2, 20, 20);
    const int trailing = trailingWidth(*row.task);
    const int titleLeft = l.completion.right() + 8;
    const int titleWidth = std::max(40, rect.right() - 5 - trailing - titleLeft);
    const int h = rowMetrics()
                      .callout.boundingRect(QRect(0, 0, titleWidth, 10000), Qt::TextWordWrap, q(row.task->action.title))
                      .height();
    l.title = QRect(titleLeft, rect.top() + 4, titleWidth, std::max(h, 16));
    l.rightStart = titleLeft + titleWidth + 8;
    return l;
}

int taskHeight(const ProjectsRow& row, int width) {
    const auto l = taskLayout(row, QRect(0, 0, width, 10000));
    return std::max(26, l.title.height() + 10);
}

// Serves as the measure function of ProjectRowsModel::height. The fixed heights must leave room
// for the offsets paint uses for those kinds.
int rowHeight(const ProjectsRow& r, int width) {
    switch (r.kind) {
        case ProjectsRow::Kind::inboxHeader: return 50;
        case ProjectsRow::Kind::task: return taskHeight(r, width);
        case ProjectsRow::Kind::project: return cardHeight(*r.project, width);
        case ProjectsRow::Kind::message: return 30;
        case ProjectsRow::Kind::heldHeading: return 56;
    }
    return 24;
}

}  // namespace

// ---- the rows -------------------------------------------------------------------

int ProjectRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProjectRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& r = row(index.row());
    if (role == Qt::DisplayRole) {
        if (r.task) return q(r.task->action.title);
        if (r.project) return q(r.project->name);
        if (r.heading) return q(r.heading->caption);
        return q(r.title);
    }
    // Hands out the row's address, not a copy. The const is cast away only to pass through void*,
    // and the delegate casts back to a const pointer. The row lives in the vector behind held_, so
    // the pointer must not be kept across setRows.
    if (role == rowRole) return QVariant::fromValue(static_cast<void*>(const_cast<ProjectsRow*>(&r)));
    return {};
}

int ProjectRowsModel::indexOf(const std::string& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->id == id) return static_cast<int>(i);
    return -1;
}

// Measures a row on first demand and remembers the height; -1 marks one not yet measured. A new
// width voids all heights, since the text wraps anew. The cache does not know which function
// filled it, so measure has to be the same one each time.
int ProjectRowsModel::height(int index, int width, int (*measure)(const ProjectsRow&, int)) const {
    if (index < 0 || index >= rowCount()) return 0;
    if (width != measuredWidth_) {
        std::fill(heights_.begin(), heights_.end(), -1);
        measuredWidth_ = width;
    }
    auto& h = heights_[static_cast<std::size_t>(index)];
    if (h < 0) h = measure(row(index), width);
    return h;
}

// Moves the model to the new rows in one splice: after a common prefix, a run of removed rows
// gives way to a run of inserted ones, and the rest keep their order and, unless listed as
// changed, their heights. With 10 rows, prefix 3, 2 removed and 4 inserted, rows 3 and 4 go, the
// new 3 to 6 come, and old row 5 becomes row 7. Null rows count as an empty list.
void ProjectRowsModel::setRows(std::shared_ptr<const std::vector<ProjectsRow>> rows, const ProjectRowsChange* change) {
    if (!rows) rows = std::make_shared<const std::vector<ProjectsRow>>();
    const auto& next = *rows;
    const std::size_t oldN = rows_.size(), newN = next.size();
    ProjectRowsChange found;
    // A change found from the rows held now, and consistent with them.
    const bool given = change && held_ && change->since.lock() == held_ && change->prefix + change->removed <= oldN &&
                       change->prefix + change->inserted <= newN &&
                       oldN - change->removed == newN - change->inserted;
    // A change worked out from some other vector, or one whose counts do not add up, is not used
    // and is found again here. The counts are unsigned, and the two bounds checks come first so
    // that the subtractions cannot wrap.
    if (!given) {
        // rows_ points into held_, row for row.
        static const std::vector<ProjectsRow> none;
        found = projectRowsChange(held_ ? *held_ : none, next);
        change = &found;
    }
    const auto prefix = static_cast<long>(change->prefix);
    // The differing middle goes, the new middle comes; the rest changes in place.
    if (change->removed > 0) {
        // Qt wants inclusive bounds, and the data changed between the begin and end calls. rows_
        // and heights_ are cut together because they are matched by index.
        beginRemoveRows({}, static_cast<int>(prefix), static_cast<int>(prefix + static_cast<long>(change->removed) - 1));
        rows_.erase(rows_.begin() + prefix, rows_.begin() + prefix + static_cast<long>(change->removed));
        heights_.erase(heights_.begin() + prefix, heights_.begin() + prefix + static_cast<long>(change->removed));
        endRemoveRows();
    }
    if (change->inserted > 0) {
        beginInsertRows({}, static_cast<int>(prefix), static_cast<int>(prefix + static_cast<long>(change->inserted) - 1));
        std::vector<const ProjectsRow*> middle;
        middle.reserve(change->inserted);
        // These point into the new vector while the rows around them still point into the old one.
        // Both are alive here: held_ keeps the old rows and the parameter the new.
        for (std::size_t i = change->prefix; i < change->prefix + change->inserted; ++i) middle.push_back(&next[i]);
        rows_.insert(rows_.begin() + prefix, middle.begin(), middle.end());
        heights_.insert(heights_.begin() + prefix, middle.size(), -1);
        endInsertRows();
    }
    // Every row now points into the new rows; one drawn differently from
    // the row it replaces is measured again and drawn again.
    for (std::size_t i = 0; i < newN; ++i) rows_[i] = &next[i];
    int first = -1, last = -1;
    // Indices count in the new rows, and those past the end are skipped. One signal covers the
    // whole stretch: for changed rows 2 and 9 it names 2 to 9, though only those two lose their
    // heights.
    for (auto i : change->changed) {
        if (i >= newN) continue;
        heights_[i] = -1;
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    // Replacing held_ may free the old rows, so it waits until no entry of rows_ points into them.
    held_ = std::move(rows);
    if (first >= 0) Q_EMIT dataChanged(index(first), index(last));
}

// ---- drawing ---------------------------------------------------------------------

QRect ProjectRowDelegate::completionRect(const ProjectsRow& row, const QRect& rect) {
    if (!row.task) return {};
    return taskLayout(row, rect).completion;
}

// Empty for a row that is not a card and for a card without the button; an empty rectangle
// contains no point, so such rows cannot be hit.
QRect ProjectRowDelegate::expandRect(const ProjectsRow& row, const QRect& rect) {
    if (!row.project) return {};
    return cardLayout(*row.project, rect).expand;
}

// With the rows model the cached height is used; behind another model, a proxy for instance, the
// row is measured on each call.
QSize ProjectRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = viewWidth(option);
    if (const auto* rows = dynamic_cast<const ProjectRowsModel*>(index.model()))
        return {width, rows->height(index.row(), width, rowHeight)};
    const auto* r = static_cast<const ProjectsRow*>(index.data(ProjectRowsModel::rowRole).value<void*>());
    return {width, r ? rowHeight(*r, width) : 0};
}

// Lays each row out afresh from option.rect, so nothing is remembered between calls. The null
// check stands before save, which keeps save and restore paired.
void ProjectRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* r = static_cast<const ProjectsRow*>(index.data(ProjectRowsModel::rowRole).value<void*>());
    if (!r) return;
    auto& p = *painter;
    p.save();
    const QRect rect = option.rect;
    switch (r->kind) {
        case ProjectsRow::Kind::inboxHeader: {
            p.setFont(font(text::title3, QFont::DemiBold));
            p.setPen(color(PaletteToken::text));
            const QRect title(rect.left(), rect.top() + 8, rect.width(), QFontMetrics(p.font()).height());
            p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, q(r->title));
            p.setFont(font(text::subheadline));
            p.setPen(color(PaletteToken::textSecondary));
            p.drawText(QRect(rect.left(), title.bottom() + 2, rect.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                       q(r->subtitle));
            break;
        }
        case ProjectsRow::Kind::message:
            p.setFont(font(text::callout));
            p.setPen(color(PaletteToken::textSecondary));
            p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, q(r->title));
            break;
        case ProjectsRow::Kind::heldHeading: {
            p.setFont(font(text::caption2, QFont::DemiBold));
            p.setPen(color(PaletteToken::goldDim));
            const QRect rule(rect.left(), rect.top() + 10, rect.width(), 16);
            const QString label = q(r->heading->rule).toUpper();
            p.drawText(rule, Qt::AlignLeft | Qt::AlignVCenter, label);
            const int after = rect.left() + QFontMetrics(p.font()).horizontalAdvance(label) + 8;
            p.setPen(QPen(color(PaletteToken::gold, 0.4), 1));
            p.drawLine(after, rule.center().y(), rect.right(), rule.center().y());
            p.setFont(font(text::footnote));
            p.setPen(color(PaletteToken::textSecondary));
            p.drawText(QRect(rect.left(), rule.bottom() + 4, rect.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                       q(r->heading->caption));
            break;
        }
        case ProjectsRow::Kind::project: {
            const auto& c = *r->project;
            const auto l = cardLayout(c, rect);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(color(PaletteToken::hairline), 1));
            p.setBrush(color(PaletteToken::surface));
            p.drawRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            // Title line.
            int x = l.title.left();
            const int mid = l.title.center().y();
            // The title line is filled from both ends and the name takes what is left, cut with an
            // ellipsis. x starts after the status chip; right starts at the open count and moves
            // left past an overdue chip. With x at 71, the count starting at 546 and an overdue
            // chip 62 wide, right becomes 476 and the name gets 476 - 8 - 71 = 397.
            x += drawChip(p, x, mid, c.status) + 8;
            const QString open = q(c.openText);
            p.setFont(font(text::caption));
            const int openW = QFontMetrics(p.font()).horizontalAdvance(open);
            int right = l.title.right() - openW;
            p.setPen(color(PaletteToken::textTertiary));
            p.drawText(QRect(right, l.title.top(), openW + 1, l.title.height()), Qt::AlignRight | Qt::AlignVCenter, open);
            if (c.overdue) {
                right -= chipWidth(*c.overdue) + 8;
                drawChip(p, right, mid, *c.overdue);
            }
            p.setFont(font(text::body, QFont::DemiBold));
            p.setPen(color(PaletteToken::text));
            const QFontMetrics nameMetrics(p.font());
            p.drawText(QRect(x, l.title.top(), std::max(0, right - 8 - x), l.title.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(q(c.name), Qt::ElideRight, right - 8 - x));
            // Office line.
            x = l.office.left();
            p.setFont(font(text::caption));
            p.setPen(color(PaletteToken::textTertiary));
            const QString office = q(c.officeName);
            p.drawText(l.office, Qt::AlignLeft | Qt::AlignVCenter, office);
            x += QFontMetrics(p.font()).horizontalAdvance(office) + 8;
            if (c.onDevice) x += drawChip(p, x, l.office.center().y(), *c.onDevice) + 8;
            if (c.staleness) {
                p.setFont(font(text::caption));
                p.setPen(color(PaletteToken::caution));
                p.drawText(QRect(x, l.office.top(), l.office.right() - x, l.office.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, q(*c.staleness));
            }
            // Status sentence and the expand button.
            p.setFont(font(text::footnote));
            p.setPen(color(PaletteToken::textSecondary));
            p.drawText(l.sentence, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q(c.sentence));
            if (c.expandTitle) {
                p.setPen(color(PaletteToken::goldBright));
                p.drawText(l.expand, Qt::AlignLeft | Qt::AlignVCenter, q(*c.expandTitle));
            }
            // Drawn last so that the ring lies over the card's own outline.
            if (r->ringed) drawRing(p, l.card);
            break;
        }
        case ProjectsRow::Kind::task: {
            const auto& t = *r->task;
            const auto l = taskLayout(*r, rect);
            if (r->nested) {
                p.setPen(QPen(color(PaletteToken::hairline), 1));
                // A nested row starts 26 in, so the line stands 16 from the left edge, inside the
                // indent.
                p.drawLine(l.row.left() - 10, rect.top(), l.row.left() - 10, rect.bottom());
            }
            p.setFont(font(text::body));
            p.setPen(color(t.completionTone));
            p.drawText(l.completion, Qt::AlignCenter, symbolGlyph(t.completionSymbol));
            auto titleFont = font(text::callout);
            titleFont.setStrikeOut(t.struck);
            p.setFont(titleFont);
            p.setPen(color(t.titleTone));
            p.drawText(l.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q(t.action.title));
            int x = l.rightStart;
            // Centred on the title's first line, not on the whole title, so the flag, date and
            // chip stay at the top when the title wraps.
            const int mid = l.title.top() + QFontMetrics(titleFont).height() / 2;
            if (t.flagged) {
                p.setFont(font(text::caption2));
                p.setPen(color(PaletteToken::caution));
                const QString flag = symbolGlyph("flag.fill");
                const int w = QFontMetrics(p.font()).horizontalAdvance(flag);
                p.drawText(QRect(x, mid - 8, w + 1, 16), Qt::AlignCenter, flag);
                x += w + 8;
            }
            if (t.due) {
                p.setFont(font(text::caption));
                p.setPen(color(t.dueTone));
                const int w = QFontMetrics(p.font()).horizontalAdvance(q(*t.due));
                p.drawText(QRect(x, mid - 8, w + 1, 16), Qt::AlignLeft | Qt::AlignVCenter, q(*t.due));
                x += w + 8;
            }
            if (t.chip) drawChip(p, x, mid, *t.chip);
            if (r->ringed) drawRing(p, QRectF(l.row));
            break;
        }
    }
    p.restore();
}

// Turns a left-button release over a painted control into an action. The rectangles are worked out
// again from option.rect, as in paint, so the spot that answers is the one drawn. True means the
// release was used, even where no action is set; a release elsewhere returns false and is left to
// the view.
bool ProjectRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* r = static_cast<const ProjectsRow*>(index.data(ProjectRowsModel::rowRole).value<void*>());
    if (!r) return false;
    const QPoint at = mouse->position().toPoint();
    if (r->task && completionRect(*r, option.rect).contains(at)) {
        if (actions_.toggleComplete) actions_.toggleComplete(r->task->action);
        return true;
    }
    if (r->project && expandRect(*r, option.rect).contains(at)) {
        if (actions_.toggleExpanded) actions_.toggleExpanded(r->project->id);
        return true;
    }
    return false;
}

}  // namespace orvel::views
