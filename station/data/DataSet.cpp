#include "data/DataSet.h"

#include "data/FilterExpression.h"
#include "data/Rounding.h"
#include "data/SqlText.h"
#include "data/ValueKinds.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace oxlet {

namespace {

bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

TFieldType TypeOf(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return TFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QString:
        return TFieldType::WideString;
    case QMetaType::QDate:
        return TFieldType::Date;
    case QMetaType::QTime:
        return TFieldType::Time;
    case QMetaType::QDateTime:
        return TFieldType::DateTime;
    case QMetaType::QByteArray:
        return TFieldType::Blob;
    default:
        return TFieldType::Unknown;
    }
}

// Delphi-style float formats of the grids: "###.0", "0.00", "#,##0.0" (grouping ignored).
QString FormatFloat(double value, const QString& format)
{
    const int dot = format.indexOf(QLatin1Char('.'));
    const QString before = dot < 0 ? format : format.left(dot);
    const QString after = dot < 0 ? QString() : format.mid(dot + 1);
    const int decimals = static_cast<int>(after.count(QLatin1Char('0')) + after.count(QLatin1Char('#')));
    const int minDecimals = static_cast<int>(after.count(QLatin1Char('0')));
    const int minInt = static_cast<int>(before.count(QLatin1Char('0')));

    QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString intPart = digits;
    QString frac;
    if (const int p = digits.indexOf(QLatin1Char('.')); p >= 0) {
        intPart = digits.left(p);
        frac = digits.mid(p + 1);
    }
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    const bool negative = value < 0 && (intPart.count(QLatin1Char('0')) != intPart.size() || frac.count(QLatin1Char('0')) != frac.size());
    QString result = negative ? QStringLiteral("-") : QString();
    result += intPart;
    if (!frac.isEmpty()) {
        const QString sep = QLocale().decimalPoint();
        result += sep.isEmpty() ? QStringLiteral(".") : sep;
        result += frac;
    }
    return result;
}

} // namespace

// --- TDbField -------------------------------------------------------------------------------------

const QString& TDbField::FieldName() const { return dataSet_->fields_[index_].name; }
TFieldType TDbField::DataType() const { return dataSet_->fields_[index_].type; }
int TDbField::Size() const { return dataSet_->fields_[index_].size; }
bool TDbField::Calculated() const { return dataSet_->fields_[index_].calculated; }
const QString& TDbField::DisplayFormat() const { return dataSet_->fields_[index_].displayFormat; }
bool TDbField::RightAligned() const { return dataSet_->fields_[index_].rightAligned; }

QVariant TDbField::Value() const
{
    return dataSet_->ReadValue(index_);
}

bool TDbField::IsNull() const
{
    return IsNullValue(Value());
}

int64_t TDbField::AsLargeInt() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return 0;
    if (IsIntegerValue(v))
        return v.toLongLong();
    if (IsRealValue(v))
        return RoundHalfEven(v.toDouble());
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    dataSet_->Fail(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), FieldName()));
}

int32_t TDbField::AsInteger() const
{
    return static_cast<int32_t>(AsLargeInt());
}

double TDbField::AsFloat() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return 0.0;
    if (IsNumericValue(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    dataSet_->Fail(QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(v.toString(), FieldName()));
}

bool TDbField::AsBoolean() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return AsLargeInt() != 0;
}

QString ValueText(const QVariant& v)
{
    if (IsNullValue(v))
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString TDbField::AsString() const
{
    return ValueText(Value());
}

TDateTime TDbField::AsDateTime() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return TDateTime();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return TDateTime::FromQDateTime(v.toDateTime());
    case QMetaType::QDate:
        return TDateTime::FromQDate(v.toDate());
    case QMetaType::QTime:
        return TDateTime::FromQTime(v.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return TDateTime(v.toDouble());
    case QMetaType::QString: {
        const QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (dt.isValid())
            return TDateTime::FromQDateTime(dt);
        const QDate d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        if (d.isValid())
            return TDateTime::FromQDate(d);
        const QTime t = QTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (t.isValid())
            return TDateTime::FromQTime(t);
        break;
    }
    default:
        break;
    }
    dataSet_->Fail(QStringLiteral("'%1' is not a valid date and time for field '%2'").arg(v.toString(), FieldName()));
}

