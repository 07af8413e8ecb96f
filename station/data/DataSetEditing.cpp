// Editing a dataset and posting its changes to the server.
#include "data/DataSet.h"

#include "data/ValueKinds.h"

namespace oxlet {

// --- editing ----------------------------------------------------------------------------------

void TDbDataSet::Edit()
{
    CheckActive();
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        return;
    // With no rows there is no current row to copy (current_ would be no valid index), so editing
    // an empty dataset starts a new row.
    if (view_.empty()) {
        Append();
        return;
    }
    editRow_ = view_[current_];
    // Edits go to a copy; rows_ keeps the old values until Post has written them, which is why
    // Cancel only has to drop the buffer.
    editBuffer_ = rows_[editRow_];
    modified_.assign(fields_.size(), false);
    state_ = TDataSetState::Edit;
}

void TDbDataSet::StartInsert(int position)
{
    editBuffer_ = QVector<QVariant>(static_cast<int>(fields_.size()));
    InitNewRow(editBuffer_);
    modified_.assign(fields_.size(), false);
    // Values preset by InitNewRow count as modified. Otherwise Post would leave them out of the
    // INSERT, for example the link field of a detail row.
    for (size_t i = 0; i < fields_.size(); ++i)
        modified_[i] = !IsNullValue(editBuffer_[static_cast<int>(i)]);
    editRow_ = -1;
    insertAt_ = position;
    state_ = TDataSetState::Insert;
    NotifyChange();
}

void TDbDataSet::Append()
{
    CheckBrowseMode();
    // A position one past the end of view_ makes Post add the row at the end of rows_.
    StartInsert(static_cast<int>(view_.size()));
}

void TDbDataSet::Insert()
{
    CheckBrowseMode();
    StartInsert(current_ < 0 ? 0 : current_);
}

void TDbDataSet::Cancel()
{
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        return;
    state_ = TDataSetState::Browse;
    editBuffer_.clear();
    modified_.clear();
    editRow_ = -1;
    NotifyChange();
}

QStringList TDbDataSet::PrimaryKeyFields()
{
    const QString table = UpdateTableName();
    if (table.isEmpty())
        Fail(QStringLiteral("no table to write to"));
    // The key columns are cached for one table and asked for again when the table name changes. An
    // empty answer is not treated as cached, so the next call asks again.
    if (primaryKeyTable_.compare(table, Qt::CaseInsensitive) != 0 || primaryKey_.isEmpty()) {
        primaryKey_ = connection_.PrimaryKey(table);
        primaryKeyTable_ = table;
    }
    if (primaryKey_.isEmpty())
        Fail(QStringLiteral("table %1 has no primary key; rows cannot be written back").arg(table));
    // Every key column must be among the fields, since KeyValues takes the WHERE values from the
    // row.
    for (const QString& key : primaryKey_)
        if (IndexOfField(key) < 0)
            Fail(QStringLiteral("key column '%1' of table %2 is not a field; rows cannot be written back")
                     .arg(key, table));
    return primaryKey_;
}

QVariantList TDbDataSet::KeyValues(const QVector<QVariant>& row, const QStringList& keys) const
{
    QVariantList values;
    for (const QString& key : keys) {
        const QVariant v = row.value(IndexOfField(key));
        // In SQL a comparison with NULL matches no row, so an empty key is refused before any
        // statement runs.
        if (IsNullValue(v))
            Fail(QStringLiteral("key column '%1' is empty").arg(key));
        values.append(v);
    }
    return values;
}

// Builds one place per key, in the order KeyValues lists the values; both must get the same list.
// Keys A and B give A = ? AND B = ?, with the names quoted by the connection.
QString TDbDataSet::KeyCondition(const QStringList& keys) const
{
    QStringList parts;
    for (const QString& key : keys)
        parts.append(connection_.QuoteIdentifier(key) + QStringLiteral(" = ?"));
    return parts.join(QStringLiteral(" AND "));
}

void TDbDataSet::LoadRowFromServer(int row)
{
    const QStringList keys = PrimaryKeyFields();
    for (const QString& key : keys)
        if (IsNullValue(rows_[row].value(IndexOfField(key))))
            return; // no way to find it again (no auto-increment value came back)
    const TResultSet result =
        connection_.Select(QStringLiteral("SELECT * FROM %1 WHERE %2")
                               .arg(connection_.QuoteIdentifier(UpdateTableName()), KeyCondition(keys)),
                           KeyValues(rows_[row], keys));
    // When the row is not found, the values held in memory stay as they are.
    if (result.rows.empty())
        return;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].calculated)
            continue;
        // Columns are matched by name because SELECT * may order them differently from the
        // dataset's own statement. A field without a column of that name keeps its value.
        for (size_t c = 0; c < result.columns.size(); ++c)
            if (result.columns[c].name.compare(fields_[i].name, Qt::CaseInsensitive) == 0)
                rows_[row][static_cast<int>(i)] = result.rows.front().value(static_cast<int>(c));
    }
}

