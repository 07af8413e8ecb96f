/*
 * Serves the training details grid from a page source. Show resets the model and reads the first
 * page; after that the view's canFetchMore and fetchMore pull further pages until one is marked
 * last or a read fails. ReadPage advances the source and records those two outcomes, Append merges
 * a page into the model's stores, and data formats one cell at a time. SetSourceTexts notifies no
 * view, so it belongs before Show, whose reset repaints the grid.
 */
#include "TrainingDetailsModel.h"

#include "data/DataSet.h"
#include "data/Formatting.h"

#include <iterator>

namespace oxlet {

TTrainingDetailsModel::TTrainingDetailsModel(QObject* parent)
    : TTitledTableModel(QStringList(kColumns, QString()), parent)
{
}

int TTrainingDetailsModel::rowCount(const QModelIndex& parent) const
{
    // The grid always shows at least one line, empty when there is nothing to show.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(lines_.size()));
}

int TTrainingDetailsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString TTrainingDetailsModel::Format(const Line& line, int column) const
{
    // An activity line fills just its own three columns and leaves the training's columns blank.
    if (line.isActivity) {
        const ActivityLine& a = activities_[static_cast<std::size_t>(line.index)];
        switch (column) {
        case cActivity:
            return names_.value(a.nameIndex);
        case cActivityPoints:
            return FormatTenths(a.points);
        case cTimeEquivalent:
            return a.equivalentSeconds < 0 ? QString() : FormatSecondsHHMM(a.equivalentSeconds);
        default:
            return {};
        }
    }
    const TrainingLine& t = trainings_[static_cast<std::size_t>(line.index)];
    switch (column) {
    case cWeek:
        return ValueText(t.week);
    case cDate:
        return ValueText(t.date);
    case cTime:
        return ValueText(t.time);
    case cTotalTime:
        // The total is derived, not stored: 300 s low, 1200 s in and 600 s high give 2100 s.
        return FormatSecondsHHMM(t.timeLo + t.timeIn + t.timeHi);
    case cTotalPoints:
        return FormatTenths(t.points);
    case cTimeIn:
        return FormatSecondsHHMM(t.timeIn);
    case cTimeLo:
        return FormatSecondsHHMM(t.timeLo);
    case cTimeHi:
        return FormatSecondsHHMM(t.timeHi);
    case cHRAverage:
        return ValueText(t.hrAverage);
    case cHRmax:
        return ValueText(t.hrMax);
    case cCalories:
        // Integer division drops the tenth without rounding: 2349 is shown as 234.
        return QString::number(t.calories / 10);
    case cSource:
        return SourceText(t);
    case cEnteredAt:
        return ValueText(t.enteredAt);
    default:
        return {};
    }
}

void TTrainingDetailsModel::SetSourceTexts(bool customProgramme, const QString& byStaff, const QString& byHand)
{
    customProgramme_ = customProgramme;
    byStaff_ = byStaff;
    byHand_ = byHand;
}

QString TTrainingDetailsModel::SourceText(const TrainingLine& t) const
{
    switch (t.enterType) {
    case 0:
        return QStringLiteral("Oxlet ") + (t.oxlet.isNull() ? QString() : QString::number(t.oxlet.toLongLong()));
    case 1:
        return byStaff_;
    case 2:
        return byHand_;
    case 3:
        // Custom programmes leave the cell empty for this entry type.
        return customProgramme_ ? QString() : QStringLiteral("CMC");
    case 4:
        return QStringLiteral("VNX");
    default:
        return {};
    }
}

QVariant TTrainingDetailsModel::data(const QModelIndex& index, int role) const
{
    // The placeholder row of an empty model is row 0 while lines_ has no entry, so it must end
    // here before lines_ is indexed.
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return Format(lines_[static_cast<std::size_t>(index.row())], index.column());
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        const bool left = c == cDate || c == cTime || c == cActivity || c == cSource || c == cEnteredAt;
        return QVariant::fromValue(
            Qt::Alignment(left ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

bool TTrainingDetailsModel::canFetchMore(const QModelIndex& parent) const
{
    // A failed read ends the paging for good; without failed_ the view would ask again at each
    // scroll.
    return !parent.isValid() && source_ && !last_ && !failed_;
}

void TTrainingDetailsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    Page page;
    if (!ReadPage(page)) {
        emit PageNotRead();
        return;
    }
    if (page.lines.empty())
        return;
    // The model has lines already (a first page with none is the last), so the rows add below.
    const int first = static_cast<int>(lines_.size());
    // Qt wants the last row inclusive: 40 lines held and a page of 25 announce rows 40 to 64. The
    // call has to come before Append changes the row count.
    beginInsertRows({}, first, first + static_cast<int>(page.lines.size()) - 1);
    Append(page);
    endInsertRows();
}

bool TTrainingDetailsModel::ReadPage(Page& page)
{
    try {
        if (!source_->Next(page)) {
            failed_ = true;
            return false;
        }
    } catch (...) {
        // A source reports its failures by its result; this keeps the grid whole all the same.
        failed_ = true;
        return false;
    }
    // Taken over on success alone, since a failed read may leave the page half filled.
    last_ = page.last;
    return true;
}

void TTrainingDetailsModel::Append(Page& page)
{
    // Page indexes start at 0 in each page, so they are shifted by what is already held: with 10
    // trainings stored, index 2 becomes 12. Both bases must be taken before the moves below
    // enlarge the vectors.
    const auto trainingBase = static_cast<int32_t>(trainings_.size());
    const auto activityBase = static_cast<int32_t>(activities_.size());
    for (Line line : page.lines) {
        line.index += line.isActivity ? activityBase : trainingBase;
        lines_.push_back(line);
    }
    std::move(page.trainings.begin(), page.trainings.end(), std::back_inserter(trainings_));
    std::move(page.activities.begin(), page.activities.end(), std::back_inserter(activities_));
    // Not shifted like the lines: nameIndex already counts on from the names of earlier pages, so
    // the pages must be appended in order.
    names_ << page.names;
}

bool TTrainingDetailsModel::Show(std::unique_ptr<PageSource> source)
{
    beginResetModel();
    trainings_.clear();
    activities_.clear();
    lines_.clear();
    names_.clear();
    source_ = std::move(source);
    // Without a source there is nothing to fetch, and canFetchMore stays false.
    last_ = !source_;
    failed_ = false;
    bool read = true;
    if (source_) {
        Page page;
        read = ReadPage(page);
        // A failed first page drops the source but leaves failed_ set, so ReadFailed still tells
        // this case from an empty result.
        if (read)
            Append(page);
        else
            source_.reset();
    }
    endResetModel();
    return read;
}

void TTrainingDetailsModel::Clear()
{
    Show(nullptr);
}

int32_t TTrainingDetailsModel::TrainingOf(int row) const
{
    return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<std::size_t>(row)].training : 0;
}

} // namespace oxlet
