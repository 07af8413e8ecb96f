// TfrmMain: deleting hand-entered points. The page lists the member's hand-entered trainings of
// the current programme; deleting one takes its points off the programme's counters (never
// below 0), saves the programme and removes the row, after a yes/no question.
//
// The member's ledger deletes the row and saves the programme in one transaction: when either
// fails (a lost connection included), nothing is committed, the counters in memory are put back
// and the member is told. A row that is no longer there (deleted at another station meanwhile)
// changes no counter.
#include "HarbexHome.h"

#include "DataSetTableModel.h"
#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace oxlet {

namespace {

constexpr int kTextQuestion = 694;
constexpr int kTextYes = 1081;
constexpr int kTextNo = 1082;
constexpr int kTextNotDeleted = 1721;
constexpr int kQuestionTimeoutMs = 10000;
constexpr int kMessageMs = 5000;

const QStringList kGridFields = {QStringLiteral("TraindateTime"), QStringLiteral("Week"), QStringLiteral("ActName"),
                                 QStringLiteral("UnitsStr")};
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

void TfrmMain::ConnectDeletionHandlers()
{
    auto* model = new TDataSetTableModel(dm_.qDelOxlet, kGridFields, DBGridTrain);
    DBGridTrain->setModel(model);
    DBGridTrain->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int i = 0; i < static_cast<int>(std::size(kGridWidths)); ++i)
        DBGridTrain->setColumnWidth(i, kGridWidths[i]);
    // The member's choice moves the query; the query's row is shown as chosen after each reload.
    connect(DBGridTrain->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [model](const QModelIndex& current) {
                if (current.isValid())
                    model->MoveDataSetTo(current.row());
            });
    connect(model, &QAbstractItemModel::modelReset, this, &TfrmMain::SelectDeletionRow);

    connect(btDelPoints1, &QPushButton::clicked, this, &TfrmMain::btDelPoints1Click);

    lbDelMessage_ = tsDelTraining->findChild<QLabel*>(QStringLiteral("lbDelMessage"));
    DelMessageTimer_.setSingleShot(true);
    connect(&DelMessageTimer_, &QTimer::timeout, this, [this] {
        if (lbDelMessage_)
            lbDelMessage_->hide();
    });
}

void TfrmMain::SelectDeletionRow()
{
    TDbQuery& q = dm_.qDelOxlet;
    QAbstractItemModel* model = DBGridTrain->model();
    if (!model)
        return;
    for (int i = 0; i < static_cast<int>(std::size(kGridWidths)) && i < model->columnCount(); ++i)
        DBGridTrain->setColumnWidth(i, kGridWidths[i]);
    if (!q.Active() || q.RecNo() < 1 || q.RecNo() > model->rowCount())
        return;
    DBGridTrain->selectRow(q.RecNo() - 1);
    DBGridTrain->setCurrentIndex(model->index(q.RecNo() - 1, 0));
}

void TfrmMain::btDelPointsClick()
{
    // 1. Column titles; the points column is named after the programme's unit.
    QStringList titles = DelGridTitles_;
    if (Member().Train_ && Member().Train_->IsInRedeVevTraining())
        titles << Translate(1385);
    else if (Member().Train_ && Member().Train_->ISVantrelTraining())
        titles << Translate(689);
    else
        titles << QStringLiteral("REZ");
    QAbstractItemModel* model = DBGridTrain->model();
    for (int i = 0; i < titles.size() && i < model->columnCount(); ++i)
        model->setHeaderData(i, Qt::Horizontal, titles.at(i));

    // 2. The member's hand-entered trainings of this programme.
    if (lbDelMessage_)
        lbDelMessage_->hide();
    TDbQuery& q = dm_.qDelOxlet;
    try {
        q.Close();
        q.SetSQL({QStringLiteral("Select * FROM OxletTrainings"),
                  QStringLiteral("Where ClientID= :ClientID AND TrainID= :TrainID AND EnterType = :teMANUAL")});
        q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(Member().MFPID_);
        q.ParamByName(QStringLiteral("TrainID")).SetAsInteger(Member().Train_ ? Member().Train_->ID_ : 0);
        q.ParamByName(QStringLiteral("teMANUAL")).SetAsInteger(TrainingLedger::kEnterTypeManual);
        q.Prepare();
        q.Open();
    } catch (const std::exception& e) {
        LogError(lcUi,
                 QStringLiteral("hand-entered trainings of member %1 not read: %2").arg(Member().MFPID_).arg(What(e)));
    }
    ReloadDeletionGrid();

    // 3.
    RestartTimer(60);
    ShowPage(tsDelTraining);
    PCChange();
}

