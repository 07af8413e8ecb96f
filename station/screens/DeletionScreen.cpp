/*
 * Keeps a grid, its model and the dataset qDelOxlet on the same row while the member chooses a
 * hand-entered training to delete. A click in the grid moves the dataset, and a model reset moves
 * the grid back to the dataset's row. Refresh opens the list for the current member and programme;
 * DeleteChosen asks, hands the record's identifier to the visit and reads the list again. Read
 * failures are caught and logged here, and a lost server connection replaces the grid with a
 * notice.
 */
#include "screens/DeletionScreen.h"
#include "Texts.h"

#include "DataSetTableModel.h"
#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "model/StoredTrainings.h"
#include "visit/Visit.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <exception>

namespace oxlet {

namespace {

constexpr int kQuestionTimeoutMs = 10000;
constexpr int kMessageMs = 5000;

const QStringList kGridFields = {QStringLiteral("TraindateTime"), QStringLiteral("Week"), QStringLiteral("ActName"),
                                 QStringLiteral("UnitsStr")};
// One width for each entry of kGridFields, in the same order; a new column needs both.
constexpr int kGridWidths[] = {270, 99, 314, 205};

QString Blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

QString What(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

DeletionScreen::DeletionScreen(Visit& visit, QStackedWidget* pc, double secondsScale, QObject* parent)
    : QObject(parent), visit_(visit), secondsScale_(secondsScale)
{
    pages::BuildDelTrainingPage(pc, c_);
    QTableView* grid = c_.DBGridTrain;
    model_ = new TDataSetTableModel(visit_.Data().qDelOxlet, kGridFields, grid);
    // The model has to be set before the connections below, because the view gets the selection
    // model they use from this call.
    grid->setModel(model_);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int i = 0; i < static_cast<int>(std::size(kGridWidths)); ++i)
        grid->setColumnWidth(i, kGridWidths[i]);
    // The member's choice moves the dataset; its row is shown as chosen after each reload.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // The current index can become invalid, for example when the model is reset; the dataset
        // then keeps its record.
        if (current.isValid())
            model_->MoveDataSetTo(current.row());
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &DeletionScreen::SelectDatasetRow);

