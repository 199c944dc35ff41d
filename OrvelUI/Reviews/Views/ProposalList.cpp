/*
 * Lays out, paints and handles input for a list of proposal cards, each with two buttons. One
 * layout routine supplies both the row heights the list asks for and the positions used in
 * painting, and the button places are counted up from the row's bottom, so drawing, hit testing
 * and the real buttons agree. A decision can come from a click on a drawn button, from a real
 * button on the current row or from the keyboard. Each path checks buttonsEnabled first and hands
 * onDecide a copy of the card.
 */
#include "OrvelUI/Reviews/Views/ProposalList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// 13 inside the card's one-pixel outline.
constexpr int proposalPadding = 14;
constexpr int proposalLineGap = 8;
// Part of the row's own height for every card but the first, so measure must add it and cardRectOf
// must take it off again.
constexpr int proposalCardGap = 13;
constexpr int proposalButtonGap = 13;

// Shared by the size calculations, the painter and the real buttons; a text changed in one place
// only would make them differ in width.
const QString addLabel = QStringLiteral("Add it");
const QString declineLabel = QStringLiteral("No thanks");

QString pq(const std::string& s) { return QString::fromStdString(s); }

QFont summaryFont() { return font(text::body, QFont::DemiBold); }
QFont captionFont() { return font(text::caption); }
QFont rationaleFont() { return font(text::footnote); }
QFont evidenceFont() {
    auto f = font(text::callout);
    f.setItalic(true);
    return f;
}
QFont buttonFont(bool add) { return font(text::body, add ? QFont::DemiBold : QFont::Normal); }

const ChipState onDeviceChip{"On device", PaletteToken::vital, false};

// The 24 extra pixels match the 12 of padding on each side in createEditor's style sheet. A label
// 40 wide in a font 16 high gives a button of 64 by 23.
QSize addSize() {
    const QFontMetrics m(buttonFont(true));
    return {m.horizontalAdvance(addLabel) + 24, m.height() + 7};
}

// Asks the application style for the size, because that style also draws this button and its
// margins differ between platforms. The height is raised to that of the add button where the style
// would make it lower.
QSize declineSize() {
    QStyleOptionButton option;
    option.text = declineLabel;
    option.fontMetrics = QFontMetrics(buttonFont(false));
    const QFontMetrics m(buttonFont(false));
    const QSize content(m.horizontalAdvance(declineLabel), m.height());
    const QSize styled = QApplication::style()->sizeFromContents(QStyle::CT_PushButton, &option, content);
    return {styled.width(), std::max(styled.height(), addSize().height())};
}

// Both buttons get this one height, in the layout, the drawing and the real widgets alike.
int buttonsHeight() { return std::max(addSize().height(), declineSize().height()); }

// The card's lines laid out at a width: where each piece goes.
struct ProposalLayout {
    int innerWidth = 0;
    QSize tier;
    int ageWidth = 0;
    int summaryWidth = 0;
    int headHeight = 0;
    int whereHeight = 0;
    int rationaleHeight = 0;
    int evidenceHeight = 0;
    int height = 0;  // the card itself, without the gap after it
};

// Works out sizes only; paint turns them into positions. At width 400 the inner width is 372, and
// with a tier chip 60 wide and an age 40 wide the summary gets 372 - 60 - 8 - 48 = 256. Without an
// age, its width and its gap both go to the summary.
ProposalLayout layOut(const ProposalCardState& c, int width) {
    ProposalLayout l;
    // The floor of 80 keeps a usable wrapping width in a very narrow view; it takes effect once
    // the card is less than 108 wide.
    l.innerWidth = std::max(80, width - 2 * proposalPadding);
    l.tier = painted::chipSize(c.tierChip);
    if (c.age) l.ageWidth = QFontMetrics(captionFont()).horizontalAdvance(pq(*c.age)) + 2;
    l.summaryWidth = std::max(40, l.innerWidth - l.tier.width() - 8 - (c.age ? l.ageWidth + 8 : 0));
    // Chip, wrapped summary and age share the first line, so the tallest of them sets its height.
    l.headHeight = std::max({l.tier.height(), painted::wrappedHeight(pq(c.summary), summaryFont(), l.summaryWidth),
                             c.age ? QFontMetrics(captionFont()).height() : 0});
    l.whereHeight = std::max(QFontMetrics(captionFont()).height(), c.onDevice ? painted::chipSize(onDeviceChip).height() : 0);
    l.rationaleHeight = painted::wrappedHeight(pq(c.rationale), rationaleFont(), l.innerWidth);
    if (c.evidence) l.evidenceHeight = painted::wrappedHeight(pq(*c.evidence), evidenceFont(), l.innerWidth - 10);
    l.height = 2 * proposalPadding + l.headHeight + proposalLineGap + l.whereHeight + proposalLineGap +
               l.rationaleHeight + (c.evidence ? proposalLineGap + l.evidenceHeight : 0) + proposalLineGap + 5 +
               buttonsHeight();
    return l;
}

