#include "screens/TrainingDetailsScreen.h"
#include "Texts.h"

#include "TrainingDetailsModel.h"
#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/DatabaseError.h"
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
#include <functional>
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
    connect(c_.sgCardioresultsLines, &TTrainingDetailsModel::PageNotRead, this, &TrainingDetailsScreen::PageNotRead);
    Clear();
}

QColor TrainingDetailsScreen::sgCardioresultsGetCellColor(int row, int /*column*/) const
{
    if (row <= 0)
        return {};
    const int32_t ordinal = c_.sgCardioresultsLines->TrainingOf(row - 1);
    return ordinal % 2 != 0 ? c_.sgCardioresults->palette().color(QPalette::Base) : kMoneyGreen;
}

std::vector<int32_t> TrainingDetailsScreen::Trainings() const
{
    const int rows = c_.sgCardioresultsLines->rowCount();
    std::vector<int32_t> marks(static_cast<std::size_t>(rows) + 1, 0);
    for (int row = 0; row < rows; ++row)
        marks[static_cast<std::size_t>(row) + 1] = c_.sgCardioresultsLines->TrainingOf(row);
    return marks;
}

void TrainingDetailsScreen::Clear()
{
    // The header and one empty row.
    c_.sgCardioresultsLines->Clear();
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

bool TrainingDetailsScreen::Refresh(const TCardioTraindata* programme, int32_t memberId)
{
    // The custom activities are at hand for the names of a REZ programme's activities.
    try {
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    } catch (const std::exception& e) {
        LogWarning(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    bool read = true;
    // Only Vantrel and REZ programmes list their trainings.
    ShowNoServer(false);
    if (programme && (programme->ISVantrelTraining() || programme->ISTMVTraining())) {
        serverLost_ = false;
        read = Fill(*programme, memberId, programme->ISTMVTraining());
        // An empty grid would read as "no trainings": without the server the screen says so.
        if (!read)
            ShowNoServer(serverLost_);
    } else {
        // Nothing of another member's visit stays on the screen.
        Clear();
    }
    c_.lbTraindet->setText(Translate(text::kTrainingsInProgramme));
    return read;
}

namespace {

// The grid's lines of a Vantrel or REZ programme's stored trainings, a page at a time. It keeps
// its own copy of what it needs of the programme: the member may scroll after the visit's
// programme object was replaced.
class ProgrammeLines : public TTrainingDetailsModel::PageSource {
public:
    // Trainings per page: a page fills the grid a few times over, so scrolling reads seldom.
    static constexpr int kTrainingsPerPage = 50;

    ProgrammeLines(TdmData& dm, const TCardioTraindata& t, int32_t memberId, bool rez,
                   std::function<void(bool serverLost)> onFailure)
        : dm_(dm), pages_(dm.cnctZVB, memberId, t.ID_), rez_(rez), location_(t.Location_),
          unitValues_(t.FITTUnitValue_), onFailure_(std::move(onFailure))
    {
        // The points per minute of each custom activity of the programme, as the programme
        // itself looks them up (the first entry of an identifier counts).
        if (rez) {
            for (int i = 1; i <= TCardioTraindata::kSearchedCustomActivities; ++i) {
                const int32_t id = t.CustomActTraining_[i].ActivityID;
                if (customValues_.count(id) != 0)
                    continue;
                int32_t hrMin = 0;
                int32_t hrMax = 0;
                Real6 perMinute;
                t.GetCustomActivity(id, hrMin, hrMax, perMinute);
                customValues_.emplace(id, perMinute.Value());
            }
        }
    }

    bool Next(Lines::Page& page) override
    {
        try {
            std::vector<TStoredTraining> stored = pages_.Next(kTrainingsPerPage);
            page.last = pages_.AtEnd();
            for (TStoredTraining& row : stored)
                Add(row, page);
            return true;
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("training details not read: %1").arg(QString::fromLocal8Bit(e.what())));
            if (onFailure_)
                onFailure_(IsConnectionFailure(e));
            return false;
        }
    }

private:
    void Add(TStoredTraining& row, Lines::Page& page)
    {
        ++ordinal_;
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
        page.lines.push_back({ordinal_, false, static_cast<int32_t>(page.trainings.size())});
        page.trainings.push_back(std::move(training));

        for (std::size_t k = 0; k < 3; ++k) {
            if (row.units[k] > 0 && row.codes[k] > 0) {
                page.lines.push_back({ordinal_, true, static_cast<int32_t>(page.activities.size())});
                page.activities.push_back(
                    {NameIndex(row.codes[k], page), row.units[k], TimeEquivalent(row.units[k], row.codes[k])});
            }
        }
    }

    // The activity's name by its number among the names handed out so far: the standard names,
    // and for a REZ programme the custom activities of the programme's location.
    int32_t NameIndex(int32_t code, Lines::Page& page)
    {
        if (auto it = nameIndex_.find(code); it != nameIndex_.end())
            return it->second;
        QString name = ActivityName(code);
        if (name.isEmpty() && rez_)
            name = LocationActivityName(dm_.cnctZVB, location_, code);
        page.names << name;
        const auto index = static_cast<int32_t>(nameIndex_.size());
        nameIndex_.emplace(code, index);
        return index;
    }

    // Seconds of the time equivalent; -1 when none is shown.
    int32_t TimeEquivalent(int32_t units, int32_t code) const
    {
        if (!rez_) {
            const long double value =
                TCardioTraindata::ActivityValues::Contains(code) ? unitValues_[code].Value() : 0.0L;
            if (value == 0)
                return -1;
            return static_cast<int32_t>(std::trunc(units / value * 60));
        }
        const auto known = customValues_.find(code);
        const long double value = known == customValues_.end() ? 0.0L : known->second;
        // Units are tenths of a point, the custom value whole points per minute.
        const int32_t seconds = value > 0 ? static_cast<int32_t>(std::trunc(units / value * 6)) : 0;
        return seconds < 1 ? -1 : seconds;
    }

    TdmData& dm_;
    ProgrammeTrainingPages pages_;
    bool rez_;
    int32_t location_;
    TCardioTraindata::ActivityValues unitValues_;
    std::unordered_map<int32_t, long double> customValues_;
    std::unordered_map<int32_t, int32_t> nameIndex_;
    int32_t ordinal_ = 0; // of the last training handed out, 1 for the newest
    std::function<void(bool serverLost)> onFailure_;
};

} // namespace

bool TrainingDetailsScreen::Fill(const TCardioTraindata& t, int32_t memberId, bool rez)
{
    TTrainingDetailsModel& model = *c_.sgCardioresultsLines;
    if (rez) {
        model.setHeaderData(Lines::cTotalPoints, Qt::Horizontal, TranslateNative(text::kMinutes));
        model.setHeaderData(Lines::cActivityPoints, Qt::Horizontal, TranslateNative(text::kActivityMinutes));
    }
    // Texts of the sources, looked up once.
    model.SetSourceTexts(rez, rez ? QString() : Translate(text::kSourceManual),
                         rez ? TranslateNative(text::kSourceManual) : Translate(text::kEnteredByHand));
    // The visit's member number: a member checked in by number has no Oxlet in the engine.
    const bool read =
        model.Show(std::make_unique<ProgrammeLines>(dm_, t, memberId, rez, [this](bool lost) { serverLost_ = lost; }));
    c_.sgCardioresults->scrollToTop();
    return read;
}

} // namespace oxlet
