/*
 * Copies a dataset's display texts into rows_ and serves the grid from that copy. A dataset change
 * reaches the listener, which queues a Reload for the event loop unless following_ is off or the
 * model itself is moving the cursor. The dataset is held by reference and must outlive the model,
 * whose destructor unregisters the listener.
 */
#include "DataSetTableModel.h"

#include "data/DataSet.h"
#include "data/StationLog.h"

#include <QTimer>

namespace oxlet {

TDataSetTableModel::TDataSetTableModel(TDbDataSet& dataSet, QStringList fieldNames, QObject* parent)
    : TTitledTableModel(fieldNames, parent), dataSet_(dataSet), fieldNames_(std::move(fieldNames))
{
    listenerId_ = dataSet_.AddChangeListener([this](TDbDataSet&) {
        if (following_ && !reading_)
            ScheduleReload();
    });
    Reload();
}

TDataSetTableModel::~TDataSetTableModel()
{
    dataSet_.RemoveChangeListener(listenerId_);
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fieldNames_.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || index.column() >= fieldNames_.size())
        return {};
    if (role == Qt::DisplayRole)
        return rows_[static_cast<std::size_t>(index.row())].value(index.column());
    return roles_ ? roles_(index.row(), index.column(), role) : QVariant();
}

void TDataSetTableModel::Reload()
{
    // A reload still queued finds the flag cleared and does nothing.
    reloadPending_ = false;
    beginResetModel();
    rows_.clear();
    if (dataSet_.Active()) {
        // Walking the rows moves the dataset's cursor; reading_ keeps notifications from that walk
        // from queueing another reload.
        reading_ = true;
        const int recNo = dataSet_.RecNo();
        try {
            for (dataSet_.First(); !dataSet_.Eof(); dataSet_.Next()) {
                QStringList texts;
                for (const QString& name : fieldNames_) {
                    const auto field = dataSet_.FindField(name);
                    // A missing field gives an empty text, so later columns keep their place.
                    texts << (field ? field->DisplayText() : QString());
                }
                rows_.push_back(texts);
            }
            if (recNo > 0)
                dataSet_.SetRecNo(recNo);
        } catch (const std::exception& e) {
            LogWarning(
                lcUi,
                QStringLiteral("grid over %1 not filled: %2").arg(dataSet_.Name(), QString::fromLocal8Bit(e.what())));
        }
        reading_ = false;
    }
    endResetModel();
}

void TDataSetTableModel::SetFollowing(bool following)
{
    following_ = following;
    // Changes made while following was off were ignored, so the copy may be stale.
    if (following_)
        Reload();
}

void TDataSetTableModel::SetRoleProvider(RoleProvider provider)
{
    roles_ = std::move(provider);
    // An empty grid has no corner cells to name in the signal.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TDataSetTableModel::MoveDataSetTo(int row)
{
    if (!dataSet_.Active() || row < 0 || row >= dataSet_.RecordCount())
        return;
    reading_ = true;
    // Record numbers start at 1, so grid row 0 is record 1.
    dataSet_.SetRecNo(row + 1);
    reading_ = false;
}

void TDataSetTableModel::ScheduleReload()
{
    if (reloadPending_)
        return;
    reloadPending_ = true;
    // With this as its context, the call is dropped if the model is destroyed first. Fifty changes
    // before it fires cost one reload.
    QTimer::singleShot(0, this, [this] {
        if (reloadPending_)
            Reload();
    });
}

} // namespace oxlet
