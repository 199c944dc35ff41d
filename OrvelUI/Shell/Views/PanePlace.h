#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QAbstractScrollArea;

namespace orvel::views {

// Where the owner is in a pane that draws its widgets again from its
// model's state: the scroll position of the area the pane scrolls in, and
// which of its widgets has the focus. Taken before the pane clears its
// widgets and put back when it goes out of scope, once the new ones are in,
// so a pane never jumps away from the row the owner just changed.
//
// Taking the place parks the focus on the pane itself: a focused widget
// that is hidden hands the focus down the chain, and the scroll area
// follows it to the pane's last row. The widget that had the focus is found
// again by its path from the pane (each step the object name, class and
// position among its like-named siblings), which a pane drawn again from
// the same state rebuilds alike; a text field found so gets back its caret
// and selection.
class PanePlace {
public:
    explicit PanePlace(QWidget* pane);
    ~PanePlace();
    PanePlace(const PanePlace&) = delete;
    PanePlace& operator=(const PanePlace&) = delete;

private:
    struct Step {
        QString name;
        QString className;
        int position = 0;
    };

    QPointer<QWidget> pane_;
    QPointer<QAbstractScrollArea> scroll_;
    int vertical_ = 0;
    int horizontal_ = 0;
    bool hadFocus_ = false;
    std::vector<Step> focusPath_;
    int cursor_ = -1;  // of a focused text field
    int selectionStart_ = -1;
    int selectionLength_ = 0;
};

}  // namespace orvel::views
