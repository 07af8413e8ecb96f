#pragma once
// The station's datasets: a query (SQL text set at run time, named parameters) or a whole
// table, read into memory on Open, with client-side order (index fields), a filter, calculated
// fields filled by a handler, field access by name, navigation, and editing that writes each
// posted row back by its primary key with bound parameters.
//
//   q.Close();
//   q.SetSQL({"Select * FROM OxletTrainings", "Where ClientID= :ClientID AND TrainID= :TrainID"});
//   q.ParamByName("ClientID").SetAsInteger(id);
//   q.Open();
//   for (q.First(); !q.Eof(); q.Next()) total += q.FieldByName("Units1").AsInteger();
//
// Field and parameter names are matched without regard to case. Errors (unknown field, SQL
// error, editing in the wrong state) throw EDatabaseError.

#include "data/DatabaseError.h"
#include "data/DateTime.h"
#include "data/DbConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace oxlet {

class TFilterExpression;

enum class TFieldType { Unknown, Integer, LargeInt, WideString, DateTime, Date, Time, Float, Blob };

enum class TFieldKind { Data, Calculated };

enum class TDataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// A declared ("persistent") field. When a dataset has declared fields, exactly those exist:
// the data fields must be columns of the result, the calculated ones are filled by the
// OnCalcFields handler.
struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::Unknown;
    int size = 0; // characters of a string field; 0: no limit
    TFieldKind kind = TFieldKind::Data;
    QString displayFormat; // float fields, e.g. "###.0"
    bool rightAligned = false;

    static TFieldDef Data(const QString& name, TFieldType type, int size = 0)
    {
        return {name, type, size, TFieldKind::Data, {}, false};
    }
    static TFieldDef Calc(const QString& name, TFieldType type, int size = 0)
    {
        return {name, type, size, TFieldKind::Calculated, {}, false};
    }
};

class TDbDataSet;

// One field of the current row. A light handle: it stays valid while the dataset keeps its
// field list (until the next Open).
// A value as a field shows it as text (AsString): empty for NULL, dates "yyyy-MM-dd", times
// "HH:mm:ss", date-times "yyyy-MM-dd HH:mm:ss", reals with up to 15 digits.
QString ValueText(const QVariant& value);

class TDbField {
public:
    TDbField(TDbDataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}

    const QString& FieldName() const;
    TFieldType DataType() const;
    int Size() const;
    bool Calculated() const;
    const QString& DisplayFormat() const;
    bool RightAligned() const;
    int Index() const { return index_; }

    bool IsNull() const;
    QVariant Value() const;
    // Conversions as a data-aware client expects: null reads as 0, "", 0.0 or 30 Dec 1899;
    // a text that is not a number throws EDatabaseError.
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    QString AsString() const;
    double AsFloat() const;
    bool AsBoolean() const;
    // Date, time and date-time columns; a time alone gives the fraction of a day.
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The text a grid shows: AsString, or the display format applied to a float.
    QString DisplayText() const;

    // Setting a data field needs Edit or Insert state; a calculated field may only be set by
    // the OnCalcFields handler. A text longer than a calculated field's size is cut.
    void SetValue(const QVariant& value);
    void SetAsInteger(int32_t value) { SetValue(QVariant::fromValue(value)); }
    void SetAsLargeInt(int64_t value) { SetValue(QVariant::fromValue<qlonglong>(value)); }
    void SetAsString(const QString& value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(QVariant::fromValue<int32_t>(value ? 1 : 0)); }
    void SetAsDateTime(TDateTime value);
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsBytes(const QByteArray& value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

private:
    TDbDataSet* dataSet_;
    int index_;
};

// A named parameter of a query (":name" in the SQL text). The same name may appear several
// times; all places take the one value. An unset parameter is bound as NULL.
class TDbParam {
public:
    explicit TDbParam(const QString& name) : name_(name) {}
    const QString& Name() const { return name_; }
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }

    void SetValue(const QVariant& value) { value_ = value; }
    void SetAsInteger(int32_t value) { value_ = QVariant::fromValue(value); }
    void SetAsLargeInt(int64_t value) { value_ = QVariant::fromValue<qlonglong>(value); }
    void SetAsString(const QString& value) { value_ = value; }
    void SetAsFloat(double value) { value_ = value; }
    void SetAsDateTime(TDateTime value);
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsBytes(const QByteArray& value) { value_ = value; }
    void Clear() { value_ = QVariant(); }

private:
    QString name_;
    QVariant value_;
};

