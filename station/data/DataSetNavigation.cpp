// Navigation and filtering of a dataset: the view of the rows (filter, master link, order) and
// moving through it.
#include "data/DataSet.h"

#include "data/FilterExpression.h"

#include <algorithm>

namespace oxlet {

// --- filtering and order ----------------------------------------------------------------------

void TDbDataSet::SetIndexFieldNames(const QString& fields)
{
    indexFieldNames_ = fields;
    // Outside Browse the new order is only stored, and takes effect when the view is next rebuilt.
    if (Active() && state_ == TDataSetState::Browse) {
        // The row index is passed, not the position, because sorting gives the same record another
        // position.
        RebuildView(current_ >= 0 ? view_[current_] : -1);
        CalcAll();
        NotifyChange();
    }
}

// The expression is kept while the dataset is closed or filtering is off. On an open dataset the
// order matters: compile, rebuild the view with the new filter, compute the calculated fields of
// the rows now in it, then notify.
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
    // Setting the same value again returns early, so it neither rebuilds the view nor disturbs the
    // listeners.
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
    // Names are resolved to field indexes, which are also the positions in the rows given to
    // Matches. A calculated field is reported as -1, like an unknown one: RebuildView filters
    // before CalcAll runs, so its value would not be ready.
    compiledFilter_ = TFilterExpression::Compile(filter_, [this](const QString& name) {
        const int index = IndexOfField(name);
        return index >= 0 && fields_[index].calculated ? -1 : index;
    });
}

bool TDbDataSet::PassesFilter(const QVector<QVariant>& row) const
{
    return !filtered_ || !compiledFilter_ || compiledFilter_->Matches(row);
}

// Orders view_ by a list such as "name DESC; id", which gives a descending key on name and an
// ascending one on id. The rows themselves stay where they are; only their indexes move.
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
            // Five is the length of " DESC" with its leading blank, and the ASC branch cuts four
            // in the same way.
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
    // Rows equal in all keys must compare as false both ways, as the sort requires; being stable,
    // it then leaves them in rows_ order.
    std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
        for (const Key& key : keys) {
            const int c = CompareFieldValues(rows_[a][key.field], rows_[b][key.field], true);
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

// Rebuilds the list of visible rows and finds a current record for it. keepRow is an index into
// rows_, or -1 for none; if that row is still visible, it stays current at its new position.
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
    // When the kept row is gone, the old position is used within the new bounds: at position 3 of
    // five rows, with three left, the last one at position 2 becomes current. An empty view leaves
    // -1.
    if (current_ < 0 && !view_.empty())
        current_ = std::clamp(oldPosition, 0, static_cast<int>(view_.size()) - 1);
}

// --- navigation -------------------------------------------------------------------------------

void TDbDataSet::First()
{
    CheckBrowseMode();
    const int before = current_;
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    // On an empty view both ends are reported at once, so a loop that runs until eof_ does not
    // start.
    eof_ = view_.empty();
    if (before != current_)
        NotifyChange();
}

void TDbDataSet::Last()
{
    CheckBrowseMode();
    const int before = current_;
    // For an empty view this gives -1, the same "no record" value First uses.
    current_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    if (before != current_)
        NotifyChange();
}

// eof_ is set only by a step beyond the last record: with three rows, two calls move from 0 to 2
// and the third sets eof_ while record 2 stays current. Nothing moved then, so listeners are not
// called. Prior mirrors this with bof_.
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
    // Record numbers start at 1 and are brought into range: with five rows, 0 goes to position 0
    // and 99 to position 4.
    const int position = std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1;
    bof_ = eof_ = false;
    if (position != current_) {
        current_ = position;
        NotifyChange();
    }
}

// A list is taken as one value per key field; a single value is wrapped to match one field.
bool TDbDataSet::Locate(const QString& keyFields, const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QVariantList)
        return Locate(keyFields, value.toList());
    return Locate(keyFields, QVariantList{value});
}

// Searches the view from its start, so rows hidden by the filter are not found and the current
// order decides which of several matches wins. Without a match the position and both end flags
// stay as they were.
bool TDbDataSet::Locate(const QString& keyFields, const QVariantList& values)
{
    CheckBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        Fail(QStringLiteral("locate on %1 fields with %2 values").arg(names.size()).arg(values.size()));
    // All names are resolved before the search, so an unknown field fails even when the view is
    // empty.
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

} // namespace oxlet
