// tsLogin: the online login (member id and birthday).
#include "pages/PageKit.h"
#include "pages/LoginPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

namespace {
// Lays out the login form: an ID field, three birthday fields with headings above them, and a
// connect button. Edit() gives each field its name, place and font, and BuildLoginPage stores the
// controls in c. Reading the typed text and reacting to the buttons is left to the holder of c.
QLineEdit* Edit(QWidget* page, const char* name, const QRect& r)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(r);
    edit->setFont(ArialFont(14));
    return edit;
}
} // namespace

void BuildLoginPage(QStackedWidget* pc, LoginControls& c)
{
    QWidget* page = c.tsLogin = AddPage(pc, "tsLogin");
    c.Image7 = Background(page, "Image7");
    c.lbSPID = Label(page, "lbSPID", QRect(200, 120, 260, 36), 14, QStringLiteral("Vantrel Online ID"));
    c.edVnx = Edit(page, "edVnx", QRect(470, 120, 240, 36));
    c.lbBirth = Label(page, "lbBirth", QRect(200, 200, 260, 36), 14, QStringLiteral("Birthday"));
    c.lbday = Label(page, "lbday", QRect(470, 170, 70, 28), 11, QStringLiteral("Day"));
    c.lbMonth = Label(page, "lbMonth", QRect(560, 170, 70, 28), 11, QStringLiteral("Month"));
    c.lbYear = Label(page, "lbYear", QRect(650, 170, 90, 28), 11, QStringLiteral("Year"));
    // Tab follows the order of creation: edVnx, then day, month and year. The buttons take no
    // focus, so creating the fields in another order would change the member's way through the
    // form.
    c.edDay = Edit(page, "edDay", QRect(470, 200, 70, 36));
    c.edMonth = Edit(page, "edMonth", QRect(560, 200, 70, 36));
    c.edyear = Edit(page, "edyear", QRect(650, 200, 90, 36));
    c.btConnecttovnx = Button(page, "btConnecttovnx", QRect(470, 280, 240, 52), QStringLiteral("Connect"));
    c.btClose1 = CloseButton(page, "btClose1");
}

} // namespace oxlet::pages