// Cards after the first keep the gap above them, so the list ends at the
// last card's edge.
QRect cardRectOf(const QRect& row, bool first) { return first ? row : row.adjusted(0, proposalCardGap, 0, 0); }

// Return adds the current card and Delete declines it, as its buttons.
class ProposalKeys final : public QObject {
public:
    // Parented to the list, so the filter is destroyed with the list it watches.
    ProposalKeys(FittedListView* list, ProposalCardDelegate* delegate)
        : QObject(list), list_(list), delegate_(delegate) {}

protected:
    // Returning true stops the key from reaching the list. Other keys, and a list without a
    // current card, return false so that normal handling such as arrow navigation goes on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != list_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool add = key == Qt::Key_Return || key == Qt::Key_Enter;
        const bool decline = key == Qt::Key_Delete;
        if (!add && !decline) return false;
        const auto* card = ProposalListModel::row(list_->currentIndex());
        if (!card) return false;
        if (card->buttonsEnabled && delegate_->onDecide) {
            const ProposalCardState copy = *card;  // the model may change its rows while deciding
            delegate_->onDecide(copy, add ? ProposalCardDelegate::Button::add : ProposalCardDelegate::Button::decline);
        }
        // Also reached when the buttons are greyed: the key is swallowed without a decision, so
        // the list doesn't act on it instead.
        return true;
    }

private:
    FittedListView* list_;
    ProposalCardDelegate* delegate_;
};

}  // namespace

// The view is both the Qt parent, which deletes the delegate, and the source of the row sizes in
// sizeHint.
ProposalCardDelegate::ProposalCardDelegate(FittedListView* view) : QStyledItemDelegate(view), view_(view) {}

// A card 151 high takes a row of 151 in first place and of 164 anywhere else. The height therefore
// depends on position, and changes for a card that moves into or out of the first row.
int ProposalCardDelegate::measure(const ProposalCardState& card, int width, bool first) {
    return layOut(card, width).height + (first ? 0 : proposalCardGap);
}

// Expects the whole row, gap included; counting from the bottom makes the gap above irrelevant.
// QRect::bottom() is the last pixel inside the rectangle, hence the + 1: a row from 0 with height
// 151 and buttons 26 high gives 150 + 1 - 14 - 26 = 111, which leaves 14 below the buttons.
QRect ProposalCardDelegate::buttonRect(const QRect& row, Button button) {
    // The buttons sit on the card's last line.
    const int top = row.bottom() + 1 - proposalPadding - buttonsHeight();
    const QRect r = row;
    const QSize add = addSize();
    if (button == Button::add) return {QPoint(r.left() + proposalPadding, top), QSize(add.width(), buttonsHeight())};
    return {QPoint(r.left() + proposalPadding + add.width() + proposalButtonGap, top),
            QSize(declineSize().width(), buttonsHeight())};
}

// Takes both figures from the view; the height callback that proposalList gives the view is built
// on measure.
QSize ProposalCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {view_->rowWidth(), view_->rowHeight(index.row())};
}

