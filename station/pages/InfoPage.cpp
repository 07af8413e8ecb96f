// tsInfo: the member's heart-rate zones and the intensity memo.
#include "pages/PageKit.h"
#include "pages/InfoPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

namespace {
// Lays out the page's read-only memos, their headings and its buttons. Memo() gives a text box its
// name, place and font in one call, and BuildInfoPage uses it for MemoInt and the four zone memos,
// which start empty and are filled through c.
QPlainTextEdit* Memo(QWidget* page, const QString& name, const QRect& r)
{
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(name);
    memo->setGeometry(r);
    memo->setReadOnly(true);
    memo->setFont(ArialFont(12));
    return memo;
}
} // namespace

void BuildInfoPage(QStackedWidget* pc, InfoControls& c)
{
    QWidget* page = c.tsInfo = AddPage(pc, "tsInfo");
    c.Image11 = Background(page, "Image11");
    c.MemoInt = Memo(page, QStringLiteral("MemoInt"), QRect(24, 40, 200, 130));
    c.lbtr1 = Label(page, "lbtr1", QRect(240, 20, 180, 24), 12);
    c.lbtr2 = Label(page, "lbtr2", QRect(430, 20, 180, 24), 12);
    c.lbtr3 = Label(page, "lbtr3", QRect(620, 20, 180, 24), 12);
    const char* memoNames[] = {"MemoA", "MemoB", "MemoC", "MemoD"};
    // Steps of 190 px give x = 240, 430, 620 and 810: the first three fall under lbtr1 to lbtr3,
    // and the last ends at 990, inside the 1018 px page.
    for (int i = 0; i < 4; ++i)
        c.MemoZones[i] = Memo(page, QLatin1String(memoNames[i]), QRect(240 + i * 190, 50, 180, 160));
    c.lbUnitValue = Label(page, "lbUnitValue", QRect(240, 230, 400, 28), 12);
    c.btChangeAct = Button(page, "btChangeAct", QRect(240, 300, 260, 52), QStringLiteral("Activities"));
    c.btVNX = Button(page, "btVNX", QRect(520, 300, 260, 52));
    c.btmainMenue3 = MainMenuButton(page, "btmainMenue3");
    c.btClose4 = CloseButton(page, "btClose4");
    // QStackedWidget has no tabs: this is a dynamic property that acts only through code reading
    // it.
    c.tsInfo->setProperty("tabVisible", false);
}

} // namespace oxlet::pages
