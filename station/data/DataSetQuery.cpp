// A dataset over an SQL text with named parameters.
#include "data/DataSet.h"

#include "data/SqlText.h"

namespace oxlet {

TDbQuery::TDbQuery(TDbConnection& connection, const QString& name, const QString& sql) : TDbDataSet(connection, name)
{
    SetSQL(sql);
}

// The dataset is closed first, because its rows belong to the old text. A parse error is only
// recorded by ParseParams and raised by Prepare or Bound, so a text may be put together with
// AddSQL through states that do not parse yet.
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

// Rebuilds the parameter list from the text and carries values over by name, ignoring case. Adding
// a line therefore keeps what was already set, while a parameter no longer named in the text loses
// its value.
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

// The pointer leads into params_, which each change of the SQL replaces, so it must not be kept
// beyond that. ParamByName hands out a reference with the same limit.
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

// Repeats the checks of Prepare, so a query run without it fails in the same way.
TDbDataSet::TStatement TDbQuery::Bound() const
{
    if (sql_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no SQL statement").arg(Name()));
    if (!parseError_.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(Name(), parseError_));
    TStatement statement;
    statement.sql = positionalSql_;
    // One value is added per occurrence, not per parameter: if occurrences_ holds id, day, id, the
    // list has three values and the one of id appears twice.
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

// Runs the statement without opening the dataset, returns the number of affected rows and keeps
// the insert id in lastInsertId_.
int64_t TDbQuery::ExecSQL()
{
    const TStatement statement = Bound();
    const TExecResult result = Connection().Execute(statement.sql, statement.values);
    lastInsertId_ = result.lastInsertId;
    return result.rowsAffected;
}

} // namespace oxlet
