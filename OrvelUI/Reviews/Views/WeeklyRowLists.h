#pragma once

#include <QString>
#include <string>

#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"
#include "OrvelUI/Shell/Views/RowListModel.h"

namespace orvel::views {

class FittedListView;

using StalledListModel = RowListModel<WeeklyScreenState::Stalled>;
using UnkeptListModel = RowListModel<WeeklyScreenState::Unkept>;
using DueListModel = RowListModel<std::string>;

// The lists of the reviews that grow with the Vault (the week's, and what
// falls due tomorrow), drawn by a delegate rather than a widget per row.
// The rows hold no buttons; each row's text is what a screen reader reads
// for it.

// "stalledList": each project's name beside its office's chip, the sentence
// under them, a hairline between projects.
FittedListView* stalledList(StalledListModel* model);
// "unkeptList": a red ring, the deadline's title and its weekday.
FittedListView* unkeptList(UnkeptListModel* model);
// "dueList": an amber ring and the title of each next action due tomorrow.
FittedListView* dueList(DueListModel* model);

QString stalledRowText(const WeeklyScreenState::Stalled& row);
QString unkeptRowText(const WeeklyScreenState::Unkept& row);
QString dueRowText(const std::string& title);

}  // namespace orvel::views
