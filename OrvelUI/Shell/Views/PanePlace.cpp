/*
 * Takes down a pane's scroll values and the path to its focused widget on construction, and
 * applies them on destruction. In between, the pane's widgets may all be replaced, so nothing
 * points at them: the focus is kept as a list of steps matched against the new tree. The pane and
 * the scroll area are held by guarded pointers, and whichever is gone is passed over.
 */
#include "OrvelUI/Shell/Views/PanePlace.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

namespace orvel::views {

namespace {

bool alike(const QObject* a, const QString& name, const QString& className) {
    return a->isWidgetType() && a->objectName() == name && QString::fromLatin1(a->metaObject()->className()) == className;
}

}  // namespace

PanePlace::PanePlace(QWidget* pane) : pane_(pane) {
    if (!pane) return;
    // The nearest scroll area counts, and only if the pane lies inside its viewport.
    for (auto* w = pane->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->viewport()->isAncestorOf(pane)) {
            scroll_ = area;
            vertical_ = area->verticalScrollBar()->value();
            horizontal_ = area->horizontalScrollBar()->value();
            break;
        }
    QWidget* focused = pane->window()->focusWidget();
    if (!focused || !pane->isAncestorOf(focused)) return;
    hadFocus_ = true;
    if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
        cursor_ = edit->cursorPosition();
        selectionStart_ = edit->selectionStart();
        selectionLength_ = edit->selectionLength();
    }
    // Climbs from the focused widget and inserts each step at the front, so the path reads from
    // the pane downwards.
    for (QWidget* w = focused; w != pane; w = w->parentWidget()) {
        const auto name = w->objectName();
        const auto className = QString::fromLatin1(w->metaObject()->className());
        int position = 0;
        // Counts the matching siblings ahead of this one: the third of three alike gets position
        // 2.
        for (auto* sibling : w->parentWidget()->children()) {
            if (sibling == w) break;
            if (alike(sibling, name, className)) ++position;
        }
        focusPath_.insert(focusPath_.begin(), Step{name, className, position});
    }
    pane->setFocus(Qt::OtherFocusReason);
}

PanePlace::~PanePlace() {
    if (!pane_) return;
    if (hadFocus_) {
        QWidget* at = pane_;
        for (const auto& step : focusPath_) {
            QWidget* next = nullptr;
            int position = 0;
            for (auto* child : at->children()) {
                if (!alike(child, step.name, step.className)) continue;
                if (position++ == step.position) {
                    next = static_cast<QWidget*>(child);
                    break;
                }
            }
            // If a step has no match, the focus goes to the deepest widget reached, at worst the
            // pane itself.
            if (!next) break;
            at = next;
        }
        at->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(at); edit && at != pane_ && cursor_ >= 0) {
            if (selectionStart_ >= 0 && selectionLength_ > 0) {
                // Put back with the caret at the end it was at.
                const bool caretAtStart = cursor_ == selectionStart_;
                // A negative length puts the caret at the start: a selection from 2 of length 3
                // with the caret at 2 becomes setSelection(5, -3).
                edit->setSelection(caretAtStart ? selectionStart_ + selectionLength_ : selectionStart_,
                                   caretAtStart ? -selectionLength_ : selectionLength_);
            } else {
                edit->setCursorPosition(cursor_);
            }
        }
    }
    if (!scroll_) return;
    // Again once the new widgets are laid out and the scroll range is
    // worked out anew.
    auto put = [scroll = scroll_, vertical = vertical_, horizontal = horizontal_] {
        if (!scroll) return;
        scroll->verticalScrollBar()->setValue(vertical);
        scroll->horizontalScrollBar()->setValue(horizontal);
    };
    put();
    // With the area as context, the call is dropped if the area is deleted first.
    QTimer::singleShot(0, scroll_, put);
}

}  // namespace orvel::views
