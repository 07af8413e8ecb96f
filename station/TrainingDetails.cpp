// TfrmMain: the training details screen: every stored training of the member's current
// programme, newest first, one line per training and one per activity that earned points in it.
// The rows of one training share a background, alternating from training to training.
#include "HarbexHome.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/Formatting.h"
#include "data/StationLog.h"
#include "data/Translations.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <cmath>
#include <unordered_map>

namespace oxlet {

namespace {

const QString kLog = QStringLiteral("station");

constexpr int kColumns = 16;
const QColor kMoneyGreen(192, 220, 192);

// Columns of a grid line (0-based: column 1 of the screen is index 0).
enum Column {
    cWeek = 0, cDate, cTime, cTotalTime, cTotalPoints, cTimeIn, cTimeLo, cTimeHi, cHRAverage, cHRmax, cCalories,
    cActivity, cActivityPoints, cTimeEquivalent, cSource, cEnteredAt
};

// Paints every cell's background by its row's training, whether the cell holds text or not.
class TrainingRowsDelegate : public QStyledItemDelegate {
public:
    TrainingRowsDelegate(const TfrmMain& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Grid row 0 is the header; the model's rows start at grid row 1.
        const QColor colour = form_.sgCardioresultsGetCellColor(index.row() + 1, index.column());
        if (colour.isValid())
            painter->fillRect(option.rect, colour);
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const TfrmMain& form_;
};

// The texts of one grid line before it goes into the grid.
struct GridLine {
    int32_t training = 0;
    std::array<QString, kColumns> cells;
};

QString Number(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

} // namespace

void TfrmMain::ConnectDetailsHandlers()
{
    for (QPushButton* details : {btTrainDetNew, btTrainingDetails})
        connect(details, &QPushButton::clicked, this, &TfrmMain::btTrainingDetailsClick);
    sgCardioresults->setItemDelegate(new TrainingRowsDelegate(*this, sgCardioresults));
    sgCardioresults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgCardioresults->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ClearTrainingDetails();
}

QColor TfrmMain::sgCardioresultsGetCellColor(int row, int /*column*/) const
{
    if (row <= 0)
        return {};
    const int32_t ordinal = row < static_cast<int>(Trainings_.size()) ? Trainings_[static_cast<std::size_t>(row)] : 0;
    return ordinal % 2 != 0 ? sgCardioresults->palette().color(QPalette::Base) : kMoneyGreen;
}

void TfrmMain::ClearTrainingDetails()
{
    // The header and one empty row.
    sgCardioresults->clearContents();
    sgCardioresults->setRowCount(1);
    Trainings_.assign(2, 0);
}

void TfrmMain::btTrainingDetailsClick()
{
    // 1.
    try {
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    } catch (const std::exception& e) {
        LogWarning(kLog, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    // 2. to 4.
    if (Train_ && (Train_->ISVantrelTraining() || Train_->ISTMVTraining())) {
        try {
            FillTrainingDetails(Train_->ISTMVTraining());
        } catch (const std::exception& e) {
            LogError(kLog, QStringLiteral("training details not read: %1").arg(QString::fromLocal8Bit(e.what())));
            ClearTrainingDetails();
        }
    } else {
        // Nothing of another member's visit stays on the screen.
        ClearTrainingDetails();
    }

    // 5.
    ShowPage(tsShowTrainDet);
    lbTraindet->setText(Translate(896));
    RestartTimer(60);
    PCChange();
}

void TfrmMain::FillTrainingDetails(bool rez)
{
    const TCardioTraindata& t = *Train_;

    // The member's trainings of the current programme, in the order they were trained. The
    // visit's member number: a member checked in by number has no Oxlet in the engine.
    TDbQuery& q = dm_.qOxletTraining;
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM OxletTrainings"),
              QStringLiteral("Where ClientID= :ClientID AND TrainID= :TrainID")});
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(MFPID_);
    q.ParamByName(QStringLiteral("TrainID")).SetAsInteger(t.ID_);
    q.Prepare();
    q.Open();

    if (rez) {
        auto* header = sgCardioresults->horizontalHeaderItem(cTotalPoints);
        if (header)
            header->setText(TranslateNative(1277));
        if (auto* activity = sgCardioresults->horizontalHeaderItem(cActivityPoints))
            activity->setText(TranslateNative(1278));
    }

    // Names of the activities: the standard names, and for a REZ programme the location's
    // custom activities (their identifiers lie above the standard codes).
    std::unordered_map<int32_t, QString> names;
    auto activityName = [&](int32_t code) -> QString {
        if (auto it = names.find(code); it != names.end())
            return it->second;
        QString name = ActivityName(code);
        if (name.isEmpty() && rez && dm_.tCustAct.Active()) {
            TDbTable& custom = dm_.tCustAct;
            const int recNo = custom.RecNo();
            if (custom.Locate(QStringLiteral("Location;ID"), QVariantList{t.Location_, code})
                || custom.Locate(QStringLiteral("ID"), code))
                name = custom.FieldByName(QStringLiteral("ActNameStr")).AsString();
            if (recNo > 0)
                custom.SetRecNo(recNo);
        }
        names.emplace(code, name);
        return name;
    };
    auto timeEquivalent = [&](int32_t units, int32_t code) -> QString {
        if (!rez) {
            const long double value =
                TCardioTraindata::ActivityValues::Contains(code) ? t.FITTUnitValue_[code].Value() : 0.0L;
            if (value == 0)
                return {};
            return FormatSecondsHHMM(static_cast<int32_t>(std::trunc(units / value * 60)));
        }
        int32_t hrMin = 0;
        int32_t hrMax = 0;
        Real6 perMinute;
        t.GetCustomActivity(code, hrMin, hrMax, perMinute);
        // Units are tenths of a point, the custom value whole points per minute.
        const long double value = perMinute.Value();
        const int32_t seconds = value > 0 ? static_cast<int32_t>(std::trunc(units / value * 6)) : 0;
        return seconds < 1 ? QString() : FormatSecondsHHMM(seconds);
    };
    auto source = [&](int32_t enterType, const QVariant& oxlet) -> QString {
        switch (enterType) {
        case 0:
            return QStringLiteral("Oxlet ") + Number(oxlet);
        case 1:
            return rez ? QString() : Translate(163);
        case 2:
            return rez ? TranslateNative(163) : Translate(1391);
        case 3:
            return rez ? QString() : QStringLiteral("CMC");
        case 4:
            return QStringLiteral("VNX");
        default:
            return {};
        }
    };

    // Column positions, found once.
    auto col = [&](const char* name) { return q.FieldByName(QLatin1String(name)).Index(); };
    const int fWeek = col("Week"), fDate = col("Traindate"), fTime = col("TrainTime"), fLo = col("TimeLo"),
              fIn = col("TimeIn"), fHi = col("TimeHi"), fHRAvg = col("HRAverage"), fHRMax = col("HRmax"),
              fCal = col("Calories"), fType = col("EnterType"), fOxlet = col("Oxlet"), fAt = col("EnteredAt");
    const int fUnits[3] = {col("Units1"), col("Units2"), col("Units3")};
    const int fCodes[3] = {col("Code1"), col("Code2"), col("Code3")};

    std::vector<GridLine> lines;
    lines.reserve(static_cast<std::size_t>(q.RecordCount()) * 2);
    int32_t n = 0;
    for (q.Last(); !q.Bof(); q.Prior()) {
        ++n;
        auto integer = [&](int field) { return q.Fields(field).AsInteger(); };
        const int32_t lo = integer(fLo), in = integer(fIn), hi = integer(fHi);
        int32_t units[3];
        int32_t codes[3];
        for (int k = 0; k < 3; ++k) {
            units[k] = integer(fUnits[k]);
            codes[k] = integer(fCodes[k]);
        }
        GridLine line;
        line.training = n;
        auto& c = line.cells;
        c[cWeek] = q.Fields(fWeek).AsString();
        c[cDate] = q.Fields(fDate).AsString();
        c[cTime] = q.Fields(fTime).AsString();
        c[cTotalTime] = FormatSecondsHHMM(lo + in + hi);
        c[cTotalPoints] = FormatTenths(units[0] + units[1] + units[2]);
        c[cTimeIn] = FormatSecondsHHMM(in);
        c[cTimeLo] = FormatSecondsHHMM(lo);
        c[cTimeHi] = FormatSecondsHHMM(hi);
        c[cHRAverage] = q.Fields(fHRAvg).AsString();
        c[cHRmax] = q.Fields(fHRMax).AsString();
        c[cCalories] = QString::number(integer(fCal) / 10);
        c[cSource] = source(integer(fType), q.Fields(fOxlet).Value());
        c[cEnteredAt] = q.Fields(fAt).AsString();
        lines.push_back(std::move(line));

        for (int k = 0; k < 3; ++k) {
            if (units[k] > 0 && codes[k] > 0) {
                GridLine activity;
                activity.training = n;
                activity.cells[cActivity] = activityName(codes[k]);
                activity.cells[cActivityPoints] = FormatTenths(units[k]);
                activity.cells[cTimeEquivalent] = timeEquivalent(units[k], codes[k]);
                lines.push_back(std::move(activity));
            }
        }
    }

    // Into the grid in one go: the rows first, then the texts without a repaint per cell.
    sgCardioresults->setUpdatesEnabled(false);
    sgCardioresults->clearContents();
    const int rows = std::max<int>(1, static_cast<int>(lines.size()));
    sgCardioresults->setRowCount(rows);
    Trainings_.assign(static_cast<std::size_t>(rows) + 1, 0);
    QAbstractItemModel* model = sgCardioresults->model();
    const bool blocked = model->blockSignals(true);
    for (std::size_t r = 0; r < lines.size(); ++r) {
        Trainings_[r + 1] = lines[r].training;
        for (int column = 0; column < kColumns; ++column) {
            const QString& text = lines[r].cells[static_cast<std::size_t>(column)];
            if (text.isEmpty())
                continue;
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(column == cDate || column == cTime || column == cActivity || column == cSource
                                           || column == cEnteredAt
                                       ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignRight | Qt::AlignVCenter);
            sgCardioresults->setItem(static_cast<int>(r), column, item);
        }
    }
    model->blockSignals(blocked);
    // The view learns of every text at once.
    emit model->dataChanged(model->index(0, 0), model->index(rows - 1, kColumns - 1));
    sgCardioresults->setUpdatesEnabled(true);
    sgCardioresults->scrollToTop();
}

} // namespace oxlet
