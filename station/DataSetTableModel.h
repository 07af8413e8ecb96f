#pragma once
// A grid's view of a dataset: one row per dataset row (filter and index order as the dataset
// has them), one column per named field, showing each field's display text. The data-aware
// grids of the screens (the weekly summary, the deletion list) sit on one of these.
//
// The model keeps a copy of the texts, read once per reload, so painting never moves the
// dataset's cursor. While it follows its dataset (the default), every change of the dataset
// (open, close, refresh, posted rows) reloads it once the event loop runs; a screen that wants
// the grid to stand still while it works on the dataset switches following off.
//
// Colours, alignment and fonts per cell come from an optional role provider.

#include "TitledTableModel.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace oxlet {

class TDbDataSet;

class TDataSetTableModel : public TTitledTableModel {
    Q_OBJECT

public:
    TDataSetTableModel(TDbDataSet& dataSet, QStringList fieldNames, QObject* parent = nullptr);
    ~TDataSetTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Reads the dataset's rows now.
    void Reload();
    void SetFollowing(bool following);
    bool Following() const { return following_; }

    // Roles other than the display text: (row, column, role) -> value or an invalid QVariant.
    using RoleProvider = std::function<QVariant(int row, int column, int role)>;
    void SetRoleProvider(RoleProvider provider);

    // Moves the dataset's cursor to this grid row (the row a member selected).
    void MoveDataSetTo(int row);
    const QStringList& FieldNames() const { return fieldNames_; }

private:
    void ScheduleReload();

    TDbDataSet& dataSet_;
    QStringList fieldNames_;
    std::vector<QStringList> rows_;
    RoleProvider roles_;
    int listenerId_ = 0;
    bool following_ = true;
    bool reading_ = false;
    bool reloadPending_ = false;
};

} // namespace oxlet
