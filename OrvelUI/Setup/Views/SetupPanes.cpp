/*
 * Builds the settings panes for calendars, mail, Slack, contacts and photos, two sections of the
 * Vault pane, and the setup card, as Qt widgets over the models passed in. A pane function hands a
 * drawing function to ModelPane, which clears its column and runs it again when the model changes;
 * signals call the model, and the model's change brings the next drawing. What must outlast a
 * drawing therefore sits in the model or in shared captures, not in widgets. The setup card works
 * differently: it compares the new state with the one drawn and, where it can, replaces just the
 * rows that differ.
 */
#include "OrvelUI/Setup/Views/SetupPanes.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Setup/SkippedFilesPresenter.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// The models hold std::string, which fromStdString reads as UTF-8. Object names go through
// fromLatin1 or QStringLiteral instead, since they are plain ASCII.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A pane drawn again, whole, from its model's state at every change.
template <class Model>
class ModelPane final : public QWidget {
public:
    using Draw = std::function<void(QVBoxLayout*)>;
    // The drawing functions in this file hold their model by plain pointer, so the model has to
    // outlive the pane. The column is parented to the pane and goes with it.
    ModelPane(Model& model, const char* name, Draw draw, QWidget* parent)
        : QWidget(parent), column_(new QVBoxLayout(this)), draw_(std::move(draw)) {
        setObjectName(QString::fromLatin1(name));
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(26);
        // The first drawing is made here rather than left to the subscription, so the pane has its
        // content before the constructor returns.
        redraw();
        subscription_ = model.subscribe([this](const auto&) { redraw(); });
    }
    // The content is thrown away and built anew, so a pointer to a widget in the column is good
    // only until the next call. The stretch is put back last each time; it keeps the content at
    // the top when the pane is taller than what it shows.
    void redraw() {
        // Constructed before the clearing and destroyed after the last addition, so it brackets
        // the whole redraw. Moved below clearLayout, it would start from a column that is already
        // empty.
        const PanePlace place(this);
        clearLayout(column_);
        draw_(column_);
        column_->addStretch(1);
    }
    Subscription extra;  // a second model the pane follows

private:
    QVBoxLayout* column_;
    Draw draw_;
    // Declared last, so it is destroyed before draw_, the function its callback runs.
    Subscription subscription_;
};

// A layout with no widget of its own: it groups and spaces its content within the parent's
// margins. The parent layout owns it from addLayout on, so the returned pointer is for use during
// the drawing at hand.
QVBoxLayout* box(QVBoxLayout* parent, int spacing) {
    auto* b = new QVBoxLayout;
    b->setSpacing(spacing);
    parent->addLayout(b);
    return b;
}

// Returns the layout inside the card, not the card, so whatever a caller adds lands within the
// margin of 13. The card is created without a parent and gets one when the parent layout takes it
// in. The object name goes on the card itself and is left unset when `name` is null.
QVBoxLayout* cardColumn(QVBoxLayout* parent, std::optional<PaletteToken> tint, int spacing, const char* name = nullptr) {
    auto* c = card(nullptr, tint);
    if (name) c->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(c);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    parent->addWidget(c);
    return column;
}