class TDbDataSet {
public:
    using CalcFieldsHandler = std::function<void(TDbDataSet&)>;
    using ChangeListener = std::function<void(TDbDataSet&)>;

    TDbDataSet(TDbConnection& connection, const QString& name);
    virtual ~TDbDataSet();
    TDbDataSet(const TDbDataSet&) = delete;
    TDbDataSet& operator=(const TDbDataSet&) = delete;

    const QString& Name() const { return name_; }
    TDbConnection& Connection() const { return connection_; }

    // --- design-time settings ---------------------------------------------------------------
    void SetFieldDefs(std::vector<TFieldDef> defs);
    const std::vector<TFieldDef>& FieldDefs() const { return declared_; }
    void SetOnCalcFields(CalcFieldsHandler handler) { onCalcFields_ = std::move(handler); }
    // "ClientID;TestNumber": rows are kept in this order (ascending, stable; "Name DESC" for
    // descending). Empty: the server's order. Names that are not fields of the current result
    // are passed over. Takes effect at once on an open dataset.
    void SetIndexFieldNames(const QString& fields);
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    // A filter expression evaluated here, never sent to the server: comparisons of a field with
    // a number or a quoted text (=, <>, <, <=, >, >=), IS NULL, AND, OR, NOT and parentheses,
    // keywords in any case, e.g. "InUse=1 AND Location =3".
    void SetFilter(const QString& expression);
    const QString& Filter() const { return filter_; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return filtered_; }

    // --- life ---------------------------------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Reads the rows again, staying on the same record number where possible.
    void Refresh();
    TDataSetState State() const { return state_; }

    // --- navigation (over the rows that pass the filter, in index order) ----------------------
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return view_.empty(); }
    int RecordCount() const { return static_cast<int>(view_.size()); }
    // Position of the current row from 1; 0 when there is none.
    int RecNo() const { return current_ < 0 ? 0 : current_ + 1; }
    void SetRecNo(int recNo);
    // Moves to the first row whose fields ("A" or "A;B") equal the values; false (and no move)
    // when there is none. Numbers compare by value, texts exactly.
    bool Locate(const QString& keyFields, const QVariant& value);
    bool Locate(const QString& keyFields, const QVariantList& values);

    // --- fields --------------------------------------------------------------------------------
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TDbField Fields(int index);
    // Throws EDatabaseError "<dataset>: field 'X' not found".
    TDbField FieldByName(const QString& name);
    std::optional<TDbField> FindField(const QString& name);
    QStringList FieldNames() const;

    // --- editing ---------------------------------------------------------------------------------
    void Edit();
    void Append();
    void Insert();
    // Writes the row: UPDATE by primary key of the changed fields, or INSERT of the set fields
    // (an auto-increment key is read back with the row's defaults). Throws on failure and stays
    // in Edit/Insert state so the caller can Cancel.
    void Post();
    void Cancel();
    // Deletes the current row by its primary key.
    void Delete();

    // Runs the calculated-field handler again for every row.
    void RecalcFields();

    // Called after Open, Close, a move to another row and a change of rows (grids, details).
    int AddChangeListener(ChangeListener listener);
    void RemoveChangeListener(int id);

protected:
    struct TStatement {
        QString sql;
        QVariantList values;
    };
    // The SELECT that Open runs.
    virtual TStatement SelectStatement() const = 0;
    // The table that Post and Delete write to.
    virtual QString UpdateTableName() const = 0;
    // Values a new row starts with (a detail table fills its link field).
    virtual void InitNewRow(QVector<QVariant>& /*row*/) {}
    // Whether a row belongs to the dataset beyond the filter (a detail table's link).
    virtual bool RowBelongs(const QVector<QVariant>& /*row*/) const { return true; }
    void NotifyChange();