QByteArray TDbField::AsBytes() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return {};
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

QString TDbField::DisplayText() const
{
    const auto& info = dataSet_->fields_[index_];
    if (info.type == TFieldType::Float && !info.displayFormat.isEmpty() && !IsNull())
        return FormatFloat(AsFloat(), info.displayFormat);
    return AsString();
}

void TDbField::SetValue(const QVariant& value)
{
    dataSet_->WriteValue(index_, value);
}

void TDbField::SetAsDateTime(TDateTime value)
{
    SetValue(value.ToQDateTime());
}

void TDbField::SetAsDate(TDateTime value)
{
    SetValue(value.ToQDate());
}

void TDbField::SetAsTime(TDateTime value)
{
    SetValue(value.ToQTime());
}

// --- TDbParam -------------------------------------------------------------------------------------

void TDbParam::SetAsDateTime(TDateTime value) { value_ = value.ToQDateTime(); }
void TDbParam::SetAsDate(TDateTime value) { value_ = value.ToQDate(); }
void TDbParam::SetAsTime(TDateTime value) { value_ = value.ToQTime(); }

// --- TDbDataSet -----------------------------------------------------------------------------------

TDbDataSet::TDbDataSet(TDbConnection& connection, const QString& name) : connection_(connection), name_(name) {}

TDbDataSet::~TDbDataSet() = default;

void TDbDataSet::Fail(const QString& what) const
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(name_, what));
}

void TDbDataSet::SetFieldDefs(std::vector<TFieldDef> defs)
{
    if (Active())
        Fail(QStringLiteral("cannot change the fields of an open dataset"));
    declared_ = std::move(defs);
}

void TDbDataSet::SetIndexFieldNames(const QString& fields)
{
    indexFieldNames_ = fields;
    if (Active() && state_ == TDataSetState::Browse) {
        RebuildView(current_ >= 0 ? view_[current_] : -1);
        CalcAll();
        NotifyChange();
    }
}

void TDbDataSet::SetFilter(const QString& expression)
{
    filter_ = expression;
    if (Active()) {
        CheckBrowseMode();
        CompileFilter();
        RebuildView(current_ >= 0 ? view_[current_] : -1);
        CalcAll();
        NotifyChange();
    }
}

void TDbDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    filtered_ = filtered;
    if (Active()) {
        CheckBrowseMode();
        CompileFilter();
        RebuildView(current_ >= 0 ? view_[current_] : -1);
        CalcAll();
        NotifyChange();
    }
}

void TDbDataSet::CompileFilter()
{
    compiledFilter_.reset();
    if (!filtered_)
        return;
    compiledFilter_ = TFilterExpression::Compile(filter_, [this](const QString& name) {
        const int index = IndexOfField(name);
        return index >= 0 && fields_[index].calculated ? -1 : index;
    });
}

void TDbDataSet::BuildFields(const TResultSet& result)
{
    std::vector<TFieldInfo> fields;
    auto columnOf = [&](const QString& name) {
        for (size_t c = 0; c < result.columns.size(); ++c)
            if (result.columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(c);
        return -1;
    };
    if (declared_.empty()) {
        for (size_t c = 0; c < result.columns.size(); ++c) {
            TFieldInfo info;
            info.name = result.columns[c].name;
            info.type = TypeOf(result.columns[c].type);
            info.column = static_cast<int>(c);
            fields.push_back(info);
        }
    } else {
        for (const TFieldDef& def : declared_) {
            TFieldInfo info;
            info.name = def.name;
            info.type = def.type;
            info.size = def.size;
            info.calculated = def.kind == TFieldKind::Calculated;
            info.displayFormat = def.displayFormat;
            info.rightAligned = def.rightAligned;
            if (!info.calculated) {
                info.column = columnOf(def.name);
                if (info.column < 0)
                    Fail(QStringLiteral("field '%1' not found").arg(def.name));
            }
            fields.push_back(info);
        }
    }
    fields_ = std::move(fields);
}

void TDbDataSet::Fetch()
{
    const TStatement statement = SelectStatement();
    TResultSet result = connection_.Select(statement.sql, statement.values);
    BuildFields(result);
    rows_.clear();
    rows_.reserve(result.rows.size());
    for (auto& source : result.rows) {
        QVector<QVariant> row(static_cast<int>(fields_.size()));
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].column >= 0)
                row[static_cast<int>(i)] = source.value(fields_[i].column);
        rows_.push_back(std::move(row));
    }
}

