#include "screens/TrainingDetailsScreen.h"
#include "Texts.h"

#include "TrainingDetailsModel.h"
#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/StoredTrainings.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cmath>
#include <unordered_map>

namespace oxlet {

namespace {

const QColor kMoneyGreen(192, 220, 192);
using Lines = TTrainingDetailsModel;

// Paints every cell's background by its row's training, whether the cell holds text or not.
class TrainingRowsDelegate : public QStyledItemDelegate {
public:
    TrainingRowsDelegate(const TrainingDetailsScreen& screen, QObject* parent)
        : QStyledItemDelegate(parent), screen_(screen)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Grid row 0 is the header; the model's rows start at grid row 1.
        const QColor colour = screen_.sgCardioresultsGetCellColor(index.row() + 1, index.column());
        if (colour.isValid())
            painter->fillRect(option.rect, colour);
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const TrainingDetailsScreen& screen_;
};

} // namespace

TrainingDetailsScreen::TrainingDetailsScreen(TdmData& dm, QStackedWidget* pc, QObject* parent)
    : QObject(parent), dm_(dm)
{
    pages::BuildShowTrainDetPage(pc, c_);
    c_.sgCardioresults->setItemDelegate(new TrainingRowsDelegate(*this, c_.sgCardioresults));
    c_.sgCardioresults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    c_.sgCardioresults->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(c_.btMainmenue, &QPushButton::clicked, this, &TrainingDetailsScreen::MainMenuAsked);
    Clear();
}

QColor TrainingDetailsScreen::sgCardioresultsGetCellColor(int row, int /*column*/) const
{
    if (row <= 0)
        return {};
    const int32_t ordinal = row < static_cast<int>(trainings_.size()) ? trainings_[static_cast<std::size_t>(row)] : 0;
    return ordinal % 2 != 0 ? c_.sgCardioresults->palette().color(QPalette::Base) : kMoneyGreen;
}

void TrainingDetailsScreen::Clear()
{
    // The header and one empty row.
    c_.sgCardioresultsLines->Clear();
    trainings_.assign(2, 0);
}

void TrainingDetailsScreen::ShowNoServer(bool shown)
{
    c_.lbNoServer->setText(Translate(text::kNoServerConnection) + QStringLiteral("\n\n")
                           + Translate(text::kTrainingsNotShownNow));
    c_.lbNoServer->setVisible(shown);
    c_.lbNoServer->raise();
    c_.sgCardioresults->setVisible(!shown);
}

void TrainingDetailsScreen::SetCaptions()
{
    static const int titles[16] = {text::kWeek,
                                   text::kDate,
                                   text::kStartTimeColumn,
                                   text::kTotalTime,
                                   text::kPoints,
                                   text::kInZone,
                                   text::kBelowZone,
                                   text::kAboveZone,
                                   text::kAverageHeartRate,
                                   text::kMaximumHeartRate,
                                   text::kCalories,
                                   text::kDetailActivity,
                                   text::kActivityPoints,
                                   text::kTimeInZone,
                                   text::kSource,
                                   text::kEnteredAt};
    QStringList texts;
    for (int id : titles)
        texts << Translate(id);
    c_.sgCardioresultsLines->SetTitles(texts);
    c_.lb20->setText(Translate(text::kTrainingsInProgramme));
    c_.btMainmenue->setText(Translate(text::kMainMenu));
}

void TrainingDetailsScreen::Refresh(const TCardioTraindata* programme, int32_t memberId)
{
    // The custom activities are at hand for the names of a REZ programme's activities.
    try {
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    } catch (const std::exception& e) {
        LogWarning(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    // Only Vantrel and REZ programmes list their trainings.
    ShowNoServer(false);
    if (programme && (programme->ISVantrelTraining() || programme->ISTMVTraining())) {
        try {
            Fill(*programme, memberId, programme->ISTMVTraining());
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("training details not read: %1").arg(QString::fromLocal8Bit(e.what())));
            Clear();
            // An empty grid would read as "no trainings": without the server the screen says so.
            ShowNoServer(IsConnectionFailure(e));
        }
    } else {
        // Nothing of another member's visit stays on the screen.
        Clear();
    }
    c_.lbTraindet->setText(Translate(text::kTrainingsInProgramme));
}

void TrainingDetailsScreen::Fill(const TCardioTraindata& t, int32_t memberId, bool rez)
{
    // The visit's member number: a member checked in by number has no Oxlet in the engine.
    std::vector<TStoredTraining> stored = ReadProgrammeTrainings(dm_.cnctZVB, memberId, t.ID_);

    TTrainingDetailsModel& model = *c_.sgCardioresultsLines;
    if (rez) {
        model.setHeaderData(Lines::cTotalPoints, Qt::Horizontal, TranslateNative(text::kMinutes));
        model.setHeaderData(Lines::cActivityPoints, Qt::Horizontal, TranslateNative(text::kActivityMinutes));
    }

    // Names of the activities: the standard names, and for a REZ programme the custom
    // activities of the programme's location.
    std::unordered_map<int32_t, int32_t> nameIndex;
    QStringList names;
    auto activityName = [&](int32_t code) -> int32_t {
        if (auto it = nameIndex.find(code); it != nameIndex.end())
            return it->second;
        QString name = ActivityName(code);
        if (name.isEmpty() && rez)
            name = LocationActivityName(dm_.cnctZVB, t.Location_, code);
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
    model.SetSourceTexts(rez, rez ? QString() : Translate(text::kSourceManual),
                         rez ? TranslateNative(text::kSourceManual) : Translate(text::kEnteredByHand));

    std::vector<Lines::TrainingLine> trainings;
    std::vector<Lines::ActivityLine> activities;
    std::vector<Lines::Line> lines;
    trainings.reserve(stored.size());
    lines.reserve(stored.size() * 2);
    int32_t n = 0;
    for (TStoredTraining& row : stored) {
        ++n;
        Lines::TrainingLine training;
        training.week = std::move(row.week);
        training.date = std::move(row.date);
        training.time = std::move(row.time);
        training.timeLo = row.timeLo;
        training.timeIn = row.timeIn;
        training.timeHi = row.timeHi;
        training.hrAverage = std::move(row.hrAverage);
        training.hrMax = std::move(row.hrMax);
        training.calories = row.calories;
        training.enterType = row.enterType;
        training.oxlet = std::move(row.oxlet);
        training.enteredAt = std::move(row.enteredAt);
        training.points = row.units[0] + row.units[1] + row.units[2];
        lines.push_back({n, false, static_cast<int32_t>(trainings.size())});
        trainings.push_back(std::move(training));

        for (std::size_t k = 0; k < 3; ++k) {
            if (row.units[k] > 0 && row.codes[k] > 0) {
                lines.push_back({n, true, static_cast<int32_t>(activities.size())});
                activities.push_back(
                    {activityName(row.codes[k]), row.units[k], timeEquivalent(row.units[k], row.codes[k])});
            }
        }
    }

    // The row marks: the training each grid row belongs to (row 0 is the header).
    trainings_.assign(std::max<std::size_t>(1, lines.size()) + 1, 0);
    for (std::size_t r = 0; r < lines.size(); ++r)
        trainings_[r + 1] = lines[r].training;
    model.SetLines(std::move(trainings), std::move(activities), std::move(lines), std::move(names));
    c_.sgCardioresults->scrollToTop();
}

} // namespace oxlet