// Repeats the layout for the card's width and moves y down line by line in the order in which
// layOut summed the heights. Painter changes are undone by the save and restore pair, so nothing
// leaks into the next row.
void ProposalCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const auto* c = ProposalListModel::row(index);
    if (!c) return;
    auto& p = *painter;
    p.save();
    const QRect r = cardRectOf(option.rect, index.row() == 0);
    const auto l = layOut(*c, r.width());
    painted::cardFrame(p, r, PaletteToken::caution);
    if (option.state & QStyle::State_Selected) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel pen on pixel centres, so the outline stays sharp
        // and inside the card.
        path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setPen(color(PaletteToken::goldDim));
        p.drawPath(path);
    }

    const int left = r.left() + proposalPadding;
    int y = r.top() + proposalPadding;
    painted::chip(p, c->tierChip, {left, y});
    painted::wrapped(p, QRect(left + l.tier.width() + 8, y, l.summaryWidth, l.headHeight), pq(c->summary),
                     summaryFont(), color(PaletteToken::text));
    if (c->age) {
        p.setFont(captionFont());
        p.setPen(color(PaletteToken::caution));
        // The + 1 again makes up for QRect::right() being the last pixel inside. In a card from 0
        // to 399 an age 40 wide starts at 346 and ends at 385, which leaves the padding of 14.
        p.drawText(QRect(r.right() - proposalPadding - l.ageWidth + 1, y, l.ageWidth, QFontMetrics(captionFont()).height()),
                   Qt::AlignRight | Qt::AlignVCenter, pq(*c->age));
    }
    y += l.headHeight + proposalLineGap;

    p.setFont(captionFont());
    p.setPen(color(PaletteToken::textTertiary));
    const QFontMetrics caption(captionFont());
    // A name wider than the card is cut to the inner width and elided; the 2 spare pixels keep a
    // name that fits from being elided.
    const int officeWidth = std::min(caption.horizontalAdvance(pq(c->officeName)) + 2, l.innerWidth);
    p.drawText(QRect(left, y, officeWidth, l.whereHeight), Qt::AlignLeft | Qt::AlignVCenter,
               caption.elidedText(pq(c->officeName), Qt::ElideRight, officeWidth));
    if (c->onDevice) {
        // Centres the chip in the line, whose height is at least that of the chip when onDevice is
        // set.
        const int chipTop = y + (l.whereHeight - painted::chipSize(onDeviceChip).height()) / 2;
        painted::chip(p, onDeviceChip, {left + officeWidth + 8, chipTop});
    }
    y += l.whereHeight + proposalLineGap;

    painted::wrapped(p, QRect(left, y, l.innerWidth, l.rationaleHeight), pq(c->rationale), rationaleFont(),
                     color(PaletteToken::textSecondary));
    // No gap is added here, because the evidence block brings its own and the buttons don't depend
    // on y.
    y += l.rationaleHeight;

    if (c->evidence) {
        // The owner's own words, set off by a thin gold bar down their side.
        y += proposalLineGap;
        p.fillRect(QRect(left, y, 2, l.evidenceHeight), color(PaletteToken::goldDim));
        // The text starts 10 in, clear of the 2-pixel bar, and is 10 narrower; layOut measured it
        // at that same width, so the wrapped lines fit the height.
        painted::wrapped(p, QRect(left + 10, y, l.innerWidth - 10, l.evidenceHeight), pq(*c->evidence),
                         evidenceFont(), color(PaletteToken::textSecondary));
    }

    const QRect add = buttonRect(option.rect, Button::add);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath addPath;
    addPath.addRoundedRect(QRectF(add), 5, 5);
    p.fillPath(addPath, c->buttonsEnabled ? color(PaletteToken::gold) : color(PaletteToken::gold, 0.3));
    p.setFont(buttonFont(true));
    p.setPen(c->buttonsEnabled ? color(PaletteToken::background) : color(PaletteToken::textTertiary));
    p.drawText(add, Qt::AlignCenter, addLabel);

    QStyleOptionButton decline;
    decline.rect = buttonRect(option.rect, Button::decline);
    decline.text = declineLabel;
    // No widget is passed to the style below, so the palette, font metrics and state have to be
    // filled in by hand.
    decline.palette = QApplication::palette("QPushButton");
    decline.fontMetrics = QFontMetrics(buttonFont(false));
    decline.state = QStyle::State_Raised;
    // Without State_Enabled the style draws the button greyed, to match the faded add button.
    if (c->buttonsEnabled) decline.state |= QStyle::State_Enabled;
    p.setFont(buttonFont(false));
    // The application's own style, not the list's style sheet, draws it as
    // every other push button.
    QApplication::style()->drawControl(QStyle::CE_PushButton, &decline, &p, nullptr);
    p.restore();
}

// Handles the left mouse button over the drawn buttons. True marks the event as dealt with, which
// includes clicks on greyed buttons; false leaves it to the view, so a click elsewhere on the card
// still selects it.
bool ProposalCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    // Only these three types go further, which is what makes the cast to QMouseEvent valid.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* c = ProposalListModel::row(index);
    if (!c || mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    std::optional<Button> hit;
    // The gap between the buttons keeps the two rectangles apart, so at most one test succeeds.
    if (buttonRect(option.rect, Button::add).contains(at)) hit = Button::add;
    if (buttonRect(option.rect, Button::decline).contains(at)) hit = Button::decline;
    if (!hit) return false;
    // A press on a button neither selects the card nor decides; the release does.
    if (event->type() == QEvent::MouseButtonRelease && c->buttonsEnabled && onDecide) {
        const ProposalCardState card = *c;  // the model may change its rows while deciding
        onDecide(card, *hit);
    }
    return true;
}