void TDbDataSet::Open()
{
    if (Active())
        return;
    try {
        Fetch();
        CompileFilter();
    } catch (...) {
        fields_.clear();
        rows_.clear();
        view_.clear();
        compiledFilter_.reset();
        throw;
    }
    state_ = TDataSetState::Browse;
    current_ = -1;
    RebuildView(-1);
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    CalcAll();
    NotifyChange();
}

void TDbDataSet::Close()
{
    if (!Active())
        return;
    state_ = TDataSetState::Inactive;
    fields_.clear();
    rows_.clear();
    view_.clear();
    editBuffer_.clear();
    modified_.clear();
    compiledFilter_.reset();
    current_ = -1;
    bof_ = eof_ = true;
    NotifyChange();
}

void TDbDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    Fetch();
    CompileFilter();
    RebuildView(-1);
    bof_ = eof_ = view_.empty();
    CalcAll();
    NotifyChange();
}

void TDbDataSet::CheckActive() const
{
    if (!Active())
        Fail(QStringLiteral("cannot perform this operation on a closed dataset"));
}

void TDbDataSet::CheckBrowseMode()
{
    CheckActive();
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        Post();
}

bool TDbDataSet::PassesFilter(const QVector<QVariant>& row) const
{
    return !filtered_ || !compiledFilter_ || compiledFilter_->Matches(row);
}

void TDbDataSet::SortView()
{
    if (indexFieldNames_.trimmed().isEmpty())
        return;
    struct Key {
        int field;
        bool descending;
    };
    std::vector<Key> keys;
    for (QString part : indexFieldNames_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool descending = false;
        if (part.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            part.chop(5);
        } else if (part.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            part.chop(4);
        }
        // A query whose SQL was replaced may lack an index column; it keeps the other keys.
        const int field = IndexOfField(part.trimmed());
        if (field >= 0)
            keys.push_back({field, descending});
    }
    if (keys.empty())
        return;
    std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
        for (const Key& key : keys) {
            const int c = CompareFieldValues(rows_[a][key.field], rows_[b][key.field], true);
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

void TDbDataSet::RebuildView(int keepRow)
{
    const int oldPosition = current_;
    view_.clear();
    for (size_t r = 0; r < rows_.size(); ++r)
        if (RowBelongs(rows_[r]) && PassesFilter(rows_[r]))
            view_.push_back(static_cast<int>(r));
    SortView();
    current_ = -1;
    if (keepRow >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keepRow);
        if (it != view_.end())
            current_ = static_cast<int>(it - view_.begin());
    }
    if (current_ < 0 && !view_.empty())
        current_ = std::clamp(oldPosition, 0, static_cast<int>(view_.size()) - 1);
}

void TDbDataSet::CalcAll()
{
    if (!onCalcFields_ || view_.empty())
        return;
    const int savedCurrent = current_;
    const TDataSetState savedState = state_;
    struct Restore {
        TDbDataSet& ds;
        int current;
        TDataSetState state;
        ~Restore()
        {
            ds.current_ = current;
            ds.state_ = state;
        }
    } restore{*this, savedCurrent, savedState};
    for (size_t position = 0; position < view_.size(); ++position) {
        current_ = static_cast<int>(position);
        QVector<QVariant>& row = rows_[view_[position]];
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].calculated)
                row[static_cast<int>(i)] = QVariant();
        state_ = TDataSetState::CalcFields;
        onCalcFields_(*this);
    }
}

void TDbDataSet::RecalcFields()
{
    CheckActive();
    CalcAll();
    NotifyChange();
}

const QVector<QVariant>* TDbDataSet::CurrentRowOrNull() const
{
    if (current_ < 0 || current_ >= static_cast<int>(view_.size()))
        return nullptr;
    return &rows_[view_[current_]];
}

