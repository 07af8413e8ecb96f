#include "TrainingDetailsModel.h"

#include "data/DataSet.h"
#include "data/Formatting.h"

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
        return customProgramme_ ? QString() : QStringLiteral("CMC");
    case 4:
        return QStringLiteral("VNX");
    default:
        return {};
    }
}

QVariant TTrainingDetailsModel::data(const QModelIndex& index, int role) const
{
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

void TTrainingDetailsModel::SetLines(std::vector<TrainingLine> trainings, std::vector<ActivityLine> activities,
                                     std::vector<Line> lines, QStringList names)
{
    beginResetModel();
    trainings_ = std::move(trainings);
    activities_ = std::move(activities);
    lines_ = std::move(lines);
    names_ = std::move(names);
    endResetModel();
}

void TTrainingDetailsModel::Clear()
{
    SetLines({}, {}, {}, {});
}

int32_t TTrainingDetailsModel::TrainingOf(int row) const
{
    return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<std::size_t>(row)].training : 0;
}

} // namespace oxlet
