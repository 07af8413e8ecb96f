// A dataset over one table, optionally the detail of a master dataset.
#include "data/DataSet.h"

namespace oxlet {

TDbTable::TDbTable(TDbConnection& connection, const QString& name, const QString& tableName)
    : TDbDataSet(connection, name), tableName_(tableName)
{
}

// The listener registered with the master captures this table, so it has to be removed before the
// table goes; otherwise the master's next change would call into a destroyed object.
TDbTable::~TDbTable()
{
    if (master_ && master_->DataSet())
        master_->DataSet()->RemoveChangeListener(masterListener_);
}

void TDbTable::SetMasterSource(TDbDataSource* master, const QString& masterField, const QString& detailField)
{
    // The old registration is removed while master_ and masterListener_ still describe it; once
    // they are overwritten it could not be found again.
    if (master_ && master_->DataSet())
        master_->DataSet()->RemoveChangeListener(masterListener_);
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    masterListener_ = 0;
    if (master_ && master_->DataSet())
        masterListener_ = master_->DataSet()->AddChangeListener([this](TDbDataSet&) { MasterChanged(); });
}

// nullopt means there is no master record or field to follow, which differs from a master field
// that holds null.
std::optional<QVariant> TDbTable::MasterValue() const
{
    TDbDataSet* master = master_ ? master_->DataSet() : nullptr;
    if (!master || !master->Active() || master->IsEmpty())
        return std::nullopt;
    const auto field = master->FindField(masterField_);
    if (!field)
        return std::nullopt;
    return field->Value();
}

// Called for each change the master reports. The rows are refreshed first, so that First then goes
// to the start of the new detail rows.
void TDbTable::MasterChanged()
{
    // An edit in progress is left alone; the detail follows the master once it is posted.
    if (!Active() || State() != TDataSetState::Browse)
        return;
    Refresh();
    First();
}

TDbDataSet::TStatement TDbTable::SelectStatement() const
{
    if (tableName_.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table name").arg(Name()));
    TStatement statement;
    statement.sql = QStringLiteral("SELECT * FROM ") + Connection().QuoteIdentifier(tableName_);
    if (master_) {
        statement.sql +=
            QStringLiteral(" WHERE ") + Connection().QuoteIdentifier(detailField_) + QStringLiteral(" = ?");
        const auto value = MasterValue();
        // The placeholder needs a value even without a master record, and in SQL a comparison with
        // NULL is not true for any row.
        statement.values.append(value ? *value : QVariant()); // null: no rows
    }
    return statement;
}

// Fills the link field of a new row with the master's value, so that the row belongs to the
// current master record. Without a master value or a matching field, the row stays as it was
// given.
void TDbTable::InitNewRow(QVector<QVariant>& row)
{
    if (!master_)
        return;
    const auto value = MasterValue();
    const int index = [&] {
        const QStringList names = FieldNames();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(detailField_, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }();
    if (value && index >= 0)
        row[index] = *value;
}

} // namespace oxlet