// The files a reading passed over, each with what is wrong with it: the
// list a source's warning on Today sends the owner to.
void skippedFilesCard(QVBoxLayout* parent, const std::vector<sourcefailures::Skipped>& skipped,
                      const std::string& noun) {
    // No groups means no card, so the panes call this without a check of their own.
    const auto groups = presentSkippedFiles(skipped, noun);
    if (groups.empty()) return;
    auto* c = cardColumn(parent, PaletteToken::caution, 5, "skippedFiles");
    for (const auto& group : groups) {
        c->addWidget(plainLabel(group.heading, text::callout, PaletteToken::text, QFont::Medium, true));
        for (const auto& line : group.lines) {
            // A long path wraps after any of its slashes rather than widening the pane.
            std::string shown;
            // Going byte by byte does not break UTF-8, because the byte of '/' does not occur
            // inside a longer character. "/home/a" comes out with a zero-width space after each of
            // its two slashes: it shows nothing, but it lets the line break there.
            for (const char ch : line) {
                shown += ch;
                if (ch == '/') shown += "\u200B";
            }
            auto* label = plainLabel(shown, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
            label->setObjectName(QStringLiteral("skippedFile"));
            c->addWidget(label);
        }
    }
}

// The action is stored in the connection with the button as its context, so both end when the
// button is deleted. It runs long after the drawing that made it, so callers capture by value: a
// reference to a local or to a part of the state could be stale by the time of the click.
QPushButton* button(const std::string& text, const char* name, std::function<void()> action, bool prominent = false) {
    auto* b = new QPushButton(buttonText(text));
    b->setObjectName(QString::fromLatin1(name));
    if (prominent) b->setDefault(true);
    QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

// Hands the label back, so a name can be given in the middle of an addWidget call.
QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A refusal said beside the control that made the change.
QWidget* refusalLine(const std::string& sentence, const char* name) {
    auto* line = symbolLine("exclamationmark.octagon.fill", sentence, PaletteToken::alarm, text::footnote,
                            QFont::Normal, true);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

// Another folder and stopping, for a folder source that is read: offered
// as its model says.
void folderActions(QVBoxLayout* column, const FolderOffer& offer, std::function<void()> chooseAnother,
                   std::function<void()> stop) {
    // With neither offer nothing is added, not even an empty row, which would still cost the
    // column one spacing.
    if (!offer.chooseAnother && !offer.stopReading) return;
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    if (offer.chooseAnother) {
        auto* another = linkButton(FolderOffer::chooseAnotherTitle, text::footnote);
        another->setObjectName(QStringLiteral("chooseAnotherFolder"));
        QObject::connect(another, &QPushButton::clicked, another, [action = std::move(chooseAnother)] { action(); });
        row->addWidget(another);
    }
    if (offer.stopReading) {
        auto* stopReading = linkButton(FolderOffer::stopReadingTitle, text::footnote);
        stopReading->setObjectName(QStringLiteral("stopReadingFolder"));
        QObject::connect(stopReading, &QPushButton::clicked, stopReading, [action = std::move(stop)] { action(); });
        row->addWidget(stopReading);
    }
    row->addStretch(1);
    column->addLayout(row);
}

// The position in this list doubles as the index in the sensitivity picker, and
// classificationPickers casts a Sensitivity to int to find its entry. The enum's values therefore
// have to run from 0 in this same order. A level added in one place and not the other would make
// the picker show one level and store another.
const std::vector<Sensitivity> sensitivities{Sensitivity::general, Sensitivity::internal, Sensitivity::confidential,
                                             Sensitivity::restricted};

// The office and sensitivity pickers of a classified row.
QHBoxLayout* classificationPickers(const OfficeDirectory& offices, const Office& office, Sensitivity sensitivity,
                                   std::function<void(const Office&, Sensitivity)> choose) {
    auto* row = new QHBoxLayout;
    row->setSpacing(13);
    // Puts a heading over a picker and gives the pair an equal share of the row. It is called only
    // at the end of this function, so the captures by reference do not outlive what they refer to.
    // The two calls also fix the order on screen: office first, sensitivity second.
    auto field = [&](const std::string& label, QComboBox* picker) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(eyebrow(label));
        column->addWidget(picker);
        row->addLayout(column, 1);
    };
    auto* officePicker = new QComboBox;
    officePicker->setObjectName(QStringLiteral("officePicker"));
    // Offices are named by the owner: a long name is cut short in the
    // picker rather than widening the row; its list shows it whole.
    officePicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    officePicker->setMinimumContentsLength(10);
    const auto choices = offices.selectable(office);
    for (const auto& o : choices) officePicker->addItem(q(offices.name(o)));
    // QComboBox makes its first entry current as soon as it is added, so the row's own office has
    // to be looked up and marked. The choices must contain that office, or the picker would show
    // the first one in its place.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == office) officePicker->setCurrentIndex(static_cast<int>(i));
    auto* levelPicker = new QComboBox;
    levelPicker->setObjectName(QStringLiteral("sensitivityPicker"));
    for (auto s : sensitivities) levelPicker->addItem(q(sensitivityLabel(s)));
    levelPicker->setCurrentIndex(static_cast<int>(sensitivity));
    // Each picker shows what is kept: the pane is drawn again once a
    // choice has landed, and a refused one leaves the kept choice shown.
    const int keptOffice = officePicker->currentIndex();
    // activated is sent for a choice by the user and not for setCurrentIndex, so putting the kept
    // entry back does not bring this handler up again. It is also sent when the entry already
    // shown is picked, so `choose` can be called with nothing changed. The choices are captured by
    // value in the order they were added, which makes `i` their index. The row's present
    // sensitivity goes along, because `choose` takes the pair.
    QObject::connect(officePicker, QOverload<int>::of(&QComboBox::activated), officePicker,
                     [officePicker, keptOffice, choices, sensitivity, choose](int i) {
                         officePicker->setCurrentIndex(keptOffice);
                         choose(choices[static_cast<std::size_t>(i)], sensitivity);
                     });
    // The counterpart of the office handler: the office stays as drawn and only the level changes,
    // so index 2 hands on confidential. Both handlers carry the pair as it stood at this drawing;
    // once a change has landed, the redraw builds new pickers with the new pair.
    QObject::connect(levelPicker, QOverload<int>::of(&QComboBox::activated), levelPicker,
                     [levelPicker, office, sensitivity, choose](int i) {
                         levelPicker->setCurrentIndex(static_cast<int>(sensitivity));
                         choose(office, sensitivities[static_cast<std::size_t>(i)]);
                     });
    field("Office", officePicker);
    field("May leave this device?", levelPicker);
    return row;
}

// Rests on restricted being the highest value of the enum: general, internal and confidential
// compare below it and get the cloud sentence. residencyChip makes the same test, and the two have
// to change together, or the chip of a row would contradict the sentence under it.
std::string consequence(Sensitivity s) {
    return s < Sensitivity::restricted ? "May be sent to a cloud model you have enabled, to help reason about your day."
                                       : "Stays on this device. No cloud model will ever see it.";
}

ChipState residencyChip(Sensitivity s) {
    return s < Sensitivity::restricted ? ChipState{"Cloud-eligible", PaletteToken::caution, false}
                                       : ChipState{"On device", PaletteToken::vital, false};
}

void canAndCannot(QVBoxLayout* column, const std::string& markup) {
    auto* b = box(column, 8);
    b->addWidget(eyebrow("What Orvel can and cannot do here"));
    // One label per paragraph: the markup keeps no line breaks.
    std::size_t start = 0;
    // Splits the markup at double line breaks. With "ab", a double break and "cd", the break is
    // found at 2, "ab" becomes a label and start moves to 4; nothing more is found, so "cd" is the
    // last label. The loop ends at the npos test, since end + 2 cannot pass the size. An empty
    // markup gives one empty label.
    while (start <= markup.size()) {
        const auto end = markup.find("\n\n", start);
        auto* label = markupLabel(markup.substr(start, end == std::string::npos ? std::string::npos : end - start),
                                  text::footnote, PaletteToken::textSecondary);
        label->setWordWrap(true);
        b->addWidget(label);
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

}  // namespace

// ---- calendars ----

QWidget* calendarSettingsPane(CalendarSettingsModel& model, OfficeDirectory offices, std::function<void()> grant,
                              QWidget* parent) {
    // Called before the pane exists, so a state that is ready at once is already in the first
    // drawing. What lands later arrives through the pane's subscription. The other panes that load
    // do it in the same order.
    model.load();
    auto* m = &model;
    // The drawing function outlives this call, so it takes the model by pointer and the directory
    // and the grant action by value. It asks for state() anew at each run; capturing the state
    // itself would freeze the pane on its first contents.
    return new ModelPane<CalendarSettingsModel>(model, "calendarSettingsPane", [m, offices, grant](QVBoxLayout* column) {
        const auto& s = m->state();
        const auto& a = s.availability;
        // A failure is said in one place. It belongs in the row of its calendar, but only when
        // that row is going to be drawn, which takes both an available source and the calendar
        // still being listed. Otherwise it goes to the top of the pane, so a refusal for a
        // calendar that has since left the list is not lost.
        const bool saidInItsRow =
            s.failedCalendar && a.isAvailable() &&
            std::any_of(s.classifications.begin(), s.classifications.end(),
                        [&](const CalendarClassification& c) { return c.calendarName == *s.failedCalendar; });
        if (s.failure && !saidInItsRow)
            column->addWidget(named(plainLabel(*s.failure, text::footnote, PaletteToken::alarm, QFont::Normal, true),
                                    "calendarFailure"));
        // The cases leave by break and never return, so the explanation after the switch is drawn
        // whatever the availability.
        switch (a.kind()) {
            case CapabilityAvailability::Case::needsPermission: {
                auto* c = cardColumn(column, std::nullopt, 13, "calendarGrantCard");
                c->addWidget(sectionHeader("Calendar access", "Read-only. Orvel never creates or changes an event."));
                c->addWidget(plainLabel("Without it the brief cannot show your day — it will say so rather than showing "
                                        "an empty one.",
                                        text::callout, PaletteToken::textSecondary, QFont::Normal, true));
                c->addWidget(button("Grant calendar access", "grantCalendar", grant, true), 0, Qt::AlignLeft);
                break;
            }
            case CapabilityAvailability::Case::denied: {
                auto* c = cardColumn(column, PaletteToken::caution, 8, "calendarDeniedCard");
                c->addWidget(symbolLine("calendar.badge.exclamationmark", "Calendar access is turned off",
                                        PaletteToken::caution, text::callout, QFont::Medium));
                // denial() is dereferenced without a check, as is unsupportedReason() in the next
                // case. Both rest on the value being present for its own kind, so neither may be
                // read outside its case.
                c->addWidget(plainLabel(a.denial()->recoveryAction(), text::footnote, PaletteToken::textSecondary,
                                        QFont::Normal, true));
                // Has the object name and the action of the button in the first case; as one case
                // is drawn at a time, the pane holds one such button at most.
                c->addWidget(button("Choose calendar folders…", "grantCalendar", grant), 0, Qt::AlignLeft);
                break;
            }
            case CapabilityAvailability::Case::unsupported:
                column->addWidget(
                    plainLabel(*a.unsupportedReason(), text::callout, PaletteToken::textSecondary, QFont::Normal, true));
                break;
            case CapabilityAvailability::Case::available: {
                // Placed ahead of the two early exits below, so that another folder can be offered
                // even when the present one yields no calendars. The skipped files come early for
                // the same reason: they may be why the list is empty.
                folderActions(column, m->folderOffer(), [m] { m->chooseAnotherFolder(); }, [m] { m->stopReading(); });
                skippedFilesCard(column, s.skippedFiles, "calendar file");
                // This test has to come first. Both tests are about an empty list, and the second
                // would claim there are no calendars in a folder that has not been read. The break
                // leaves the switch alone; the explanation at the end still follows.
                if (s.classifications.empty() && s.chosenFolderUnread()) break;  // unread, not empty
                if (s.classifications.empty()) {
                    column->addWidget(named(plainLabel("Orvel can read your calendars, but there are none to read.",
                                                       text::callout, PaletteToken::textSecondary),
                                            "noCalendars"));
                    break;
                }
                const auto unclassified = s.unclassified().size();
                if (unclassified > 0) {
                    auto* c = cardColumn(column, PaletteToken::gold, 2, "unclassifiedBanner");
                    // The piece after "calendar" carries the plural: a count of 1 gives "1
                    // calendar is unclassified", a count of 3 gives "3 calendars are
                    // unclassified".
                    c->addWidget(named(
                        plainLabel(std::to_string(unclassified) + " calendar" +
                                       (unclassified == 1 ? " is" : "s are") + " unclassified",
                                   text::callout, PaletteToken::text, QFont::DemiBold),
                        "unclassifiedCount"));
                    c->addWidget(plainLabel(unclassifiedCalendarsNote(s), text::footnote, PaletteToken::textSecondary,
                                            QFont::Normal, true));
                }
                auto* list = box(column, 13);
                list->addWidget(
                    sectionHeader("Your calendars", "Everything starts on-device until you decide otherwise."));
                for (const auto& row : s.classifications) {
                    auto* c = cardColumn(list, std::nullopt, 8, "calendarRow");
                    auto* title = new QHBoxLayout;
                    title->setSpacing(5);
                    title->addWidget(preferOneLine(plainLabel(row.calendarName, text::body, PaletteToken::text, QFont::DemiBold, true)));
                    // This chip goes by isDefault and the one at the end of the line by the
                    // sensitivity, so a row nobody has classified shows both.
                    if (row.isDefault) title->addWidget(chip({"Unclassified", PaletteToken::gold, false}));
                    title->addStretch(1);
                    title->addWidget(chip(residencyChip(row.sensitivity)));
                    c->addLayout(title);
                    // The name is copied into the action, because `row` refers into the model's
                    // state and may be gone when a choice is made. The name is also what classify
                    // finds the calendar by.
                    c->addLayout(classificationPickers(offices, row.office, row.sensitivity,
                                                       [m, name = row.calendarName](const Office& o, Sensitivity v) {
                                                           m->classify(name, o, v);
                                                       }));
                    c->addWidget(plainLabel(consequence(row.sensitivity), text::caption, PaletteToken::textTertiary,
                                            QFont::Normal, true));
                    // The other half of saidInItsRow: the row whose name equals failedCalendar
                    // shows the sentence. An empty optional compares unequal to any name, so a
                    // failure that concerns no calendar appears in none of the rows.
                    if (s.failure && s.failedCalendar == row.calendarName)
                        c->addWidget(refusalLine(*s.failure, "classificationFailure"));
                }
                break;
            }
        }
        auto* explain = box(column, 5);
        explain->addWidget(sectionHeader("How to think about this", ""));
        const std::vector<std::pair<std::string, std::string>> levels{
            {"Restricted",
             "Family, anything clinical, anything you would not put in someone else's system. Never leaves this "
             "computer."},
            {"Confidential",
             "Company operations, financial detail, working material. May go to a cloud model you have enabled."},
            {"Internal", "Ordinary working calendars with nothing sensitive on them."},
            {"General", "Nothing private at all."}};
        // One column for the chips, 110 wide or as wide as the widest of them,
        // so every level reads whole and the descriptions line up.
        std::vector<QLabel*> chips;
        int width = 110;
        // The chips are made in a pass of their own, because the common width has to be known
        // before the first holder is built. Until the second loop puts them into layouts they have
        // no parent, so nothing may return in between.
        for (const auto& level : levels) {
            chips.push_back(
                chip({level.first, level.first == "Restricted" ? PaletteToken::vital : PaletteToken::gold, false}));
            // A widget that has not been shown has not had its style applied yet, and sizeHint
            // would answer for the unstyled label. With hints of 96 and 124 the column becomes 124
            // wide; with hints that are all below 110 it stays at 110.
            chips.back()->ensurePolished();
            width = std::max(width, chips.back()->sizeHint().width());
        }
        for (std::size_t i = 0; i < levels.size(); ++i) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            // The holder has the common width while the chip inside keeps its natural size at the
            // left. Fixing the width on the chips themselves would stretch the short ones.
            auto* holder = new QWidget;
            holder->setFixedWidth(width);
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(chips[i], 0, Qt::AlignLeft);
            line->addWidget(holder, 0, Qt::AlignTop);
            line->addWidget(
                plainLabel(levels[i].second, text::footnote, PaletteToken::textSecondary, QFont::Normal, true), 1);
            explain->addLayout(line);
        }
        explain->addSpacing(5);
        explain->addWidget(plainLabel("Orvel reads calendars and never writes to them. Changing a calendar to something "
                                      "other than Restricted is recorded in the audit trail, so you can see later when a "
                                      "source became cloud-eligible.",
                                      text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    }, parent);
}

// ---- mail ----

QWidget* emailSettingsPane(EmailSettingsModel& model, QWidget* parent) {
    model.load();
    auto* m = &model;
    return new ModelPane<EmailSettingsModel>(model, "emailSettingsPane", [m](QVBoxLayout* column) {
        const auto& s = m->state();
        auto* header = box(column, 5);
        header->addWidget(sectionHeader("Email", "Read-only, over IMAP. Senders and subjects; never message bodies."));
        header->addWidget(symbolLine("circle", m->statusLine(),
                                     s.isReading() ? PaletteToken::vital : PaletteToken::textSecondary, text::callout));
        // The status line was handed straight to the layout, so it is fetched back as the last
        // item in order to be named. A widget added between the two statements would get the name
        // in its place.
        header->itemAt(header->count() - 1)->widget()->setObjectName(QStringLiteral("emailStatus"));
        const bool failed = s.outcome.kind == EmailSettingsOutcome::Case::failed;
        // A failure about senders is left to the line under the sender field, but that field
        // exists only while connected. Without a connection it is said here, so it shows in either
        // case.
        if (failed && !(s.isConnected && s.outcome.aboutSenders))
            header->addWidget(named(plainLabel(s.outcome.message, text::footnote, PaletteToken::alarm, QFont::Normal, true),
                                    "emailFailure"));

        if (s.isConnected) {
            auto* senders = box(column, 13);
            senders->addWidget(sectionHeader("Who Orvel may read", "Nothing is read until someone is named here."));
            auto* entryRow = new QHBoxLayout;
            entryRow->setSpacing(8);
            // Starts from the model's entry, so text the model already holds is still in the field
            // after a redraw.
            auto* entry = new QLineEdit(q(s.senderEntry));
            entry->setObjectName(QStringLiteral("senderEntry"));
            entry->setPlaceholderText(QStringLiteral("someone@example.com"));
            auto* watch = new QPushButton(QStringLiteral("Watch"));
            watch->setObjectName(QStringLiteral("watchSender"));
            // Blanks alone do not count as an entry. The test is made here for the text the field
            // starts with and again at each edit, since textEdited is sent for typing and not for
            // text set by code.
            watch->setEnabled(!trimmedBlanks(s.senderEntry).empty());
            // Shared by the button and the Enter key. The text goes to the model first, because
            // addSender takes no argument and has only the state to work from. Enter does not look
            // at the button, so addSender can be reached with a blank entry.
            auto add = [m, entry] {
                m->setSenderEntry(entry->text().toStdString());
                m->addSender();
            };
            QObject::connect(entry, &QLineEdit::textEdited, watch, [watch](const QString& t) {
                watch->setEnabled(!trimmedBlanks(t.toStdString()).empty());
            });
            QObject::connect(entry, &QLineEdit::returnPressed, entry, add);
            QObject::connect(watch, &QPushButton::clicked, watch, add);
            entryRow->addWidget(entry, 1);
            entryRow->addWidget(watch);
            senders->addLayout(entryRow);
            if (failed && s.outcome.aboutSenders)
                senders->addWidget(refusalLine(s.outcome.message, "senderFailure"));
            if (s.senders.empty()) {
                senders->addWidget(plainLabel("Orvel is connected and reading nothing. That is the default, and it "
                                              "stays that way until you name a sender.",
                                              text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
            } else {
                auto* list = cardColumn(senders, std::nullopt, 8, "senderList");
                for (const auto& address : s.senders) {
                    auto* row = new QHBoxLayout;
                    row->addWidget(plainLabel(address, text::callout, PaletteToken::text, QFont::Normal, true), 1);
                    auto* stop = linkButton("Stop", text::footnote);
                    // The address is copied into the handler: the loop variable refers into the
                    // state's list, which may have changed by the time of the click.
                    QObject::connect(stop, &QPushButton::clicked, stop, [m, address] { m->removeSender(address); });
                    row->addWidget(stop);
                    list->addLayout(row);
                }
            }
            auto* disconnect = box(column, 5);
            auto* forget = linkButton("Disconnect and forget the password", text::callout);
            forget->setObjectName(QStringLiteral("disconnectMail"));
            QObject::connect(forget, &QPushButton::clicked, forget, [m] { m->disconnect(); });
            disconnect->addWidget(forget, 0, Qt::AlignLeft);
            disconnect->addWidget(plainLabel("Always available. If Orvel holds a credential, you can take it back.",
                                             text::footnote, PaletteToken::textTertiary));
        } else {
            auto* form = box(column, 13);
            form->addWidget(eyebrow("Connect a mailbox"));
            auto* fields = new QFormLayout;
            fields->setVerticalSpacing(8);
            auto* provider = new QComboBox;
            provider->setObjectName(QStringLiteral("mailProvider"));
            // The entries stand in the order of known(), and the handler of the picker uses the
            // position to look the provider up again, so nothing else may be put into this list.
            // The current provider is matched by its id; if no id matched, the first entry would
            // stay current.
            const auto& known = MailProvider::known();
            for (std::size_t i = 0; i < known.size(); ++i) {
                provider->addItem(q(known[i].displayName));
                if (known[i].id == s.provider.id) provider->setCurrentIndex(static_cast<int>(i));
            }
            auto* host = new QLineEdit(q(s.host));
            host->setObjectName(QStringLiteral("mailHost"));
            host->setPlaceholderText(QStringLiteral("imap.example.com"));
            // The server can be edited only for a manual provider. For the others the field is
            // there to show the value the state holds, and keep passes that same text back to the
            // model.
            host->setEnabled(s.provider.isManual());
            auto* user = new QLineEdit(q(s.username));
            user->setObjectName(QStringLiteral("mailUsername"));
            user->setPlaceholderText(QStringLiteral("you@example.com"));
            auto* password = new QLineEdit(q(s.passwordEntry));
            password->setObjectName(QStringLiteral("mailPassword"));
            password->setEchoMode(QLineEdit::Password);
            password->setPlaceholderText(QStringLiteral("App-specific password"));
            fields->addRow(QStringLiteral("Mailbox"), provider);
            fields->addRow(QStringLiteral("IMAP server"), host);
            // Stays null unless the provider is manual, as the port has a row only then. keep
            // tests the pointer before reading it and otherwise leaves the model's port alone.
            QLineEdit* port = nullptr;
            if (s.provider.isManual()) {
                port = new QLineEdit(QString::number(s.port));
                port->setObjectName(QStringLiteral("mailPort"));
                port->setPlaceholderText(QStringLiteral("993"));
                port->setMaximumWidth(90);
                fields->addRow(QStringLiteral("Port"), port);
            }
            fields->addRow(QStringLiteral("Username"), user);
            fields->addRow(QStringLiteral("App password"), password);
            form->addLayout(fields);
            // The typed fields go to the model before anything redraws the form.
            auto keep = [m, host, user, password, port] {
                m->setHost(host->text().toStdString());
                m->setUsername(user->text().toStdString());
                m->setPasswordEntry(password->text().toStdString());
                if (port) {
                    // toUInt clears `ok` for a text that is empty or no number, and the range is
                    // tested before the cast to 16 bits, which would turn 70000 into 4464. In both
                    // cases the model keeps the port it had.
                    bool ok = false;
                    const auto value = port->text().toUInt(&ok);
                    if (ok && value <= 65535) m->setPort(static_cast<std::uint16_t>(value));
                }
            };
            QObject::connect(provider, QOverload<int>::of(&QComboBox::activated), provider, [m, keep](int i) {
                keep();
                m->setProvider(MailProvider::known()[static_cast<std::size_t>(i)]);
            });
            auto* instruction = markupLabel(s.provider.passwordInstruction, text::footnote, PaletteToken::textSecondary);
            instruction->setWordWrap(true);
            form->addWidget(instruction);
            if (!s.provider.caveat.empty())
                form->addWidget(symbolLine("exclamationmark.triangle", s.provider.caveat, PaletteToken::caution,
                                           text::footnote, QFont::Normal, true));
            form->addWidget(plainLabel(
                "Orvel cannot sign in through Apple or Google on your behalf, and it does not read the accounts already "
                "set up in your mail program — Orvel does not ask for that access. An app password is the whole of "
                "what it needs, and it is scoped to mail and revocable on its own.\n\nConnect logs in once and logs "
                "straight back out. Nothing is saved unless the server accepts it — and then the password goes "
                "straight to the desktop keyring. Orvel never writes it to the Vault, the journal, or an export.",
                text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
            // During a check the button stays in its place, relabelled and disabled, so a second
            // login cannot be started from it. Nothing here enables it again: the change of the
            // outcome redraws the form with a new button.
            const bool checking = s.outcome.kind == EmailSettingsOutcome::Case::checking;
            auto* connect = button(checking ? "Checking…" : "Connect", "connectMail", [m, keep] {
                keep();
                m->connect();
            }, true);
            connect->setEnabled(!checking);
            form->addWidget(connect, 0, Qt::AlignLeft);
        }
        canAndCannot(column,
                     "**Can:** see who wrote to you, the subject, and when — from the senders you named. **Cannot:** "
                     "read a message body, download an attachment, mark anything as read, or send anything. Orvel opens "
                     "your mailbox with IMAP's read-only command and fetches headers with BODY.PEEK, which leaves "
                     "messages unread; there is no send path in the code to disable.\n\nMail is filed as restricted, so "
                     "subjects stay on this device regardless of which cloud providers are enabled. ADR 0019.");
    }, parent);
}

// ---- Slack ----

QWidget* slackSettingsPane(SlackSettingsModel& model, OfficeDirectory offices, QWidget* parent) {
    model.load();
    auto* m = &model;
    // Whether the token form is open under a live connection. This is a matter of the view, so it
    // is not in the model. It sits behind a shared pointer because the drawing function runs many
    // times and a local of its own would start from false at each run.
    auto replacing = std::make_shared<bool>(false);
    ModelPane<SlackSettingsModel>* pane = nullptr;
    // An empty slot that is filled with the pane's redraw once the pane has been built. The
    // drawing function needs a way to ask for a redraw, yet it is written before there is a pane,
    // and the constructor already runs it once. The button therefore captures the slot and looks
    // into it when clicked.
    auto redraw = std::make_shared<std::function<void()>>();
    pane = new ModelPane<SlackSettingsModel>(model, "slackSettingsPane", [m, offices, replacing, redraw](QVBoxLayout* column) {
        const auto& s = m->state();
        // Draws the token form into the column it is given: as the main content when there is no
        // usable connection, or below the connected card while a token is being replaced. It lives
        // for one drawing, so it may capture by reference; the handlers it connects run later and
        // take the model and the widgets by value.
        auto connectForm = [&](QVBoxLayout* into) {
            auto* form = box(into, 13);
            form->addWidget(sectionHeader("Connect Slack",
                                          "Read-only. Orvel never posts, replies, reacts, or marks anything read."));
            auto* steps = cardColumn(form, std::nullopt, 8, "slackSteps");
            steps->addWidget(eyebrow("What you do once"));
            // The number has a fixed width of 14 and is aligned right, so the texts of the steps
            // begin at one line however wide the digits are.
            auto step = [&](int n, const std::string& markup) {
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                auto* number = plainLabel(std::to_string(n), text::caption, PaletteToken::goldDim, QFont::DemiBold);
                number->setFixedWidth(14);
                number->setAlignment(Qt::AlignRight | Qt::AlignTop);
                row->addWidget(number, 0, Qt::AlignTop);
                auto* label = markupLabel(markup, text::callout, PaletteToken::text);
                label->setWordWrap(true);
                row->addWidget(label, 1);
                steps->addLayout(row);
            };
            step(1, "Go to https://api.slack.com/apps and create an app in your workspace.");
            step(2, "Under OAuth & Permissions, add these **User** Token Scopes:");
            // The separator goes in front of each scope but the first, so two scopes give one dot
            // between them and none at the ends. The list is the one the Slack source itself
            // requires, which keeps these instructions in step with it.
            std::string scopes;
            for (const auto& scope : SlackSettingsModel::requiredScopes())
                scopes += (scopes.empty() ? "" : "  ·  ") + scope;
            auto* scopeLine = plainLabel(scopes, text::caption, PaletteToken::gold, QFont::Normal, true);
            scopeLine->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(text::caption)));
            // 22 is the 14 of the number column plus the 8 of the row's spacing, so the scopes
            // stand under the text of step 2. A change to either of those has to be made here as
            // well.
            scopeLine->setContentsMargins(22, 0, 0, 0);
            steps->addWidget(scopeLine);
            step(3, std::string("Install the app to your workspace and copy the User OAuth Token (") +
                        SlackError::userTokenPrefix + "…).");
            step(4, "Paste it below.");
            steps->addWidget(plainLabel("User scopes rather than bot scopes, because the useful question is what is "
                                        "waiting on you. A bot only sees rooms it has been invited to and cannot see "
                                        "your direct messages at all.",
                                        text::caption, PaletteToken::textTertiary, QFont::Normal, true));
            auto* entryCard = cardColumn(form, std::nullopt, 8, "slackTokenCard");
            entryCard->addWidget(plainLabel("User token", text::callout, PaletteToken::text, QFont::Medium));
            auto* token = new QLineEdit(q(s.tokenEntry));
            token->setObjectName(QStringLiteral("slackToken"));
            token->setEchoMode(QLineEdit::Password);
            token->setMaximumWidth(420);
            token->setPlaceholderText(q(std::string(SlackError::userTokenPrefix) + "…"));
            entryCard->addWidget(token);
            entryCard->addWidget(plainLabel("Goes straight to the system keyring. It is never written to the Vault, "
                                            "never journaled, never sent to a model, and never shown back to you.",
                                            text::caption, PaletteToken::textTertiary, QFont::Normal, true));
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            // The token is passed to the model at the click and ahead of connect, which takes no
            // argument and has only the state's entry to go by.
            auto* connect = button("Connect and check", "connectSlack", [m, token] {
                m->setTokenEntry(token->text().toStdString());
                m->connect();
            }, true);
            // Judged by the model's entry, the text the field was just filled with; from then on
            // textEdited keeps the button in step with the typing. A token of blanks leaves it
            // disabled.
            connect->setEnabled(!trimmedBlanks(s.tokenEntry).empty());
            QObject::connect(token, &QLineEdit::textEdited, connect, [connect](const QString& t) {
                connect->setEnabled(!trimmedBlanks(t.toStdString()).empty());
            });
            row->addWidget(connect);
            if (s.outcome.kind == SlackSettingsOutcome::Case::working) {
                auto* busy = new QProgressBar;
                busy->setObjectName(QStringLiteral("slackWorking"));
                // With equal ends the range makes QProgressBar show that it is busy instead of a
                // percentage, as there is no count of steps to report.
                busy->setRange(0, 0);
                busy->setMaximumWidth(60);
                busy->setMaximumHeight(8);
                busy->setTextVisible(false);
                row->addWidget(busy);
            }
            row->addStretch(1);
            entryCard->addLayout(row);
        };

        switch (s.connection.kind()) {
            case SlackConnection::Case::connected: {
                // Dereferenced without a check, which rests on a connected state carrying its
                // identity. It is a copy, so it does not depend on the state staying as it is.
                const auto identity = *s.connection.identity();
                auto* c = cardColumn(column, PaletteToken::vital, 8, "slackConnectedCard");
                auto* top = new QHBoxLayout;
                top->addWidget(symbolLine("checkmark.seal", identity.teamName, PaletteToken::vital, text::body,
                                          QFont::DemiBold));
                top->addStretch(1);
                top->addWidget(chip({"Read only", PaletteToken::vital, false}));
                c->addLayout(top);
                c->addWidget(plainLabel("Connected as " + identity.userName + ".", text::callout,
                                        PaletteToken::textSecondary));
                auto* buttons = new QHBoxLayout;
                buttons->setSpacing(13);
                buttons->addWidget(button("Refresh conversations", "refreshSlack", [m] { m->refresh(); }));
                // Opens the form, or closes it when it is open. The model does not change, so its
                // subscription brings no redraw, and the pane has to be asked for one here. The
                // flag is flipped first because the redraw reads it.
                buttons->addWidget(button("Replace token…", "replaceSlackToken", [replacing, redraw] {
                    *replacing = !*replacing;
                    // Tested because calling an empty std::function throws. By the time anyone can
                    // click, the slot has been filled.
                    if (*redraw) (*redraw)();
                }));
                buttons->addWidget(button("Disconnect", "disconnectSlack", [m] { m->disconnect(); }));
                buttons->addStretch(1);
                c->addLayout(buttons);
                if (*replacing) connectForm(column);
                auto* section = box(column, 13);
                // Watched conversations against all that are listed: 3 and 12 give "Orvel is
                // watching 3 of 12", and 0 and 12 give "Orvel is watching none of your 12". The
                // total is taken from the list as last loaded.
                const auto w = s.watched().size(), n = s.conversations.size();
                section->addWidget(sectionHeader(
                    "Conversations",
                    w > 0 ? "Orvel is watching " + std::to_string(w) + " of " + std::to_string(n) +
                                ". It reads nothing anywhere else."
                          : "Orvel is watching none of your " + std::to_string(n) + ". It reads nothing until you choose."));
                if (s.conversations.empty())
                    section->addWidget(plainLabel("Orvel can see no conversations. Try Refresh.", text::callout,
                                                  PaletteToken::textSecondary));
                for (const auto& conversation : s.conversations) {
                    auto* rowCard = cardColumn(section, std::nullopt, 8, "slackConversation");
                    auto* line = new QHBoxLayout;
                    line->setSpacing(8);
                    line->addWidget(plainLabel(symbolGlyph(conversation.isDirectMessage ? "person" : "number").toStdString(),
                                               text::caption, PaletteToken::textTertiary));
                    line->addWidget(plainLabel(conversation.conversationName, text::body, PaletteToken::text,
                                               QFont::DemiBold));
                    line->addStretch(1);
                    if (conversation.isWatched) line->addWidget(chip(residencyChip(conversation.sensitivity)));
                    auto* toggle = new QCheckBox;
                    toggle->setObjectName(QStringLiteral("watchSwitch"));
                    toggle->setChecked(conversation.isWatched);
                    // clicked comes from the user and not from setChecked, so the line inside does
                    // not call the handler again. Qt has already flipped the box when this runs.
                    // Putting it back means that a refused change needs no undoing, and a change
                    // that lands is shown by the redraw. The conversation is copied because the
                    // model is handed the whole record after this drawing is over.
                    QObject::connect(toggle, &QCheckBox::clicked, toggle, [m, toggle, conversation](bool on) {
                        toggle->setChecked(conversation.isWatched);  // until the change has landed
                        m->setWatched(conversation, on);
                    });
                    line->addWidget(toggle);
                    rowCard->addLayout(line);
                    // Office and sensitivity can be set here only while the conversation is
                    // watched. The row of an unwatched one is just its name and its box, without a
                    // chip that would suggest its messages go anywhere.
                    if (conversation.isWatched) {
                        rowCard->addLayout(classificationPickers(
                            offices, conversation.office, conversation.sensitivity,
                            [m, conversation](const Office& o, Sensitivity v) { m->classify(conversation, o, v); }));
                        rowCard->addWidget(plainLabel(consequence(conversation.sensitivity), text::caption,
                                                      PaletteToken::textTertiary, QFont::Normal, true));
                    }
                    // conversationID is an optional, so a failure that concerns no conversation
                    // equals none of the ids and goes to the card at the end of the pane.
                    if (s.outcome.kind == SlackSettingsOutcome::Case::failed &&
                        s.outcome.conversationID == conversation.conversationID)
                        rowCard->addWidget(refusalLine(s.outcome.text, "watchFailure"));
                }
                section->addWidget(plainLabel(
                    "Orvel makes one request per watched conversation each time it refreshes, and Slack limits how "
                    "often that can happen. Watching the handful that matter works better than watching everything — "
                    "and it is the difference between Orvel reading your workspace and Orvel reading the part of it you "
                    "pointed at.",
                    text::caption, PaletteToken::textTertiary, QFont::Normal, true));
                break;
            }
            case SlackConnection::Case::rejected: {
                auto* c = cardColumn(column, PaletteToken::caution, 8, "slackRejectedCard");
                c->addWidget(symbolLine("exclamationmark.triangle.fill", "Slack is not usable right now",
                                        PaletteToken::caution, text::callout, QFont::Medium));
                c->addWidget(plainLabel(s.connection.reason(), text::footnote, PaletteToken::textSecondary,
                                        QFont::Normal, true));
                auto* buttons = new QHBoxLayout;
                buttons->setSpacing(13);
                buttons->addWidget(button("Check again", "verifySlack", [m] { m->verify(); }));
                // hasToken is what the state last recorded about the keyring. With no token held
                // there is nothing to remove, and the form below is the way on.
                if (s.hasToken) buttons->addWidget(button("Remove token", "removeSlackToken", [m] { m->disconnect(); }));
                buttons->addStretch(1);
                c->addLayout(buttons);
                // Drawn here whatever `replacing` says; that flag is read only under a live
                // connection.
                connectForm(column);
                break;
            }
            case SlackConnection::Case::notConfigured: connectForm(column); break;
        }
        // Rows exist only while connected, and only for conversations still in the list. A failure
        // with an id therefore falls to the card below when the connection has gone or its
        // conversation is no longer listed. The test has to match the one in the rows, or a
        // failure would be said twice or not at all.
        const bool saidInItsRow =
            s.outcome.conversationID && s.connection.kind() == SlackConnection::Case::connected &&
            std::any_of(s.conversations.begin(), s.conversations.end(),
                        [&](const SlackConversationWatch& c) { return c.conversationID == *s.outcome.conversationID; });
        if (s.outcome.kind == SlackSettingsOutcome::Case::failed && !saidInItsRow) {
            auto* c = cardColumn(column, PaletteToken::alarm, 8, "slackFailure");
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(symbolLine("exclamationmark.octagon.fill", s.outcome.text, PaletteToken::alarm,
                                      text::footnote, QFont::Normal, true),
                           1);
            auto* dismiss = linkButton("Dismiss", text::footnote);
            QObject::connect(dismiss, &QPushButton::clicked, dismiss, [m] { m->dismissOutcome(); });
            row->addWidget(dismiss, 0, Qt::AlignTop);
            c->addLayout(row);
        }
    }, parent);
    *redraw = [pane] { pane->redraw(); };
    // The slot holds the pane by plain pointer, and the pane's drawing function holds the slot, so
    // neither keeps the other alive and the pane goes with its Qt parent. The one caller of the
    // slot is a button inside the pane, which does not outlive it.
    return pane;
}

// ---- contacts and photos ----

QWidget* contactsSettingsPane(ContactsSettingsModel& model, std::function<void()> grant, QWidget* parent) {
    model.load();
    auto* m = &model;
    return new ModelPane<ContactsSettingsModel>(model, "contactsSettingsPane", [m, grant](QVBoxLayout* column) {
        const auto& s = m->state();
        // Two failures are kept apart. This one stands at the top whatever the availability;
        // `failure` is drawn further down, in the available case, next to the reading it belongs
        // to. Both can show at once.
        if (s.settingsFailure)
            column->addWidget(named(
                plainLabel(*s.settingsFailure, text::footnote, PaletteToken::alarm, QFont::Normal, true),
                "contactsFailure"));
        // The switch draws into this inner column, so its parts sit 13 apart, while the closing
        // text goes into the pane's own column and is set off by that column's 26.
        auto* part = box(column, 13);
        switch (s.availability.kind()) {
            case CapabilityAvailability::Case::needsPermission:
                part->addWidget(sectionHeader("Contacts access", "Read-only, and Orvel reads addresses rather than people."));
                part->addWidget(plainLabel(
                    "Orvel learns names from your calendar, Slack and your mailbox, which means it knows an address "
                    "before it knows a human — and it keeps having to ask whether two addresses are one person. Your "
                    "address book has already answered that: two addresses on one card is a decision you made. This is "
                    "how Orvel stops asking.",
                    text::callout, PaletteToken::textSecondary, QFont::Normal, true));
                part->addWidget(button("Grant contacts access", "grantContacts", grant, true), 0, Qt::AlignLeft);
                part->addWidget(plainLabel("Nobody is added to People by this. A card can only join two records that a "
                                           "source you already connected produced.",
                                           text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
                break;
            case CapabilityAvailability::Case::available: {
                part->addWidget(sectionHeader(
                    "Contacts", folderSourceSubtitle(s.skippedFiles,
                                                     "Connected. Addresses only, and only to tell two records apart.")));
                folderActions(part, m->folderOffer(), [m] { m->chooseAnotherFolder(); }, [m] { m->stopReading(); });
                // Without a reading there is no card at all. A row of zeros would pass for the
                // result of a reading that found nothing.
                if (s.reading) {
                    auto* c = card();
                    c->setObjectName(QStringLiteral("contactsCounts"));
                    auto* row = new QHBoxLayout(c);
                    row->setContentsMargins(13, 13, 13, 13);
                    row->setSpacing(13);
                    // The last argument is true at zero and stands where the photo pane passes a
                    // cell's `muted`, so a count of nothing is played down. The same holds for the
                    // cards with two addresses.
                    row->addWidget(stat(std::to_string(s.reading->cardsSeen), "Cards", PaletteToken::goldBright,
                                        s.reading->cardsSeen == 0));
                    row->addWidget(stat(std::to_string(s.reading->usableCards()), "With two addresses",
                                        PaletteToken::goldBright, s.reading->usableCards() == 0));
                    row->addStretch(1);
                    part->addWidget(c);
                    part->addWidget(plainLabel(
                        "That is the whole of it. Orvel holds no names, phone numbers, birthdays, addresses, "
                        "relationships, notes or photographs from a card — only the addresses on the cards that carry "
                        "more than one, because a card with a single address decides nothing.",
                        text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
                }
                skippedFilesCard(part, s.skippedFiles, "contacts file");
                if (s.failure)
                    part->addWidget(symbolLine("exclamationmark.triangle.fill", *s.failure, PaletteToken::caution,
                                               text::footnote, QFont::Normal, true));
                break;
            }
            case CapabilityAvailability::Case::denied:
                part->addWidget(sectionHeader("Contacts access refused", "No address-book folder is chosen."));
                part->addWidget(plainLabel("People carries on working. Orvel will go on asking you whether two records "
                                           "are the same person instead of reading the answer off a card.",
                                           text::callout, PaletteToken::textSecondary, QFont::Normal, true));
                part->addWidget(button("Choose contacts folders…", "grantContacts", grant), 0, Qt::AlignLeft);
                break;
            case CapabilityAvailability::Case::unsupported:
                part->addWidget(plainLabel(*s.availability.unsupportedReason(), text::callout,
                                           PaletteToken::textSecondary));
                break;
        }
        canAndCannot(column,
                     "**Can:** read the email addresses on a card, and use two of them together as a reason to file two "
                     "existing records as one person. **Cannot:** add anyone to People, change or delete a card, or read "
                     "a name, a number, a birthday, an address, a relationship, a note or a photograph. Those fields are "
                     "never requested, so touching one would fail rather than quietly work.\n\nA join made this way says "
                     "so on the person's card and one click takes it back. **A pair you have already separated stays "
                     "separated** — a card does not overrule you, and the audit trail records when one tried.");
    }, parent);
}

QWidget* photoSettingsPane(PhotoSettingsModel& model, std::function<void()> grant, QWidget* parent) {
    model.load();
    auto* m = &model;
    return new ModelPane<PhotoSettingsModel>(model, "photoSettingsPane", [m, grant](QVBoxLayout* column) {
        const auto& s = m->state();
        if (s.failure)
            column->addWidget(named(plainLabel(*s.failure, text::footnote, PaletteToken::alarm, QFont::Normal, true),
                                    "photosFailure"));
        // Holds what the switch draws, so the closing text below it keeps its place whichever case
        // applies. The failure line above stands outside and shows in each of them.
        auto* part = box(column, 13);
        switch (s.availability.kind()) {
            case CapabilityAvailability::Case::needsPermission:
                part->addWidget(sectionHeader("Photo access", "Read-only, and Orvel never opens an image."));
                part->addWidget(plainLabel("Photos are the best record most people have of where a day actually went, "
                                           "as opposed to where it was scheduled to go. Orvel reads when a photo was "
                                           "taken — nothing else.",
                                           text::callout, PaletteToken::textSecondary, QFont::Normal, true));
                part->addWidget(button("Grant photo access", "grantPhotos", grant, true), 0, Qt::AlignLeft);
                part->addWidget(plainLabel("Choosing some of your photo folders instead of all of them works fine. "
                                           "Orvel counts what it is given and says so.",
                                           text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
                break;
            case CapabilityAvailability::Case::denied:
                part->addWidget(sectionHeader("Photo access refused", "No photo folder is chosen."));
                part->addWidget(plainLabel("The brief will simply not mention photos. It will not pretend the day had "
                                           "none.",
                                           text::callout, PaletteToken::textSecondary, QFont::Normal, true));
                part->addWidget(button("Choose photo folders…", "grantPhotos", grant), 0, Qt::AlignLeft);
                break;
            case CapabilityAvailability::Case::unsupported:
                part->addWidget(plainLabel(*s.availability.unsupportedReason(), text::callout,
                                           PaletteToken::textSecondary));
                break;
            case CapabilityAvailability::Case::available:
                part->addWidget(sectionHeader(
                    "Photos", folderSourceSubtitle(s.skippedFiles, "Connected. Counted by hour, never opened.")));
                folderActions(part, m->folderOffer(), [m] { m->chooseAnotherFolder(); }, [m] { m->stopReading(); });
                // No counts for today means no card, which keeps a day not yet counted apart from
                // a day with no photos.
                if (s.today) {
                    auto* c = card();
                    c->setObjectName(QStringLiteral("photoCounts"));
                    auto* row = new QHBoxLayout(c);
                    row->setContentsMargins(13, 13, 13, 13);
                    row->setSpacing(13);
                    // The cells come ready from photoStatCells, with value, label and muting
                    // already decided; this loop only lays them out. Another count is added there,
                    // not here.
                    for (const auto& cell : photoStatCells(*s.today))
                        row->addWidget(stat(cell.value, cell.label, PaletteToken::goldBright, cell.muted));
                    row->addStretch(1);
                    part->addWidget(c);
                    part->addWidget(plainLabel("That is the whole of it. Orvel holds no filenames, no thumbnails, and "
                                               "no coordinates — \"with a place\" is a count, not a map.",
                                               text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
                }
                skippedFilesCard(part, s.skippedFiles, "photo folder");
                break;
        }
        canAndCannot(column,
                     "**Can:** count photos per day, and which hours they fall in. **Cannot:** open an image, read a "
                     "caption, see a face, or read a location. There is no code path to any of those — the capability "
                     "is absent rather than switched off.\n\nPhotos are filed under the home office and marked "
                     "restricted, so they stay on this device no matter which cloud providers are enabled.");
    }, parent);
}

// ---- the Vault pane's sections ----

QWidget* vaultSyncSection(SyncSettingsModel& model, QWidget* parent) {
    // There is no load call here: SyncSettingsModel reads the settings in its constructor, and the
    // host's reports reach the pane through the subscription.
    auto* m = &model;
    return new ModelPane<SyncSettingsModel>(model, "vaultSyncSection", [m](QVBoxLayout* column) {
        // Of the state only lastReason is drawn; the request, the activity and the failure have no
        // place in this card. With no reason stored, the model's fixed sentence stands in, so the
        // line has a text even before the first report.
        const auto& s = m->state();
        auto* c = cardColumn(column, std::nullopt, 8, "syncCard");
        // No switch: this build cannot sync, and says so.
        auto* reason = symbolLine("info.circle", s.lastReason.value_or(SyncSettingsModel::noSyncReason),
                                  PaletteToken::textSecondary, text::callout, QFont::Normal, true);
        reason->setObjectName(QStringLiteral("syncReason"));
        c->addWidget(reason);
        c->addWidget(plainLabel("To move the Vault, copy its folder while Orvel is closed.", text::footnote,
                                PaletteToken::textTertiary, QFont::Normal, true));
    }, parent);
}

QWidget* vaultExportSection(VaultExportModel& model, std::function<Instant()> now, QWidget* parent) {
    auto* m = &model;
    // `now` is a function and not an instant, because the section can stay open for a long time.
    // It is called at the click, and the instant it gives both names the file and dates the
    // journal entry. A change of the model redraws the section, which is how it moves from one
    // case to the next.
    return new ModelPane<VaultExportModel>(model, "vaultExportSection", [m, now](QVBoxLayout* column) {
        const auto& o = m->state().outcome;
        auto* c = cardColumn(column, std::nullopt, 8, "exportCard");
        // Only idle has the export button, so a second export cannot be started here while one is
        // being written or while its result still stands. "Done" and "Dismiss" both call dismiss,
        // which leads back to idle.
        switch (o.kind) {
            case VaultExportOutcome::Case::idle:
                c->addWidget(button("Export the Vault…", "exportVault", [m, now] { m->chooseAndExport(now()); }),
                             0, Qt::AlignLeft);
                break;
            case VaultExportOutcome::Case::writing: {
                c->addWidget(plainLabel("Writing the export…", text::callout, PaletteToken::textSecondary));
                auto* busy = new QProgressBar;
                busy->setObjectName(QStringLiteral("exportWriting"));
                busy->setRange(0, 0);
                busy->setTextVisible(false);
                busy->setMaximumHeight(8);
                c->addWidget(busy);
                break;
            }
            case VaultExportOutcome::Case::wrote: {
                c->addWidget(symbolLine("checkmark.circle.fill", o.summary, PaletteToken::vital, text::callout,
                                        QFont::Normal, true));
                auto* path = plainLabel(o.path, text::caption, PaletteToken::textSecondary, QFont::Normal, true);
                path->setObjectName(QStringLiteral("exportPath"));
                c->addWidget(path);
                auto* row = new QHBoxLayout;
                row->addWidget(button("Show in File Manager", "revealExport", [m] { m->reveal(); }));
                row->addWidget(button("Done", "dismissExport", [m] { m->dismiss(); }));
                // The stretch and the sentence take the same place in the row: either of them
                // keeps the two buttons at the left. The sentence gets the free width, so a long
                // folder name wraps beside the buttons.
                if (o.revealProblem.empty()) {
                    row->addStretch(1);
                } else {
                    // Selectable, so the folder can be copied into whatever
                    // the owner opens it with.
                    auto* problem = plainLabel(o.revealProblem, text::caption, PaletteToken::textSecondary,
                                               QFont::Normal, true);
                    problem->setObjectName(QStringLiteral("exportRevealProblem"));
                    problem->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                    row->addWidget(problem, 1);
                }
                c->addLayout(row);
                break;
            }
            case VaultExportOutcome::Case::failed: {
                auto* failed = symbolLine("exclamationmark.triangle.fill", o.summary, PaletteToken::alarm,
                                          text::callout, QFont::Normal, true);
                failed->setObjectName(QStringLiteral("exportFailure"));
                c->addWidget(failed);
                c->addWidget(button("Dismiss", "dismissExport", [m] { m->dismiss(); }), 0, Qt::AlignLeft);
                break;
            }
        }
        // Added after the switch, so the note that the copy is not encrypted can be read before an
        // export as well as during and after it.
        c->addWidget(markupLabel("Plain JSON of every record, in one file. Not encrypted — treat the copy exactly as "
                                 "carefully as the Vault. API keys, tokens and passwords are **not** included: they "
                                 "live in the desktop keyring and never touch the Vault or an export.",
                                 text::caption, PaletteToken::textTertiary));
    }, parent);
}

// ---- the setup card ----

namespace {

// Shows the state of a SetupCardModel and tells the model when the card comes and goes. draw takes
// each new state: it first tries redrawInPlace and rebuilds the whole only when that declines. The
// pointers to labels, layouts and rows are good only while drawn_ describes a card, and
// redrawInPlace checks this before it uses them.
class SetupCardWidget final : public QWidget {
public:
    SetupCardWidget(SetupCardModel& model, std::shared_ptr<SetupCardModel> owner, OrvelNavigator* navigator,
                    QWidget* parent)
        : QWidget(parent), owner_(std::move(owner)), model_(model), navigator_(navigator),
          column_(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("setupCard"));
        column_->setContentsMargins(0, 0, 0, 0);
        // The order counts: first the drawing, then the subscription, then appeared(). A change
        // that appeared() brings about thus finds a card that is drawn and listening.
        draw(model.state());
        subscription_ = model.subscribe([this](const SetupCardState& s) { draw(s); });
        model_.appeared();
    }
    // A destructor's body runs before the members are destroyed, so the model is still there for
    // this call even when owner_ holds the last reference to it.
    ~SetupCardWidget() override { model_.disappeared(); }

private:
    // A row is a widget of its own, so that a reading that changes one step
    // builds that row alone.
    QWidget* row(const SetupCardRow& r, bool full) {
        // Made without a parent; the layout that takes the row in gives it one. The name hides the
        // function `box` above for the rest of this method, which is why the inner layouts are
        // made by hand.
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* symbol = plainLabel(symbolGlyph(r.symbol).toStdString(), 13, r.symbolTone);
        symbol->setFixedWidth(16);
        symbol->setContentsMargins(0, 2, 0, 0);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(5);
        auto* title = new QHBoxLayout;
        title->setSpacing(8);
        // `full` sets the weight of the title: required rows pass true and stand out in medium,
        // optional ones pass false. The rest of the row is built the same for both.
        title->addWidget(plainLabel(r.title, text::callout, r.titleTone, full ? QFont::Medium : QFont::Normal));
        if (r.waiting) title->addWidget(chip({"Waiting", PaletteToken::cool, false}));
        if (r.couldNotTell) title->addWidget(chip({"Could not tell", PaletteToken::caution, false}));
        title->addStretch(1);
        texts->addLayout(title);
        if (r.switchesOn)
            texts->addWidget(plainLabel(*r.switchesOn, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        texts->addWidget(plainLabel(r.read, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        if (r.dormant) texts->addWidget(plainLabel(*r.dormant, text::caption, PaletteToken::cool, QFont::Normal, true));
        auto* link = linkButton(r.placeLabel, text::footnote);
        link->setObjectName(QString::fromLatin1("setupLink:") + QString::fromLatin1(rawValue(r.step).data()));
        // The step and the navigator are copied into the handler. `r` refers into the state given
        // to draw and does not last until a click.
        QObject::connect(link, &QPushButton::clicked, link, [nav = navigator_, step = r.step] { SetupCard::open(step, nav); });
        texts->addWidget(link, 0, Qt::AlignLeft);
        line->addLayout(texts, 1);
        return box;
    }

    // Only the changed rows and texts when the card keeps its shape: the same
    // steps, in the same order, with or without the optional ones.
    bool redrawInPlace(const SetupCardState& s) {
        // Declines unless a card is on show and a card is wanted, with as many rows in both lists
        // as before. Only the numbers of rows are compared, not the steps they stand for: a
        // different step in the same place counts as a changed row and is replaced like any other.
        if (!drawn_ || drawn_->show != SetupCardState::Show::card || s.show != SetupCardState::Show::card ||
            drawn_->required.size() != s.required.size() || drawn_->optional.size() != s.optional.size())
            return false;
        // Serves both lists. `before` and `now` have the same length, as tested above, and
        // `widgets` was filled in the same order, so one index fits all three. If the third of
        // four rows differs, one row is built and the other three widgets stay as they are.
        auto rowsIn = [this](const std::vector<SetupCardRow>& before, const std::vector<SetupCardRow>& now,
                             std::vector<QWidget*>& widgets, QVBoxLayout* into, bool full) {
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (before[i] == now[i]) continue;
                auto* fresh = row(now[i], full);
                // replaceWidget returns the layout item of the old widget, which the layout no
                // longer owns, so it is deleted here. That does not delete the widget, which
                // remains a child of the card until the lines below deal with it.
                delete into->replaceWidget(widgets[i], fresh);
                // Out of the layout but not yet deleted, the old row would go on being painted
                // where it was, so it is hidden at once. Deletion waits for the event loop,
                // because the change may come from a click on this row's own link, whose handler
                // would still be running.
                widgets[i]->hide();
                widgets[i]->deleteLater();
                widgets[i] = fresh;
                // Qt does not show a child at once when it joins a parent that is already visible.
                // Before the card itself is shown nothing is needed, as the row then appears
                // together with it.
                if (isVisible()) fresh->show();
            }
        };
        rowsIn(drawn_->required, s.required, requiredRows_, required_, true);
        // optional_ is null when the card was built without optional rows. Both lists are then
        // empty, so the loop does not run and the pointer is not touched.
        rowsIn(drawn_->optional, s.optional, optionalRows_, optional_, false);
        if (drawn_->coverage != s.coverage) coverage_->setText(QString::fromStdString(s.coverage));
        if (drawn_->footer != s.footer) footer_->setText(QString::fromStdString(s.footer));
        return true;
    }

    void draw(const SetupCardState& s) {
        // drawn_ must still be the old state during this call, since that is what the new one is
        // compared with. Assigned beforehand, it would make every row look unchanged and the card
        // would stand still.
        if (redrawInPlace(s)) {
            drawn_ = s;
            return;
        }
        drawn_ = s;
        // The old rows go with the column. Left in place, their pointers would come first in the
        // vectors, and index i would no longer lead to the widget of row i.
        requiredRows_.clear();
        optionalRows_.clear();
        clearLayout(column_);
        // This exit and the next leave coverage_, footer_ and the row layouts pointing at the
        // previous card. Nothing follows them: drawn_ now says that no card is on show, so the
        // next state takes the full path again.
        if (s.show == SetupCardState::Show::unreadable) {
            column_->addWidget(symbolLine("exclamationmark.triangle.fill",
                                          "Orvel could not read its own setup state on this screen.",
                                          PaletteToken::caution, text::footnote));
            return;
        }
        // Nothing to ask: the slot stays empty and takes no room.
        if (s.show == SetupCardState::Show::nothing) return;
        auto* c = card();
        auto* inner = new QVBoxLayout(c);
        inner->setContentsMargins(13, 13, 13, 13);
        inner->setSpacing(18);
        auto* header = new QVBoxLayout;
        header->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->addWidget(eyebrow("What Orvel is waiting to be told"));
        top->addStretch(1);
        coverage_ = named(plainLabel(s.coverage, text::caption2, PaletteToken::textTertiary), "setupCoverage");
        top->addWidget(coverage_);
        header->addLayout(top);
        header->addWidget(plainLabel("Several things Orvel already does are waiting on an answer.", text::title3,
                                     PaletteToken::text, QFont::Medium, true));
        header->addWidget(plainLabel(
            "Nothing here blocks anything and none of it has to be done now — Orvel works exactly as it does today if "
            "you close this and never come back. Each line says what it switches on, and this card goes away when the "
            "four are answered.",
            text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        inner->addLayout(header);
        required_ = new QVBoxLayout;
        required_->setSpacing(13);
        for (const auto& r : s.required) {
            // Kept in the order of s.required, which is what redrawInPlace relies on to find the
            // widget for a row.
            requiredRows_.push_back(row(r, true));
            required_->addWidget(requiredRows_.back());
        }
        inner->addLayout(required_);
        // Set to null first, so that a card without optional rows does not keep the layout of an
        // earlier one.
        optional_ = nullptr;
        if (!s.optional.empty()) {
            optional_ = new QVBoxLayout;
            optional_->setSpacing(8);
            // The heading takes the first place, so row i sits at position i + 1 of this layout.
            // redrawInPlace replaces by widget and not by position, so the shift does no harm.
            optional_->addWidget(eyebrow("If you want them"));
            for (const auto& r : s.optional) {
                optionalRows_.push_back(row(r, false));
                optional_->addWidget(optionalRows_.back());
            }
            inner->addLayout(optional_);
        }
        footer_ = named(plainLabel(s.footer, text::caption2, PaletteToken::textTertiary, QFont::Normal, true),
                        "setupFooter");
        inner->addWidget(footer_);
        column_->addWidget(c);
    }

    // Keeps the model alive while the card is: Today may let go of the card
    // after the app's areas are gone, and the card still says goodbye.
    std::shared_ptr<SetupCardModel> owner_;
    // Refers to the same object as owner_ when there is one. The code goes through this reference,
    // so it works alike with and without an owner.
    SetupCardModel& model_;
    OrvelNavigator* navigator_;
    QVBoxLayout* column_;
    // What the card shows now, and its parts that a reading can change.
    std::optional<SetupCardState> drawn_;
    QLabel* coverage_ = nullptr;
    QLabel* footer_ = nullptr;
    QVBoxLayout* required_ = nullptr;
    QVBoxLayout* optional_ = nullptr;
    std::vector<QWidget*> requiredRows_;
    std::vector<QWidget*> optionalRows_;
    // Declared last, so it is destroyed first, ahead of drawn_ and the row vectors that its
    // callback works on.
    Subscription subscription_;
};

}  // namespace

// With no owner passed, the card does not keep the model alive. The caller has to do so until the
// widget is destroyed, since its destructor still calls the model.
QWidget* setupCardView(SetupCardModel& model, OrvelNavigator* navigator, QWidget* parent) {
    return new SetupCardWidget(model, nullptr, navigator, parent);
}

QWidget* setupCardView(std::shared_ptr<SetupCardModel> model, OrvelNavigator* navigator, QWidget* parent) {
    // The reference is taken before the move, for `model` is empty afterwards. Moving the pointer
    // leaves the object where it is, so the reference stays good, and the card's owner_ then keeps
    // the object alive. The pointer must not be null.
    SetupCardModel& shown = *model;
    return new SetupCardWidget(shown, std::move(model), navigator, parent);
}

}  // namespace orvel::views