// Writes to the server first and changes rows_ only afterwards. An exception from either branch
// leaves state_ and editBuffer_ untouched, so the caller can correct the values and post again, or
// cancel.
void TDbDataSet::Post()
{
    CheckActive();
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        Fail(QStringLiteral("dataset not in edit or insert mode"));
    const QString table = UpdateTableName();
    const QString quotedTable = connection_.QuoteIdentifier(table);
    int row = -1;
    bool wrote = true;

    if (state_ == TDataSetState::Edit) {
        QStringList assignments;
        QVariantList values;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].calculated || !modified_[i])
                continue;
            assignments.append(connection_.QuoteIdentifier(fields_[i].name) + QStringLiteral(" = ?"));
            values.append(editBuffer_[static_cast<int>(i)]);
        }
        row = editRow_;
        if (!assignments.isEmpty()) {
            const QStringList keys = PrimaryKeyFields();
            // The key comes from the stored row, not from editBuffer_, so a changed key column
            // still finds the old record: changing key 5 to 7 gives SET key = 7 WHERE key = 5.
            // These values follow the assignments because the places are bound in text order.
            values.append(KeyValues(rows_[row], keys));
            const TExecResult result =
                connection_.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(quotedTable, assignments.join(QStringLiteral(", ")), KeyCondition(keys)),
                                    values);
            if (result.rowsAffected == 0)
                Fail(QStringLiteral("the row to update was not found in %1 (deleted meanwhile?)").arg(table));
        }
        // With no field changed no UPDATE is sent, and the read-back below is skipped too.
        wrote = !assignments.isEmpty();
        rows_[row] = editBuffer_;
    } else {
        // Looked up before the INSERT so that a table without a usable key fails before anything
        // is written.
        const QStringList keys = PrimaryKeyFields();
        QStringList columns;
        QStringList places;
        QVariantList values;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].calculated || !modified_[i])
                continue;
            columns.append(connection_.QuoteIdentifier(fields_[i].name));
            places.append(QStringLiteral("?"));
            values.append(editBuffer_[static_cast<int>(i)]);
        }
        const TExecResult result = connection_.Execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quotedTable, columns.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))),
            values);
        // A generated value can only belong to a single-column key, and it is taken only when the
        // caller left that key empty.
        if (keys.size() == 1) {
            const int keyIndex = IndexOfField(keys.front());
            if (IsNullValue(editBuffer_[keyIndex]) && result.lastInsertId.isValid() && !result.lastInsertId.isNull())
                editBuffer_[keyIndex] = result.lastInsertId;
        }
        // Keep an inserted row where it was put among the rows of the server's order.
        int at = static_cast<int>(rows_.size());
        // insertAt_ counts in view_, while the insertion needs an index in rows_. With view_ {4,
        // 0, 2} and insertAt_ 1, the new row goes in at index 0 of rows_, before the row shown
        // there.
        if (insertAt_ >= 0 && insertAt_ < static_cast<int>(view_.size()))
            at = view_[insertAt_];
        rows_.insert(rows_.begin() + at, editBuffer_);
        row = at;
    }

    // The row is written; from here on the dataset is back in browse mode whatever happens.
    state_ = TDataSetState::Browse;
    editBuffer_.clear();
    modified_.clear();
    editRow_ = -1;
    // An insertion shifts the later indexes in rows_, so view_ must be rebuilt before anything
    // uses it again.
    RebuildView(row);
    bof_ = eof_ = false;
    // Read the row back: server defaults, conversions and an auto-increment key become visible.
    if (wrote) {
        LoadRowFromServer(row);
        // Values read back may differ from those posted, which can change the row's place in the
        // order or whether it passes the filter.
        RebuildView(row);
    }
    CalcAll();
    NotifyChange();
}

void TDbDataSet::Delete()
{
    CheckActive();
    // Pending changes are discarded, not posted, before the row goes.
    if (state_ == TDataSetState::Insert || state_ == TDataSetState::Edit)
        Cancel();
    if (view_.empty())
        Fail(QStringLiteral("cannot delete from an empty dataset"));
    const QStringList keys = PrimaryKeyFields();
    const int row = view_[current_];
    // The server goes first; if this throws, the row stays in memory as well.
    connection_.Execute(QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(connection_.QuoteIdentifier(UpdateTableName()), KeyCondition(keys)),
                        KeyValues(rows_[row], keys));
    rows_.erase(rows_.begin() + row);
    // Erasing row 2 of 5 turns rows 3 and 4 into 2 and 3, so view_ is rebuilt. The deleted row
    // cannot be kept, hence -1 to stay at the same position.
    RebuildView(-1);
    bof_ = eof_ = view_.empty();
    CalcAll();
    NotifyChange();
}

} // namespace oxlet