// Builds the real buttons with the sizes and spacing of the drawn ones, so that they cover them
// exactly. The strip belongs to `parent`, and the buttons to the strip.
QWidget* ProposalCardDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("proposalButtons"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(proposalButtonGap);
    auto* add = new QPushButton(addLabel, strip);
    add->setObjectName(QStringLiteral("approveButton"));
    add->setFixedSize(addSize().width(), buttonsHeight());
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 5px; padding: 3px 12px; "
                                      "font-weight: 600; } QPushButton:disabled { background: %3; color: %4; }")
                           .arg(css(PaletteToken::gold), css(PaletteToken::background), css(PaletteToken::gold, 0.3),
                                css(PaletteToken::textTertiary)));
    auto* no = new QPushButton(declineLabel, strip);
    no->setObjectName(QStringLiteral("declineButton"));
    no->setFixedSize(declineSize().width(), buttonsHeight());
    row->addWidget(add);
    row->addWidget(no);
    row->addStretch(1);
    // The editor can stay open while rows are inserted or removed. A persistent index follows its
    // row through such changes, where a plain QModelIndex would go stale.
    const QPersistentModelIndex at(index);
    auto* self = const_cast<ProposalCardDelegate*>(this);
    // Looks up the card and onDecide at the moment of the click, so it acts on the row's current
    // state and on the handler set by then.
    auto press = [self, at](Button button) {
        const auto* card = ProposalListModel::row(at);
        if (!card || !card->buttonsEnabled || !self->onDecide) return;
        const ProposalCardState copy = *card;  // the model may change its rows while deciding
        self->onDecide(copy, button);
    };
    // With the strip as context object the connection ends when the editor is destroyed.
    QObject::connect(add, &QPushButton::clicked, strip, [press] { press(Button::add); });
    QObject::connect(no, &QPushButton::clicked, strip, [press] { press(Button::decline); });
    return strip;
}

// The view calls this when it opens an editor and when the row's data changes, so the real buttons
// grey together with the drawn ones. Without a card they are disabled.
void ProposalCardDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const auto* card = ProposalListModel::row(index);
    const bool enabled = card && card->buttonsEnabled;
    for (auto* button : editor->findChildren<QPushButton*>()) button->setEnabled(enabled);
}

// The union runs from the add button's left edge to the decline button's right: widths of 64 and
// 80 with the gap of 13 make a strip 157 wide.
void ProposalCardDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const {
    editor->setGeometry(buttonRect(option.rect, Button::add).united(buttonRect(option.rect, Button::decline)));
}

// Hands the new delegate back through the reference so that the caller can set onDecide. The
// delegate, the key filter and the model all become children of the list and are destroyed with
// it.
FittedListView* proposalList(ProposalListModel* model, ProposalCardDelegate*& delegate) {
    auto* list = new FittedListView([model](int row, int width) {
        const auto& rows = model->rows();
        // A row beyond the model's end measures 0 instead of reading past the vector.
        return row < static_cast<int>(rows.size())
                   ? ProposalCardDelegate::measure(rows[static_cast<std::size_t>(row)], width, row == 0)
                   : 0;
    });
    list->setObjectName(QStringLiteral("proposalList"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    delegate = new ProposalCardDelegate(list);
    list->setItemDelegate(delegate);
    list->setModel(model);
    // setModel doesn't take ownership in Qt, so the model is parented explicitly. The caller must
    // not delete it while the list, whose height callback also points to it, is in use.
    model->setParent(list);
    list->installEventFilter(new ProposalKeys(list, delegate));
    // Editors are opened only by the handler below, not by a double click or a key.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the current card carries real buttons.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list,
                     [list](const QModelIndex& now, const QModelIndex& before) {
                         // The old row's editor closes before the new one opens, which keeps it to
                         // one set of real buttons. Either index can be invalid, for instance when
                         // the first row becomes current. The handler needs the selection model,
                         // so it is connected after setModel.
                         if (before.isValid() && list->isPersistentEditorOpen(before))
                             list->closePersistentEditor(before);
                         if (now.isValid()) list->openPersistentEditor(now);
                     });
    return list;
}

}  // namespace orvel::views
