#include "model/TextTables.h"

namespace oxlet {

TTxtTable* TTxtTable::Open(const QString& /*fName*/, const QString& /*Separator*/, bool /*bEncrypt*/)
{
    // The tables' contents come from the database; the files are named but never read.
    return new TTxtTable();
}

void TTxtTable::DestroyTable(TTxtTable* table)
{
    if (!table)
        return;
    table->list_.reset();
    delete table;
}

QString TTxtTable::FieldByName(const QString& /*fieldName*/) const
{
    return {};
}

void TTxtTable::First()
{
    RecNo_ = 0;
}

void TTxtTable::Next()
{
    if (list_ && RecNo_ < list_->size())
        ++RecNo_;
}

int32_t TTxtTable::RecordCount() const
{
    return list_ ? static_cast<int32_t>(list_->size()) : 0;
}

bool TTxtTable::LocateInt(const QString& /*fieldname*/, int32_t /*value*/)
{
    return false;
}

} // namespace oxlet