int TfrmMain::AskYesNo(const QString& question)
{
    // The restart timer leaves the visit alone while the member is asked.
    BusyScope busy(*this);
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("smoothdialog1"));
    box.setWindowTitle(windowTitle());
    box.setIcon(QMessageBox::Question);
    box.setText(Blanks(3) + question);
    QPushButton* yes = box.addButton(Blanks(2) + Translate(kTextYes) + Blanks(2), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Blanks(2) + Translate(kTextNo) + Blanks(2), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("btYes"));
    no->setObjectName(QStringLiteral("btNo"));
    box.setDefaultButton(no);
    box.setEscapeButton(no);

    // No answer in time counts as no.
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setInterval(std::max(1, static_cast<int>(kQuestionTimeoutMs * timing_.secondsScale)));
    connect(&timeout, &QTimer::timeout, &box, [&box] { box.done(0); });
    timeout.start();
    box.exec();
    return box.clickedButton() == yes ? mrYes : mrNo;
}

void TfrmMain::btDelPoints1Click()
{
    // 1.
    RestartTimer(58);
    // 2.
    if (AskYesNo(Translate(kTextQuestion)) != mrYes)
        return;
    // 3.
    TDbQuery& q = dm_.qDelOxlet;
    if (!Member().Train_ || !q.Active() || q.IsEmpty())
        return;
    // The row the member chose in the grid.
    if (auto* model = qobject_cast<TDataSetTableModel*>(DBGridTrain->model());
        model && DBGridTrain->currentIndex().isValid())
        model->MoveDataSetTo(DBGridTrain->currentIndex().row());

    const int32_t rowId = q.FieldByName(QStringLiteral("idOxletTrainings")).AsInteger();
    const int32_t week = q.FieldByName(QStringLiteral("Week")).AsInteger();

    BusyScope busy(*this);
    bool deleted = false;
    try {
        // The row and the points it credited go in one transaction of the ledger.
        Member().Ledger().DeleteHandEntry(rowId);
        deleted = true;
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("hand entry %1 of member %2 not deleted, nothing committed: %3")
                           .arg(rowId)
                           .arg(Member().MFPID_)
                           .arg(What(e)));
        ShowDeletionMessage(Translate(kTextNotDeleted));
    }
    if (deleted)
        LogInfo(lcUi,
                QStringLiteral("member %1 deleted hand entry %2 of week %3").arg(Member().MFPID_).arg(rowId).arg(week));

    // The grid shows what is stored now.
    try {
        q.Refresh();
    } catch (const std::exception& e) {
        LogError(
            lcUi,
            QStringLiteral("hand-entered trainings of member %1 not read again: %2").arg(Member().MFPID_).arg(What(e)));
    }
    ReloadDeletionGrid();
}

void TfrmMain::ReloadDeletionGrid()
{
    // The grid shows the query's rows at once, not only once the event loop runs.
    if (auto* model = qobject_cast<TDataSetTableModel*>(DBGridTrain->model()))
        model->Reload();
}

void TfrmMain::ShowDeletionMessage(const QString& text)
{
    if (!lbDelMessage_)
        return;
    lbDelMessage_->setText(text);
    lbDelMessage_->show();
    lbDelMessage_->raise();
    DelMessageTimer_.start(std::max(1, static_cast<int>(kMessageMs * timing_.secondsScale)));
}

} // namespace oxlet
