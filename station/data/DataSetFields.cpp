// Fields of a dataset: the field objects, parameter values, the field layout built from a result
// and the values of the current record.
#include "data/DataSet.h"

#include "data/Rounding.h"
#include "data/ValueKinds.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace oxlet {

namespace {

// Maps a column's Qt type to the field type BuildFields uses when no fields were declared. Types
// without a case, such as QUuid, become Unknown; booleans count as Integer, so AsBoolean can test
// them against zero.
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
    // Only the zeros and hashes around the point count. "0.0#" gives decimals 2, minDecimals 1 and
    // minInt 1, so 2.5 is first printed as "2.50" and then trimmed to "2.5".
    const int dot = format.indexOf(QLatin1Char('.'));
    const QString before = dot < 0 ? format : format.left(dot);
    const QString after = dot < 0 ? QString() : format.mid(dot + 1);
    const int decimals = static_cast<int>(after.count(QLatin1Char('0')) + after.count(QLatin1Char('#')));
    const int minDecimals = static_cast<int>(after.count(QLatin1Char('0')));
    const int minInt = static_cast<int>(before.count(QLatin1Char('0')));

    // The sign is taken off here and put back below, so that the padding and trimming only deal
    // with digits. QString::number writes '.' whatever the locale, which the search for the point
    // relies on.
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString intPart = digits;
    QString frac;
    if (const int p = digits.indexOf(QLatin1Char('.')); p >= 0) {
        intPart = digits.left(p);
        frac = digits.mid(p + 1);
    }
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Without a '0' before the point a lone zero is dropped: 0.5 in "###.0" shows as ".5", and 0
    // in "#.#" leaves an empty text.
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    // A value that rounds to nothing but zeros loses its minus: -0.04 in "0.0" shows "0.0", not
    // "-0.0".
    const bool negative =
        value < 0 && (intPart.count(QLatin1Char('0')) != intPart.size() || frac.count(QLatin1Char('0')) != frac.size());
    QString result = negative ? QStringLiteral("-") : QString();
    result += intPart;
    if (!frac.isEmpty()) {
        // The locale's separator goes in only at the end, since the steps above look for '.'.
        const QString sep = QLocale().decimalPoint();
        result += sep.isEmpty() ? QStringLiteral(".") : sep;
        result += frac;
    }
    return result;
}

} // namespace

// --- TDbField -------------------------------------------------------------------------------------

const QString& TDbField::FieldName() const
{
    // A field object holds just the dataset and an index, so each call looks up the current
    // layout. The returned reference points into fields_ and must not be kept across a
    // BuildFields, which replaces that vector.
    return dataSet_->fields_[index_].name;
}
TFieldType TDbField::DataType() const
{
    return dataSet_->fields_[index_].type;
}
int TDbField::Size() const
{
    return dataSet_->fields_[index_].size;
}
bool TDbField::Calculated() const
{
    return dataSet_->fields_[index_].calculated;
}
const QString& TDbField::DisplayFormat() const
{
    return dataSet_->fields_[index_].displayFormat;
}
bool TDbField::RightAligned() const
{
    return dataSet_->fields_[index_].rightAligned;
}

// ReadValue chooses the source: the edit buffer during Edit and Insert, otherwise the row of the
// current record. The same field object therefore gives another value after the dataset moves.
QVariant TDbField::Value() const
{
    return dataSet_->ReadValue(index_);
}

bool TDbField::IsNull() const
{
    return IsNullValue(Value());
}

// Null reads as 0, so a caller who must tell the two apart asks IsNull first. Real values are
// rounded by RoundHalfEven, while text has to be a whole number: " 42 " gives 42, but "4.5" fails.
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
    // Nothing is returned after this call, so the method depends on Fail not coming back.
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
    dataSet_->Fail(
        QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(v.toString(), FieldName()));
}

// Null reads as false. The words true and false are recognised in either case; other text goes
// through AsLargeInt, so "1" is true, "0" is false and "yes" fails.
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

// Gives one fixed text per type, independent of the locale; null becomes an empty text. AsString
// is built on it, and DisplayText falls back to it when no float format applies.
QString ValueText(const QVariant& v)
{
    if (IsNullValue(v))
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 comes out as
        // "0.3" rather than "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        // By its parts: a local time that daylight saving skips has no text of its own.
        const QDateTime dt = v.toDateTime();
        // The date part is tested, not the whole value, so that a skipped local time still gets
        // its text. Milliseconds are left out of the result.
        if (!dt.date().isValid())
            return {};
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
               + (dt.time().isValid() ? dt.time() : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
    }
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

// Converts by the stored type. A real number is handed to TDateTime as it is, whereas an integer
// has no case here and fails. Null gives a default TDateTime.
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
        // The formats are tried from the fullest to the shortest: "08:30" is neither a date with
        // time nor a date, and is read as a time in the third attempt. Text that fits none of them
        // leaves the switch and fails below.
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

// Only a stored byte array comes back unchanged; other values are turned into text and encoded as
// UTF-8.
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
    // The null test keeps an empty cell empty: AsFloat would turn null into 0.0 and a format such
    // as "0.00" would show it as a real zero. The format is used for Float fields alone.
    if (info.type == TFieldType::Float && !info.displayFormat.isEmpty() && !IsNull())
        return FormatFloat(AsFloat(), info.displayFormat);
    return AsString();
}