private:
    friend class TDbField;
    struct TFieldInfo {
        QString name;
        TFieldType type = TFieldType::Unknown;
        int size = 0;
        bool calculated = false;
        QString displayFormat;
        bool rightAligned = false;
        int column = -1; // column of the result for a data field
    };

    QVector<QVariant>& CurrentRow();
    const QVector<QVariant>* CurrentRowOrNull() const;
    QVariant ReadValue(int index) const;
    void WriteValue(int index, const QVariant& value);
    void CheckActive() const;
    void CheckBrowseMode();
    void BuildFields(const TResultSet& result);
    // Rows that pass, in index order; stays on row keepRow when it passes, else on the same
    // position as before.
    void RebuildView(int keepRow);
    void StartInsert(int position);
    [[noreturn]] void Fail(const QString& what) const;
    bool PassesFilter(const QVector<QVariant>& row) const;
    void SortView();
    void CalcAll();
    void CompileFilter();
    void Fetch();
    int IndexOfField(const QString& name) const;
    QStringList PrimaryKeyFields();
    void LoadRowFromServer(int row);
    QVariantList KeyValues(const QVector<QVariant>& row, const QStringList& keys) const;
    QString KeyCondition(const QStringList& keys) const;

    TDbConnection& connection_;
    QString name_;
    std::vector<TFieldDef> declared_;
    CalcFieldsHandler onCalcFields_;
    QString indexFieldNames_;
    QString filter_;
    bool filtered_ = false;
    std::unique_ptr<TFilterExpression> compiledFilter_;

    std::vector<TFieldInfo> fields_;
    std::vector<QVector<QVariant>> rows_; // every fetched row, data and calculated values
    std::vector<int> view_;               // rows that pass, in index order
    int current_ = -1;                    // position in view_
    bool bof_ = true;
    bool eof_ = true;
    TDataSetState state_ = TDataSetState::Inactive;
    TDataSetState stateBeforeCalc_ = TDataSetState::Inactive;
    QVector<QVariant> editBuffer_;
    std::vector<bool> modified_;
    int editRow_ = -1;       // row in rows_ being edited; -1 while inserting
    int insertAt_ = -1;      // position in view_ for an inserted row
    QStringList primaryKey_; // key columns of primaryKeyTable_
    QString primaryKeyTable_;
    std::map<int, ChangeListener> listeners_;
    int nextListenerId_ = 1;
};

// A dataset over SQL text set at run time.
class TDbQuery : public TDbDataSet {
public:
    TDbQuery(TDbConnection& connection, const QString& name, const QString& sql = {});

    // Replacing the text keeps the values of parameters whose names remain.
    void SetSQL(const QString& sql);
    void SetSQL(std::initializer_list<QString> lines);
    void AddSQL(const QString& line);
    void ClearSQL();
    const QString& SQLText() const { return sql_; }

    // Throws EDatabaseError when the text has no parameter of that name.
    TDbParam& ParamByName(const QString& name);
    TDbParam* FindParam(const QString& name);
    int ParamCount() const { return static_cast<int>(params_.size()); }
    // Checks the text (a parameter place that cannot be parsed throws); statements are
    // prepared by the server on each run.
    void Prepare();

    // Runs a statement that returns no rows; the number of rows it changed.
    int64_t ExecSQL();
    // Auto-increment value of the last INSERT run by ExecSQL (null when none).
    const QVariant& LastInsertId() const { return lastInsertId_; }

protected:
    TStatement SelectStatement() const override;
    QString UpdateTableName() const override;

private:
    TStatement Bound() const;
    void ParseParams();

    QString sql_;
    QString positionalSql_;
    QStringList occurrences_;
    QString parseError_;
    std::vector<TDbParam> params_;
    QVariant lastInsertId_;
};

class TDbDataSource;

// A whole table. As the detail of a master data source it holds only the rows whose detail
// field equals the master's current value, and follows the master as it moves.
class TDbTable : public TDbDataSet {
public:
    TDbTable(TDbConnection& connection, const QString& name, const QString& tableName = {});
    ~TDbTable() override;

    void SetTableName(const QString& table) { tableName_ = table; }
    const QString& TableName() const { return tableName_; }

    void SetMasterSource(TDbDataSource* master, const QString& masterField, const QString& detailField);
    TDbDataSource* MasterSource() const { return master_; }

protected:
    TStatement SelectStatement() const override;
    QString UpdateTableName() const override { return tableName_; }
    void InitNewRow(QVector<QVariant>& row) override;

private:
    void MasterChanged();
    std::optional<QVariant> MasterValue() const;

    QString tableName_;
    TDbDataSource* master_ = nullptr;
    QString masterField_;
    QString detailField_;
    int masterListener_ = 0;
};

// Binds a dataset to a grid or a detail table.
class TDbDataSource {
public:
    explicit TDbDataSource(TDbDataSet* dataSet = nullptr) : dataSet_(dataSet) {}
    TDbDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDbDataSet* dataSet) { dataSet_ = dataSet; }

private:
    TDbDataSet* dataSet_;
};

} // namespace oxlet
