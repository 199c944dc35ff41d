#pragma once

#include <QDialog>
#include <QWidget>
#include <map>
#include <memory>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Companies/CompaniesPresenter.h"

class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;

namespace orvel::views {

// The add or edit sheet of one company. Closes after Cancel or a change
// that landed; a refused one stays open with the draft and says why
// ("sheetFailure").
class CompanySheet final : public QDialog {
public:
    CompanySheet(CompanyModel& model, CompanySheetSession session, QWidget* parent = nullptr);

    CompanySheetSession& session() { return session_; }
    void confirm();

private:
    void refresh();

    CompanyModel& model_;
    CompanySheetSession session_;
    QLabel* sensitivityText_ = nullptr;
    QLabel* weightText_ = nullptr;
    QLabel* idLine_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// The in-place name of the home or the family office.
class OfficeNameField;

// The Companies section: the owner's companies and the archived ones, the
// two weighable built-in offices, and Orvel's own offices.
class CompaniesView final : public QWidget {
public:
    CompaniesView(CompanyModel& model, CompanyModeModel& mode, std::shared_ptr<const Clock> clock,
                  QWidget* parent = nullptr);
    ~CompaniesView() override;

    const CompaniesScreenState& shown() const { return shown_; }
    CompanySheet* openAddSheet();
    CompanySheet* openEditSheet(const Office& office);

private:
    void render();
    QWidget* companyRow(const CompanyRowState& row);
    void act(const Office& office, CompanyRowAction action);

    CompanyModel& model_;
    CompanyModeModel& mode_;
    std::shared_ptr<const Clock> clock_;
    QVBoxLayout* column_;
    QVBoxLayout* dynamic_;  // everything above the weighable offices
    std::map<Office, OfficeNameField*> nameFields_;
    std::map<Office, QComboBox*> weightPickers_;
    std::map<Office, QLabel*> weightSentences_;
    std::map<Office, QLabel*> officeFailures_;  // a refused rename or weighing, in its card
    CompaniesScreenState shown_;
    Subscription companiesSubscription_;
    Subscription modeSubscription_;
};

}  // namespace orvel::views