QVector<QVariant>& TDbDataSet::CurrentRow()
{
    if (current_ < 0 || current_ >= static_cast<int>(view_.size()))
        Fail(QStringLiteral("no current record"));
    return rows_[view_[current_]];
}

QVariant TDbDataSet::ReadValue(int index) const
{
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        return editBuffer_.value(index);
    const QVector<QVariant>* row = CurrentRowOrNull();
    return row ? row->value(index) : QVariant();
}

void TDbDataSet::WriteValue(int index, const QVariant& value)
{
    const TFieldInfo& info = fields_[index];
    QVariant stored = value;
    if (info.calculated && info.type == TFieldType::WideString && info.size > 0 && !IsNullValue(value)) {
        const QString text = value.toString();
        stored = text.size() > info.size ? text.left(info.size) : text;
    }
    if (state_ == TDataSetState::CalcFields) {
        if (!info.calculated)
            Fail(QStringLiteral("field '%1' cannot be modified while calculated fields are computed").arg(info.name));
        CurrentRow()[index] = stored;
        return;
    }
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
        editBuffer_[index] = stored;
        modified_[index] = true;
        return;
    }
    Fail(QStringLiteral("dataset not in edit or insert mode"));
}

int TDbDataSet::IndexOfField(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TDbField TDbDataSet::Fields(int index)
{
    CheckActive();
    if (index < 0 || index >= FieldCount())
        Fail(QStringLiteral("field index %1 out of range").arg(index));
    return TDbField(this, index);
}

TDbField TDbDataSet::FieldByName(const QString& name)
{
    CheckActive();
    const int index = IndexOfField(name);
    if (index < 0)
        Fail(QStringLiteral("field '%1' not found").arg(name));
    return TDbField(this, index);
}

std::optional<TDbField> TDbDataSet::FindField(const QString& name)
{
    const int index = Active() ? IndexOfField(name) : -1;
    if (index < 0)
        return std::nullopt;
    return TDbField(this, index);
}

QStringList TDbDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names.append(f.name);
    return names;
}

// --- navigation -------------------------------------------------------------------------------

void TDbDataSet::First()
{
    CheckBrowseMode();
    const int before = current_;
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    if (before != current_)
        NotifyChange();
}

void TDbDataSet::Last()
{
    CheckBrowseMode();
    const int before = current_;
    current_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    if (before != current_)
        NotifyChange();
}

void TDbDataSet::Next()
{
    CheckBrowseMode();
    if (current_ + 1 < static_cast<int>(view_.size())) {
        ++current_;
        bof_ = eof_ = false;
        NotifyChange();
    } else {
        eof_ = true;
    }
}

void TDbDataSet::Prior()
{
    CheckBrowseMode();
    if (current_ > 0) {
        --current_;
        bof_ = eof_ = false;
        NotifyChange();
    } else {
        bof_ = true;
    }
}

void TDbDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (view_.empty())
        return;
    const int position = std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1;
    bof_ = eof_ = false;
    if (position != current_) {
        current_ = position;
        NotifyChange();
    }
}

bool TDbDataSet::Locate(const QString& keyFields, const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QVariantList)
        return Locate(keyFields, value.toList());
    return Locate(keyFields, QVariantList{value});
}

bool TDbDataSet::Locate(const QString& keyFields, const QVariantList& values)
{
    CheckBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        Fail(QStringLiteral("locate on %1 fields with %2 values").arg(names.size()).arg(values.size()));
    std::vector<int> indexes;
    for (const QString& name : names) {
        const int index = IndexOfField(name.trimmed());
        if (index < 0)
            Fail(QStringLiteral("field '%1' not found").arg(name.trimmed()));
        indexes.push_back(index);
    }
    for (size_t position = 0; position < view_.size(); ++position) {
        const QVector<QVariant>& row = rows_[view_[position]];
        bool match = true;
        for (size_t k = 0; k < indexes.size() && match; ++k)
            match = CompareFieldValues(row[indexes[k]], values[static_cast<int>(k)]) == 0;
        if (match) {
            const bool moved = current_ != static_cast<int>(position);
            current_ = static_cast<int>(position);
            bof_ = eof_ = false;
            if (moved)
                NotifyChange();
            return true;
        }
    }
    return false;
}

// --- editing ----------------------------------------------------------------------------------

