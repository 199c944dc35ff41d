#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Knowledge/AskOrvelModel.h"
#include "OrvelUI/Knowledge/KnowledgePagePresenter.h"
#include "OrvelUI/Knowledge/MemoryCaptureModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QLabel;

namespace orvel::views {

// The knowledge page: the question, the answer as it streams in with where
// it ran, what it cost and how long it took, the context behind it on
// request, the save-to-memory sheet and a memory record handed over by
// navigation. Ctrl+N opens the sheet and Ctrl+Return asks, on this page
// only. It keeps only page state; the ask model outlives it.
class KnowledgeView final : public QWidget {
public:
    struct Wiring {
        AskOrvelModel& ask;
        MemoryCaptureModel& capture;
        OrvelNavigator& navigator;
        OfficeDirectory offices;
        Calendar calendar;
        // Presents the save-to-memory sheet over the page's window.
        std::function<void(QWidget* over)> presentSheet;
    };

    explicit KnowledgeView(Wiring wiring, QWidget* parent = nullptr);

    const AnswerAreaState& shownAnswer() const { return shown_; }
    const std::optional<MemoryRecord>& found() const { return found_; }

private:
    void render(const AskState& state);
    void renderAnswer(const AskState& state);
    void renderCard();
    void followFocus();
    void askNow();
    void openSheet();

    Wiring w_;
    bool showContext_ = false;
    std::optional<MemoryRecord> found_{};
    AnswerAreaState shown_{};
    bool rendered_ = false;

    QVBoxLayout* cardHolder_;
    QVBoxLayout* answerHolder_;
    QPlainTextEdit* question_;
    QCheckBox* narrative_;
    QWidget* spinner_;
    QPushButton* askButton_;
    QLabel* streamingText_ = nullptr;
    Subscription askSubscription_;
    Subscription navigatorSubscription_;
};

}  // namespace orvel::views
