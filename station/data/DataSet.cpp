// A dataset's life: opening, fetching, refreshing, closing and telling listeners of changes.
// Fields, navigation, editing, queries and tables have files of their own (DataSet*.cpp).
#include "data/DataSet.h"

#include "data/FilterExpression.h"

namespace oxlet {

// --- TDbDataSet -----------------------------------------------------------------------------------

TDbDataSet::TDbDataSet(TDbConnection& connection, const QString& name) : connection_(connection), name_(name) {}

// Defined here rather than in the header because compiledFilter_ is a unique_ptr to
// TFilterExpression, which the header only declares; destroying it needs the full type from
// FilterExpression.h.
TDbDataSet::~TDbDataSet() = default;

void TDbDataSet::Fail(const QString& what) const
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(name_, what));
}

// Replaces fields_ and rows_ but leaves view_ alone, so its row numbers are stale until the caller
// runs RebuildView. The SELECT comes first: if it throws, the old rows are still in place.
void TDbDataSet::Fetch()
{
    const TStatement statement = SelectStatement();
    TResultSet result = connection_.Select(statement.sql, statement.values);
    BuildFields(result);
    rows_.clear();
    rows_.reserve(result.rows.size());
    for (auto& source : result.rows) {
        // One slot per field, not per result column. Calculated fields have column -1, so their
        // slots stay null until CalcAll.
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
        // state_ is still Inactive here, so dropping the partly built data leaves the dataset
        // simply closed.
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
    // A pending edit is posted first; if Post throws, nothing is fetched and the edit stays open.
    CheckBrowseMode();
    Fetch();
    CompileFilter();
    // Old row numbers mean nothing after a fetch, so -1 asks for the same position instead of a
    // particular row.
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
            // The copy keeps the function alive while it runs, even if it removes itself from
            // listeners_. With ids 1, 2 and 3, a listener 1 that removes 2 makes the find above
            // skip 2.
            const ChangeListener listener = it->second;
            listener(*this);
        }
    }
}

} // namespace oxlet
