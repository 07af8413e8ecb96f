// TfrmMain: the training details screen: every stored training of the member's current
// programme, newest first, one line per training and one per activity that earned points in it.
// The rows of one training share a background, alternating from training to training.
#include "HarbexHome.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/Formatting.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/CustomActivityFields.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include "TrainingDetailsModel.h"

#include <cmath>
#include <unordered_map>

namespace oxlet {

namespace {

const QColor kMoneyGreen(192, 220, 192);
using Lines = TTrainingDetailsModel;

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
    sgCardioresultsLines->Clear();
    Trainings_.assign(2, 0);
}

void TfrmMain::btTrainingDetailsClick()
{
    // 1.
    try {
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    } catch (const std::exception& e) {
        LogWarning(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    // 2. to 4.
    if (Member().Train_ && (Member().Train_->ISVantrelTraining() || Member().Train_->ISTMVTraining())) {
        try {
            FillTrainingDetails(Member().Train_->ISTMVTraining());
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("training details not read: %1").arg(QString::fromLocal8Bit(e.what())));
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
    const TCardioTraindata& t = *Member().Train_;

    // The member's trainings of the current programme, newest first, in one query of the
    // columns the grid shows. The visit's member number: a member checked in by number has no
    // Oxlet in the engine.
    const TResultSet result = dm_.cnctZVB.Select(
        QStringLiteral("SELECT Week, Traindate, TrainTime, TimeLo, TimeIn, TimeHi, HRAverage, HRmax, Calories, "
                       "Units1, Units2, Units3, Code1, Code2, Code3, EnterType, Oxlet, EnteredAt "
                       "FROM OxletTrainings WHERE ClientID = ? AND TrainID = ? "
                       "ORDER BY TraindateTime DESC, idOxletTrainings DESC"),
        {Member().MFPID_, t.ID_});
    enum Field {
        fWeek,
        fDate,
        fTime,
        fLo,
        fIn,
        fHi,
        fHRAvg,
        fHRMax,
        fCal,
        fUnits1,
        fUnits2,
        fUnits3,
        fCode1,
        fCode2,
        fCode3,
        fType,
        fOxlet,
        fAt
    };

    if (rez) {
        sgCardioresultsLines->setHeaderData(Lines::cTotalPoints, Qt::Horizontal, TranslateNative(1277));
        sgCardioresultsLines->setHeaderData(Lines::cActivityPoints, Qt::Horizontal, TranslateNative(1278));
    }

    // Names of the activities: the standard names, and for a REZ programme the custom
    // activities of the programme's location, read by identifier (not through a table whose
    // filter another screen or visit set).
    std::unordered_map<int32_t, int32_t> nameIndex;
    QStringList names;
    auto activityName = [&](int32_t code) -> int32_t {
        if (auto it = nameIndex.find(code); it != nameIndex.end())
            return it->second;
        QString name = ActivityName(code);
        if (name.isEmpty() && rez) {
            const TResultSet custom =
                dm_.cnctZVB.Select(QStringLiteral("SELECT ActName FROM customactivities WHERE Location = ? AND ID = ?"),
                                   {t.Location_, code});
            if (!custom.rows.empty())
                name = CustomActivityName(code, custom.rows.front().value(0).toString());
        }
        names << name;
        nameIndex.emplace(code, static_cast<int32_t>(names.size() - 1));
        return static_cast<int32_t>(names.size() - 1);
    };
    // Seconds of the time equivalent; -1 when none is shown.
    std::unordered_map<int32_t, long double> customValues;
    auto timeEquivalent = [&](int32_t units, int32_t code) -> int32_t {
        if (!rez) {
            const long double value =
                TCardioTraindata::ActivityValues::Contains(code) ? t.FITTUnitValue_[code].Value() : 0.0L;
            if (value == 0)
                return -1;
            return static_cast<int32_t>(std::trunc(units / value * 60));
        }
        auto known = customValues.find(code);
        if (known == customValues.end()) {
            int32_t hrMin = 0;
            int32_t hrMax = 0;
            Real6 perMinute;
            t.GetCustomActivity(code, hrMin, hrMax, perMinute);
            known = customValues.emplace(code, perMinute.Value()).first;
        }
        // Units are tenths of a point, the custom value whole points per minute.
        const long double value = known->second;
        const int32_t seconds = value > 0 ? static_cast<int32_t>(std::trunc(units / value * 6)) : 0;
        return seconds < 1 ? -1 : seconds;
    };
    // Texts of the sources, looked up once.
    sgCardioresultsLines->SetSourceTexts(rez, rez ? QString() : Translate(163),
                                         rez ? TranslateNative(163) : Translate(1391));

    std::vector<Lines::TrainingLine> trainings;
    std::vector<Lines::ActivityLine> activities;
    std::vector<Lines::Line> lines;
    trainings.reserve(result.rows.size());
    lines.reserve(result.rows.size() * 2);
    int32_t n = 0;
    for (const QVector<QVariant>& row : result.rows) {
        ++n;
        auto integer = [&](Field field) { return row.at(field).toInt(); };
        Lines::TrainingLine training;
        training.week = row.at(fWeek);
        training.date = row.at(fDate);
        training.time = row.at(fTime);
        training.timeLo = integer(fLo);
        training.timeIn = integer(fIn);
        training.timeHi = integer(fHi);
        training.hrAverage = row.at(fHRAvg);
        training.hrMax = row.at(fHRMax);
        training.calories = integer(fCal);
        training.enterType = integer(fType);
        training.oxlet = row.at(fOxlet);
        training.enteredAt = row.at(fAt);
        const int32_t units[3] = {integer(fUnits1), integer(fUnits2), integer(fUnits3)};
        const int32_t codes[3] = {integer(fCode1), integer(fCode2), integer(fCode3)};
        training.points = units[0] + units[1] + units[2];
        lines.push_back({n, false, static_cast<int32_t>(trainings.size())});
        trainings.push_back(std::move(training));

        for (int k = 0; k < 3; ++k) {
            if (units[k] > 0 && codes[k] > 0) {
                lines.push_back({n, true, static_cast<int32_t>(activities.size())});
                activities.push_back({activityName(codes[k]), units[k], timeEquivalent(units[k], codes[k])});
            }
        }
    }

    // The row marks: the training each grid row belongs to (row 0 is the header).
    Trainings_.assign(std::max<std::size_t>(1, lines.size()) + 1, 0);
    for (std::size_t r = 0; r < lines.size(); ++r)
        Trainings_[r + 1] = lines[r].training;
    sgCardioresultsLines->SetLines(std::move(trainings), std::move(activities), std::move(lines), std::move(names));
    sgCardioresults->scrollToTop();
}

} // namespace oxlet
