// TfrmMain: the training status screen, the member's home screen during a visit: start date,
// current week, the week's target and what was achieved, and the weekly summary grid with its
// week columns coloured by progress and a marker over the current week.
#include "HarbexHome.h"

#include "DataSetTableModel.h"
#include "data/DataModule.h"
#include "data/Formatting.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/WeeklySummaryFields.h"

#include <QHeaderView>
#include <QLabel>
#include <QDate>
#include <QLocale>
#include <QTableView>

namespace oxlet {

namespace {

constexpr int kTrainSumColumns = 15;
constexpr int kNameWidth = 170;
constexpr int kWeekWidth = 48;
constexpr int kSubTotalWidth = 65;
constexpr int kTotalsWidth = 63;
constexpr int kTrainSumRowHeight = 36;

// Text ids of the weekday names by ISO day (Monday 1 .. Sunday 7).
constexpr int kWeekdayTexts[8] = {0, 443, 444, 445, 446, 447, 448, 442};

QStringList TrainSumFields()
{
    QStringList fields{QStringLiteral("Name")};
    for (int week = 1; week <= 12; ++week)
        fields << (week <= 10 ? QStringLiteral("W%1").arg(week) : QStringLiteral("w%1").arg(week));
    fields << QStringLiteral("SubTotal") << QStringLiteral("Totals");
    return fields;
}

} // namespace

void TfrmMain::AttachProgrammeFields()
{
    // The handlers read this visit's programme; the window outlives its datasets' use.
    TdmData& dm = dm_;
    dm.tTrainSum1.SetOnCalcFields([this](TDbDataSet& row) {
        tTrainSum1CalcFields(row, visit_ ? Member().Train_.get() : nullptr,
                             [this](int column, const TColor& colour) { SetTrainSumColumnColour(column, colour); });
    });
    dm.tPersAct1.SetOnCalcFields([this](TDbDataSet& row) {
        if (visit_)
            tPersAct1CalcFields(row, Member().Train_.get());
    });
    dm.qDelOxlet.SetOnCalcFields([this, &dm](TDbDataSet& row) {
        qDelOxletCalcFields(row, visit_ ? Member().Train_.get() : nullptr, dm.tPersAct1);
    });
}

void TfrmMain::DetachProgrammeFields()
{
    // The data module outlives the window: its handlers then work without a programme.
    TdmData& dm = dm_;
    dm.tTrainSum1.SetOnCalcFields([](TDbDataSet&) {});
    dm.tPersAct1.SetOnCalcFields([](TDbDataSet&) {});
    dm.qDelOxlet.SetOnCalcFields([&dm](TDbDataSet& row) { qDelOxletCalcFields(row, nullptr, dm.tPersAct1); });
}

void TfrmMain::ConnectStatusHandlers()
{
    TrainSumModel_ = new TDataSetTableModel(dm_.tTrainSum1, TrainSumFields(), this);
    TrainSumModel_->SetRoleProvider([this](int /*row*/, int column, int role) -> QVariant {
        switch (role) {
        case Qt::BackgroundRole: {
            const QColor colour = TrainSumColumnColour(column);
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        case Qt::TextAlignmentRole:
            // Numbers line up on their right edge; the line names read from the left.
            return column == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                               : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    });
    dbgTrainsum1->setModel(TrainSumModel_);
    QHeaderView* header = dbgTrainsum1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(0, kNameWidth);
    for (int column = 1; column <= 12; ++column)
        header->resizeSection(column, kWeekWidth);
    header->resizeSection(kSubTotalColumn, kSubTotalWidth);
    header->resizeSection(kSubTotalColumn + 1, kTotalsWidth);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFixedHeight(28);
    dbgTrainsum1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgTrainsum1->verticalHeader()->setDefaultSectionSize(kTrainSumRowHeight);
    dbgTrainsum1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgTrainsum1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgTrainsum1->setTextElideMode(Qt::ElideNone);

    SetPageShownStep(tsTrainStatus, [this] { TrainStatusShown(); });
}

void TfrmMain::SetTrainSumColumnColour(int column, const TColor& colour)
{
    if (column < 0 || column >= kTrainSumColumns)
        return;
    TrainSumColours_[static_cast<std::size_t>(column)] =
        colour.WindowBackground ? dbgTrainsum1->palette().color(QPalette::Base) : QColor(colour.R, colour.G, colour.B);
    dbgTrainsum1->viewport()->update();
}

QColor TfrmMain::TrainSumColumnColour(int column) const
{
    if (column < 0 || column >= kTrainSumColumns)
        return {};
    return TrainSumColours_[static_cast<std::size_t>(column)];
}

int TfrmMain::IsoDayOfWeek(TDateTime date)
{
    return date.ToQDate().dayOfWeek();
}

QString TfrmMain::WeekdayName(int isoDay)
{
    if (isoDay < 1 || isoDay > 7)
        return {};
    return Translate(kWeekdayTexts[isoDay]);
}

void TfrmMain::TrainStatusShown()
{
    if (!Member().Train_)
        return;
    if (Member().Train_->ISVantrelTraining()) {
        lbFittUnits->setText(TranslateNative(689));
    } else if (Member().Train_->ISTMVTraining()) {
        lbFittUnits->setText(QStringLiteral("REZ"));
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    } else if (Member().Train_->IsInRedeVevTraining()) {
        lbFittUnits->setText(TranslateNative(1316));
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    }
}

void TfrmMain::btShowTrStatusClick()
{
    // 1. The weekly summary afresh, its grid following it while it is rebuilt.
    TrainSumColours_.fill(QColor());
    dm_.tTrainSum1.Close();
    if (Member().Train_) {
        try {
            dm_.tTrainSum1.Open();
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("weekly summary not opened: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
    TrainSumModel_->SetFollowing(true);
    RestartTimer(60);

    if (Member().Train_)
        ShowTrainStatusValues(Member().Train_->week());

    // 11.
    ShowPage(tsTrainStatus);
    PCChange();
    TrainSumModel_->SetFollowing(false);
    RestartTimer(60);
}

void TfrmMain::ShowTrainStatusValues(int32_t w)
{
    const TCardioTraindata& t = *Member().Train_;

    // 2. The marker over the current week; from week 13 on the values are those of week 12.
    if (w > 12) {
        imWeek->hide();
        w = 12;
    } else {
        const int left = (w - 1) * dbgTrainsum1->horizontalHeader()->defaultSectionSize() + lbweekpos->x();
        imWeek->move(left, imWeek->y());
        imWeek->show();
    }

    // 3. Weeks still to come in the window's background, the others by their progress.
    for (int i = 1; i <= 12; ++i)
        SetTrainSumColumnColour(i, i > w ? TColor::clWindowBackground() : t.getprogressColor(i));

    // 4.
    lbVStDate->setText(QLocale().toString(t.TrainBegdate_.ToQDate(), QLocale::ShortFormat) + QLatin1Char(' ')
                       + WeekdayName(IsoDayOfWeek(t.TrainBegdate_)));

    // 5. and 6. The week and its target: units (Vantrel) or scheduled minutes (custom
    // programmes; an RedeVev programme counts half of them).
    const int32_t collected = t.CollectedFitUnits_[w];
    const int32_t fitTarget = t.FITTUnits_[w];
    const int32_t minutes = t.SheduleMinutes(w);
    lbVWeek->setText(QString::number(w));
    if (t.ISVantrelTraining())
        lbvWeektargets->setText(QString::number(fitTarget));
    else if (t.ISTMVTraining())
        lbvWeektargets->setText(QString::number(minutes));
    else if (t.IsInRedeVevTraining())
        lbvWeektargets->setText(QString::number(minutes / 2));
    else
        lbvWeektargets->clear(); // no target of this kind: nothing of an earlier visit stays

    // 7.
    if (t.HasEnded(Member().Today())) {
        lbVWeek->setText(Translate(909));
        lbvWeektargets->clear();
    }

    // 8. What was achieved, and the percentage of the target.
    QString achieved = FormatTenths(collected);
    QString percentage = QStringLiteral("0");
    if (t.ISVantrelTraining()) {
        if (fitTarget > 0)
            percentage = FormatRounded(static_cast<long double>(collected) / fitTarget * 10.0L, 5, 1);
    } else if (t.ISTMVTraining()) {
        if (minutes != 0) {
            const int32_t sum = collected + t.PWPointsAchieved_[w];
            achieved = FormatTenths(sum);
            percentage = FormatRounded(static_cast<long double>(sum) / minutes * 10.0L, 5, 1);
        }
    } else if (t.IsInRedeVevTraining()) {
        if (minutes != 0) {
            const int32_t sum = collected + t.PWPointsAchieved_[w];
            achieved = FormatTenths(sum);
            if (minutes / 2 != 0)
                percentage = FormatRounded(static_cast<long double>(sum) / (minutes / 2) * 10.0L, 5, 1);
        }
    }

    // 9. The unit caption; custom programmes list the location's activities in use.
    if (t.ISVantrelTraining()) {
        lbFittUnits->setText(Translate(689));
    } else if (t.ISTMVTraining() || t.IsInRedeVevTraining()) {
        lbFittUnits->setText(t.ISTMVTraining() ? QStringLiteral("REZ") : Translate(1316));
        try {
            if (!dm_.tCustAct.Active())
                dm_.tCustAct.Open();
            // The location is a number of the programme, never text typed by someone.
            dm_.tPersAct1.SetFilter(QStringLiteral("InUse=1 ANd Location=%1").arg(t.Location_));
            dm_.tPersAct1.SetFiltered(true);
            dm_.tPersAct1.Close();
            dm_.tPersAct1.Open();
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }

    // 10.
    QString text = achieved + QStringLiteral(" (") + percentage + QStringLiteral("%)");
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    lbVAchieved->setText(text);
}

void TfrmMain::btMainmenueClick()
{
    btShowTrStatusClick();
    RestartTimer(60);
    PCChange();
}

} // namespace oxlet
