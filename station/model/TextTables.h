#pragma once
// Handles of the station's text-table files ("A.hbx", "AN.hbx", "Str.hbx"). The station names
// them at start-up but keeps their data elsewhere: opening a handle reads and creates no file,
// and every handle stays empty. The reading operations answer as an empty table does.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace oxlet {

class TTxtTable {
public:
    // An empty handle; the arguments are not kept and no file is touched.
    static TTxtTable* Open(const QString& fName, const QString& Separator, bool bEncrypt);
    // Releases the line list (nothing for an empty handle) and the handle itself.
    static void DestroyTable(TTxtTable* table);

    // Reading operations of a loaded table. An empty handle has no rows: FieldByName gives "",
    // RecordCount 0, LocateInt false, First and Next stay on no row.
    QString FieldByName(const QString& fieldName) const;
    void First();
    void Next();
    int32_t RecordCount() const;
    bool LocateInt(const QString& fieldname, int32_t value);

    QString FileName_;
    std::unique_ptr<QStringList> list_; // absent while nothing is loaded
    QString Separator_;
    int32_t FieldsCount_ = 0;
    bool bEncrypt_ = false;
    int32_t RecNo_ = 0;

private:
    TTxtTable() = default;
};

} // namespace oxlet