    connect(c_.btDelPoints1, &QPushButton::clicked, this, &DeletionScreen::DeleteAsked);
    connect(c_.btMainmenueNew4, &QPushButton::clicked, this, &DeletionScreen::MainMenuAsked);
    messageTimer_.setSingleShot(true);
    connect(&messageTimer_, &QTimer::timeout, c_.lbDelMessage, &QWidget::hide);
}

void DeletionScreen::SetCaptions()
{
    c_.btDelPoints1->setText(Translate(text::kDeletePoints));
    titles_ = {Translate(text::kDate), Translate(text::kWeek), Translate(text::kActivity)};
    model_->SetTitles(titles_);
    c_.lbCheckinDelTr->setText(Translate(text::kChooseHandEntryToDelete));
    c_.btMainmenueNew4->setText(Translate(text::kMainMenu));
}

void DeletionScreen::SelectDatasetRow()
{
    const TDbQuery& q = visit_.Data().qDelOxlet;
    // Widths are set again after each reset, and only for columns the model has at that moment.
    for (int i = 0; i < static_cast<int>(std::size(kGridWidths)) && i < model_->columnCount(); ++i)
        c_.DBGridTrain->setColumnWidth(i, kGridWidths[i]);
    // RecNo counts from 1 and grid rows from 0, so record 3 is row 2. A closed or empty dataset,
    // or a record beyond the model's rows, selects nothing.
    if (!q.Active() || q.RecNo() < 1 || q.RecNo() > model_->rowCount())
        return;
    c_.DBGridTrain->selectRow(q.RecNo() - 1);
    c_.DBGridTrain->setCurrentIndex(model_->index(q.RecNo() - 1, 0));
}

void DeletionScreen::ReloadGrid()
{
    model_->Reload();
}

void DeletionScreen::Refresh()
{
    const MemberSession& member = visit_.Member();
    const TCardioTraindata* train = member.Train_.get();
    // The points column is named after the programme's unit.
    QStringList titles = titles_;
    // A fourth title follows the three kept in titles_; without a programme it falls to REZ as
    // well.
    if (train && train->IsInRedeVevTraining())
        titles << Translate(text::kMinutesColumn);
    else if (train && train->ISVantrelTraining())
        titles << Translate(text::kTrainingPoints);
    else
        titles << QStringLiteral("REZ");
    model_->SetTitles(titles);

    c_.lbDelMessage->hide();
    bool noServer = false;
    try {
        // Without a programme the list is opened with programme identifier 0.
        OpenHandEntries(visit_.Data().qDelOxlet, member.MFPID_, train ? train->ID_ : 0);
    } catch (const std::exception& e) {
        LogError(lcUi,
                 QStringLiteral("hand-entered trainings of member %1 not read: %2").arg(member.MFPID_).arg(What(e)));
        // Only a connection failure brings up the notice; other read errors are logged and leave
        // the grid visible.
        noServer = IsConnectionFailure(e);
    }
    ReloadGrid();
    // An empty list would read as "nothing entered by hand": without the server the page says so.
    c_.lbNoServer->setText(Translate(text::kNoServerConnection) + QStringLiteral("\n\n")
                           + Translate(text::kTrainingsNotShownNow));
    c_.lbNoServer->setVisible(noServer);
    c_.lbNoServer->raise();
    c_.DBGridTrain->setVisible(!noServer);
    // Deleting is blocked while the list cannot be read, and the next successful Refresh allows it
    // again.
    c_.btDelPoints1->setEnabled(!noServer);
}

bool DeletionScreen::AskYesNo(const QString& question)
{
    QWidget* window = c_.tsDelTraining->window();
    QMessageBox box(window);
    box.setObjectName(QStringLiteral("smoothdialog1"));
    box.setWindowTitle(window->windowTitle());
    box.setIcon(QMessageBox::Question);
    box.setText(Blanks(3) + question);
    QPushButton* yes = box.addButton(Blanks(2) + Translate(text::kYes) + Blanks(2), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Blanks(2) + Translate(text::kNo) + Blanks(2), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("btYes"));
    no->setObjectName(QStringLiteral("btNo"));
    // Both Enter on the untouched dialog and Escape answer no, so a deletion needs a deliberate
    // yes.
    box.setDefaultButton(no);
    box.setEscapeButton(no);

    // No answer in time counts as no.
    QTimer timeout;
    timeout.setSingleShot(true);
    // At least 1 ms, however small the scale: a scale of 0.01 gives 100 ms.
    timeout.setInterval(std::max(1, static_cast<int>(kQuestionTimeoutMs * secondsScale_)));
    // Closes the dialog without a button having been clicked, so the comparison with yes below is
    // false. The timer can fire because exec runs its own event loop.
    connect(&timeout, &QTimer::timeout, &box, [&box] { box.done(0); });
    timeout.start();
    box.exec();
    return box.clickedButton() == yes;
}

void DeletionScreen::DeleteChosen()
{
    if (!AskYesNo(Translate(text::kReallyDeletePoints)))
        return;
    TDbQuery& q = visit_.Data().qDelOxlet;
    // Checked after the question, not before it, because events are still handled while the dialog
    // is open and the member or the list may have changed meanwhile.
    if (!visit_.Member().Train_ || !q.Active() || q.IsEmpty())
        return;
    // The row the member chose in the grid.
    if (c_.DBGridTrain->currentIndex().isValid())
        model_->MoveDataSetTo(c_.DBGridTrain->currentIndex().row());

    // The identifier comes from the dataset's current record, which is why the dataset was moved
    // to the grid's row first.
    if (!visit_.DeleteHandEntry(q.FieldByName(QStringLiteral("idOxletTrainings")).AsInteger()))
        ShowMessage(Translate(text::kPointsNotDeleted));

    // The grid shows what is stored now.
    try {
        // Runs after a failed deletion too, so the grid does not depend on how the visit's call
        // ended.
        q.Refresh();
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("hand-entered trainings of member %1 not read again: %2")
                           .arg(visit_.Member().MFPID_)
                           .arg(What(e)));
    }
    ReloadGrid();
}

void DeletionScreen::ShowMessage(const QString& text)
{
    c_.lbDelMessage->setText(text);
    c_.lbDelMessage->show();
    c_.lbDelMessage->raise();
    // Starting a running timer restarts it, so a second message gets its full 5 seconds (times the
    // scale) rather than the rest of the first one's.
    messageTimer_.start(std::max(1, static_cast<int>(kMessageMs * secondsScale_)));
}

} // namespace oxlet