// WriteValue decides whether the write is allowed: it needs Edit or Insert, or a calculated field
// while CalcFields is running.
void TDbField::SetValue(const QVariant& value)
{
    dataSet_->WriteValue(index_, value);
}

// The three date setters differ in the Qt type they store, and that type later selects the text
// form. A value set with SetAsDate reads back as "yyyy-MM-dd" with no time, one set with SetAsTime
// as "HH:mm:ss".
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

void TDbParam::SetAsDateTime(TDateTime value)
{
    // Unlike a field, a parameter has no state to check; the value stays here until Bound copies
    // it into a statement.
    value_ = value.ToQDateTime();
}
void TDbParam::SetAsDate(TDateTime value)
{
    value_ = value.ToQDate();
}
void TDbParam::SetAsTime(TDateTime value)
{
    value_ = value.ToQTime();
}

// --- field layout -----------------------------------------------------------------------------

void TDbDataSet::SetFieldDefs(std::vector<TFieldDef> defs)
{
    // The rows are indexed by field, so a layout changed under open rows would no longer match
    // them. The declarations take effect at the next BuildFields.
    if (Active())
        Fail(QStringLiteral("cannot change the fields of an open dataset"));
    declared_ = std::move(defs);
}

// Turns the result's columns into the field layout. Without declarations each column becomes a
// field at the same index. With them, the declarations set order and type, and undeclared columns
// get no field: for columns id, name, price and declared name, id, the fields point at columns 1
// and 0.
void TDbDataSet::BuildFields(const TResultSet& result)
{
    // Collected apart and moved into fields_ at the end, so a declared field that is not found
    // leaves the former layout in place.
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
            // A calculated field has no column to look for; its value comes from the onCalcFields_
            // handler in CalcAll.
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

// Runs the handler once for each row of the view by moving current_ through it, without telling
// the change listeners. Rows outside the view are not computed, which is why the filter setters
// call this after rebuilding the view.
void TDbDataSet::CalcAll()
{
    if (!onCalcFields_ || view_.empty())
        return;
    const int savedCurrent = current_;
    const TDataSetState savedState = state_;
    // Its destructor puts position and state back on the way out, also when the handler throws;
    // otherwise the dataset would stay in CalcFields on some row in the middle.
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
        // Old results are cleared first, so a field the handler does not set for this row is null
        // instead of keeping an earlier value.
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].calculated)
                row[static_cast<int>(i)] = QVariant();
        // In this state ReadValue takes values from the row, not the edit buffer, and WriteValue
        // stores calculated fields straight into it.
        state_ = TDataSetState::CalcFields;
        onCalcFields_(*this);
    }
}

// Listeners are told after the computation, so they read the new values.
void TDbDataSet::RecalcFields()
{
    CheckActive();
    CalcAll();
    NotifyChange();
}

// current_ is a position in view_, and view_ holds indexes into rows_: with view_ = {4, 1, 7} and
// current_ = 1 the record is rows_[1]. Without a current record the result is null, whereas
// CurrentRow fails.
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

// During Edit and Insert the pending values are read, so the caller sees its own unposted changes.
// Without a current record the value is an invalid QVariant, not an error.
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
    // Only calculated text is cut to its declared size: with size 10, a text of 14 characters
    // keeps the first 10. Null passes untouched, since toString would make it an empty text.
    if (info.calculated && info.type == TFieldType::WideString && info.size > 0 && !IsNullValue(value)) {
        const QString text = value.toString();
        stored = text.size() > info.size ? text.left(info.size) : text;
    }
    if (state_ == TDataSetState::CalcFields) {
        // The row is written directly here, with no edit to cancel, so fields that came from the
        // database are refused.
        if (!info.calculated)
            Fail(QStringLiteral("field '%1' cannot be modified while calculated fields are computed").arg(info.name));
        CurrentRow()[index] = stored;
        return;
    }
    if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
        editBuffer_[index] = stored;
        // Marks the field as written even when the new value equals the old one.
        modified_[index] = true;
        return;
    }
    Fail(QStringLiteral("dataset not in edit or insert mode"));
}

// Ignores case and returns the first match, so of two fields with the same name the second can be
// reached only by index.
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

// The lenient form of FieldByName: a closed dataset and an unknown name both give nullopt instead
// of a failure.
std::optional<TDbField> TDbDataSet::FindField(const QString& name)
{
    const int index = Active() ? IndexOfField(name) : -1;
    if (index < 0)
        return std::nullopt;
    return TDbField(this, index);
}

// The names come in layout order, so a position in this list is also the index into a row;
// TDbTable::InitNewRow depends on that.
QStringList TDbDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names.append(f.name);
    return names;
}

} // namespace oxlet