void TDbDataSet::Edit()
{
    CheckActive();
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert)
        return;
    if (view_.empty()) {
        Append();
        return;
    }
    editRow_ = view_[current_];
    editBuffer_ = rows_[editRow_];
    modified_.assign(fields_.size(), false);
    state_ = TDataSetState::Edit;
}

void TDbDataSet::StartInsert(int position)
{
    editBuffer_ = QVector<QVariant>(static_cast<int>(fields_.size()));
    InitNewRow(editBuffer_);
    modified_.assign(fields_.size(), false);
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
    if (primaryKeyTable_.compare(table, Qt::CaseInsensitive) != 0 || primaryKey_.isEmpty()) {
        primaryKey_ = connection_.PrimaryKey(table);
        primaryKeyTable_ = table;
    }
    if (primaryKey_.isEmpty())
        Fail(QStringLiteral("table %1 has no primary key; rows cannot be written back").arg(table));
    for (const QString& key : primaryKey_)
        if (IndexOfField(key) < 0)
            Fail(QStringLiteral("key column '%1' of table %2 is not a field; rows cannot be written back").arg(key, table));
    return primaryKey_;
}

QVariantList TDbDataSet::KeyValues(const QVector<QVariant>& row, const QStringList& keys) const
{
    QVariantList values;
    for (const QString& key : keys) {
        const QVariant v = row.value(IndexOfField(key));
        if (IsNullValue(v))
            Fail(QStringLiteral("key column '%1' is empty").arg(key));
        values.append(v);
    }
    return values;
}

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
    const TResultSet result = connection_.Select(
        QStringLiteral("SELECT * FROM %1 WHERE %2").arg(connection_.QuoteIdentifier(UpdateTableName()), KeyCondition(keys)),
        KeyValues(rows_[row], keys));
    if (result.rows.empty())
        return;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].calculated)
            continue;
        for (size_t c = 0; c < result.columns.size(); ++c)
            if (result.columns[c].name.compare(fields_[i].name, Qt::CaseInsensitive) == 0)
                rows_[row][static_cast<int>(i)] = result.rows.front().value(static_cast<int>(c));
    }
}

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
            values.append(KeyValues(rows_[row], keys));
            const TExecResult result = connection_.Execute(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedTable, assignments.join(QStringLiteral(", ")), KeyCondition(keys)),
                values);
            if (result.rowsAffected == 0)
                Fail(QStringLiteral("the row to update was not found in %1 (deleted meanwhile?)").arg(table));
        }
        wrote = !assignments.isEmpty();
        rows_[row] = editBuffer_;
    } else {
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
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedTable, columns.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))),
            values);
        if (keys.size() == 1) {
            const int keyIndex = IndexOfField(keys.front());
            if (IsNullValue(editBuffer_[keyIndex]) && result.lastInsertId.isValid() && !result.lastInsertId.isNull())
                editBuffer_[keyIndex] = result.lastInsertId;
        }
        // Keep an inserted row where it was put among the rows of the server's order.
        int at = static_cast<int>(rows_.size());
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
    RebuildView(row);
    bof_ = eof_ = false;
    // Read the row back: server defaults, conversions and an auto-increment key become visible.
    if (wrote) {
        LoadRowFromServer(row);
        RebuildView(row);
    }
    CalcAll();
    NotifyChange();
}

void TDbDataSet::Delete()
{
    CheckActive();
    if (state_ == TDataSetState::Insert || state_ == TDataSetState::Edit)
        Cancel();
    if (view_.empty())
        Fail(QStringLiteral("cannot delete from an empty dataset"));
    const QStringList keys = PrimaryKeyFields();
    const int row = view_[current_];
    connection_.Execute(QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(connection_.QuoteIdentifier(UpdateTableName()), KeyCondition(keys)),
                        KeyValues(rows_[row], keys));
    rows_.erase(rows_.begin() + row);
    RebuildView(-1);
    bof_ = eof_ = view_.empty();
    CalcAll();
    NotifyChange();
}

// --- listeners --------------------------------------------------------------------------------

