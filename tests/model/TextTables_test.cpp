/*
 * Pins down two classes whose calls leave no trace: a text table that stays empty whatever it is
 * opened with, and an activities record whose methods do not alter its fields. The table test runs
 * in a temporary directory, first without and then with files of the opened names, and checks the
 * directory afterwards. Both tests receive raw pointers and must free them, through DestroyTable
 * or delete.
 */
#include "model/PersonalActivities.h"
#include "model/TextTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace oxlet;

namespace {

struct Handle {
    const char* file;
    const char* separator;
};
const Handle kHandles[] = {{"A.hbx", ";"}, {"AN.hbx", ","}, {"Str.hbx", ";"}};

// Open is given a name, a separator and true, yet none of them shows up in the fields.
void ExpectEmpty(const TTxtTable& t)
{
    EXPECT_TRUE(t.FileName_.isEmpty());
    EXPECT_EQ(t.list_, nullptr);
    EXPECT_TRUE(t.Separator_.isEmpty());
    EXPECT_EQ(t.FieldsCount_, 0);
    EXPECT_FALSE(t.bEncrypt_);
    EXPECT_EQ(t.RecNo_, 0);
}

// Opening the three handles touches no file, whether the files exist or not.
TEST(TTxtTable, OpenIsEmptyAndTouchesNoFile)
{
    QTemporaryDir dir;
    // The handles use relative names, so the working directory decides where a file would appear.
    // It belongs to the whole process and is put back at the end.
    const QString savedCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (bool filesExist : {false, true}) {
        SCOPED_TRACE(filesExist);
        if (filesExist) {
            for (const Handle& h : kHandles) {
                QFile f(h.file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("1;2;3\n4;5;6\n");
            }
        }
        for (const Handle& h : kHandles) {
            TTxtTable* t = TTxtTable::Open(h.file, h.separator, true);
            ASSERT_NE(t, nullptr);
            ExpectEmpty(*t);
            EXPECT_EQ(t->RecordCount(), 0);
            EXPECT_FALSE(t->LocateInt("ID", 1));
            // Moving through an empty table must be harmless.
            t->First();
            t->Next();
            EXPECT_EQ(t->FieldByName("ID"), "");
            TTxtTable::DestroyTable(t);
        }
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_EQ(entries.size(), filesExist ? 3 : 0) << entries.join(',').toStdString();
        if (filesExist) {
            QFile f("A.hbx");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("1;2;3\n4;5;6\n"));
        }
    }
    QDir::setCurrent(savedCwd);
    TTxtTable::DestroyTable(nullptr); // nothing to free
}

TEST(TpersonalActivities, CarriesNoBehaviour)
{
    TpersonalActivities* a = TpersonalActivities::CreateActivities();
    ASSERT_NE(a, nullptr);
    for (size_t i = 0; i < 31; ++i)
        EXPECT_EQ(a->Activities_[i], 0) << i;
    a->Activities_[3] = 9;
    a->HRVal_.A = "a";
    a->GetABCDForActivity(3);
    a->GetHRZoneValues(3);
    a->GetZonesForActivity(3);
    EXPECT_EQ(a->Activities_[3], 9);
    EXPECT_EQ(a->HRVal_.A, "a");
    EXPECT_TRUE(a->HRVal_.B.isEmpty());
    // The answer is 1 although the activity holds 9, so it does not come from the stored value.
    EXPECT_EQ(a->GetPointsPer10Min(3), 1);
    EXPECT_EQ(a->GetHRZoneString(3), "");
    delete a;
}

} // namespace