int TDbDataSet::AddChangeListener(ChangeListener listener)
{
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void TDbDataSet::RemoveChangeListener(int id)
{
    listeners_.erase(id);
}

void TDbDataSet::NotifyChange()
{
    // A listener may add or remove listeners; call the ones present now.
    std::vector<int> ids;
    for (const auto& entry : listeners_)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            const ChangeListener listener = it->second;
            listener(*this);
        }
    }
}

// --- TDbQuery -------------------------------------------------------------------------------------

TDbQuery::TDbQuery(TDbConnection& connection, const QString& name, const QString& sql) : TDbDataSet(connection, name)
{
    SetSQL(sql);
}

void TDbQuery::SetSQL(const QString& sql)
{
    Close();
    sql_ = sql;
    ParseParams();
}

void TDbQuery::SetSQL(std::initializer_list<QString> lines)
{
    QStringList list;
    for (const QString& line : lines)
        list.append(line);
    SetSQL(list.join(QLatin1Char('\n')));
}

void TDbQuery::AddSQL(const QString& line)
{
    SetSQL(sql_.isEmpty() ? line : sql_ + QLatin1Char('\n') + line);
}

void TDbQuery::ClearSQL()
{
    SetSQL(QString());
}

void TDbQuery::ParseParams()
{
    const TParsedSql parsed = ParseNamedParameters(sql_);
    positionalSql_ = parsed.positional;
    occurrences_ = parsed.occurrences;
    parseError_ = parsed.error;
    std::vector<TDbParam> params;
    for (const QString& name : parsed.names) {
        TDbParam param(name);
        for (const TDbParam& old : params_)
            if (old.Name().compare(name, Qt::CaseInsensitive) == 0)
                param.SetValue(old.Value());
        params.push_back(param);
    }
    params_ = std::move(params);
}

TDbParam* TDbQuery::FindParam(const QString& name)
{
    for (TDbParam& param : params_)
        if (param.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    return nullptr;
}

TDbParam& TDbQuery::ParamByName(const QString& name)
{
    TDbParam* param = FindParam(name);
    if (!param)
        throw EDatabaseError(QStringLiteral("%1: parameter '%2' not found").arg(Name(), name));
    return *param;
}

void TDbQuery::Prepare()
{
    if (sql_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no SQL statement").arg(Name()));
    if (!parseError_.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(Name(), parseError_));
}

TDbDataSet::TStatement TDbQuery::Bound() const
{
    if (sql_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no SQL statement").arg(Name()));
    if (!parseError_.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(Name(), parseError_));
    TStatement statement;
    statement.sql = positionalSql_;
    for (const QString& name : occurrences_) {
        QVariant value;
        for (const TDbParam& param : params_)
            if (param.Name().compare(name, Qt::CaseInsensitive) == 0)
                value = param.Value();
        statement.values.append(value);
    }
    return statement;
}

TDbDataSet::TStatement TDbQuery::SelectStatement() const
{
    return Bound();
}

QString TDbQuery::UpdateTableName() const
{
    return FirstTableOf(sql_);
}

int64_t TDbQuery::ExecSQL()
{
    const TStatement statement = Bound();
    const TExecResult result = Connection().Execute(statement.sql, statement.values);
    lastInsertId_ = result.lastInsertId;
    return result.rowsAffected;
}

// --- TDbTable -------------------------------------------------------------------------------------

TDbTable::TDbTable(TDbConnection& connection, const QString& name, const QString& tableName)
    : TDbDataSet(connection, name), tableName_(tableName)
{
}

TDbTable::~TDbTable()
{
    if (master_ && master_->DataSet())
        master_->DataSet()->RemoveChangeListener(masterListener_);
}

void TDbTable::SetMasterSource(TDbDataSource* master, const QString& masterField, const QString& detailField)
{
    if (master_ && master_->DataSet())
        master_->DataSet()->RemoveChangeListener(masterListener_);
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    masterListener_ = 0;
    if (master_ && master_->DataSet())
        masterListener_ = master_->DataSet()->AddChangeListener([this](TDbDataSet&) { MasterChanged(); });
}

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
        statement.sql += QStringLiteral(" WHERE ") + Connection().QuoteIdentifier(detailField_) + QStringLiteral(" = ?");
        const auto value = MasterValue();
        statement.values.append(value ? *value : QVariant()); // null: no rows
    }
    return statement;
}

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
