// tsAddman: a training entered by hand: week, day, start time and up to three activities.
#include "pages/PageKit.h"
#include "pages/AddmanPage.h"
#include "widgets/NumEdit.h"
#include "widgets/SpinButton.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

namespace {
// The numeric edits of this page change only through their spin buttons.
TNumEdit* ReadOnlyNumber(QWidget* page, const char* name, const QRect& r)
{
    auto* edit = new TNumEdit(page);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(r);
    // Read-only stops typing but not changes made from code, so a spin handler can still write the
    // value.
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(ArialFont(14));
    return edit;
}

// The tag lets one handler serve several spin buttons. Week and time spins keep the default 0, and
// the activity rows use 1 to 3.
TSpinButton* Spin(QWidget* page, const char* name, const QRect& r, int tag = 0)
{
    auto* spin = new TSpinButton(page);
    spin->setObjectName(QLatin1String(name));
    spin->setGeometry(r);
    spin->Tag = tag;
    return spin;
}
} // namespace

void BuildAddmanPage(QStackedWidget* pc, AddmanControls& c)
{
    // The page has to exist first, because every control below is created with it as parent, which
    // also ties their lifetime to the page.
    QWidget* page = c.tsAddman = AddPage(pc, "tsAddman");
    // Qt stacks later siblings above earlier ones, so the background comes before the controls
    // that must stay visible on it.
    c.Image26 = Background(page, "Image26");
    c.lbInstrAdd = TextBlock(page, "lbInstrAdd", QRect(24, 10, 680, 50), 16);

    c.lbTrWeek = Label(page, "lbTrWeek", QRect(24, 76, 190, 36), 13);
    c.edweek = ReadOnlyNumber(page, "edweek", QRect(230, 76, 60, 36));
    c.sbWeek = Spin(page, "sbWeek", QRect(292, 76, 26, 36));

    c.lbTrDate1 = Label(page, "lbTrDate1", QRect(24, 124, 190, 36), 13);
    c.cbDate = Combo(page, "cbDate", QRect(230, 124, 300, 36));

    c.lbTrTime = Label(page, "lbTrTime", QRect(24, 172, 190, 36), 13);
    c.edtrtimehr = ReadOnlyNumber(page, "edtrtimehr", QRect(230, 172, 50, 36));
    c.sbTimeHr = Spin(page, "sbTimeHr", QRect(282, 172, 26, 36));
    c.edtrtimemin = ReadOnlyNumber(page, "edtrtimemin", QRect(318, 172, 50, 36));
    c.sbTimeMin = Spin(page, "sbTimeMin", QRect(370, 172, 26, 36));

    c.lbTimeInzone = Label(page, "lbTimeInzone", QRect(560, 228, 200, 30), 12);
    c.lbhr = Label(page, "lbhr", QRect(560, 256, 60, 24), 11);
    // The only label here that gets its text from the builder; the others are created without one.
    c.Label2 = Label(page, "Label2", QRect(650, 256, 60, 24), 11, QStringLiteral("min"));

    // These tables hold the addresses of the pointers in c, so the loop below fills the struct's
    // own fields. Entry i of every table belongs to activity row i, so an entry added or moved in
    // one table must be added or moved in all of them. Hours take the odd numbers and minutes the
    // even ones: the second row (i = 1) is NumEdit3 with SpinButton3 and NumEdit4 with
    // SpinButton4.
    QLabel** captions[] = {&c.lbactiv1, &c.lbActiv2, &c.lbActiv3};
    QComboBox** boxes[] = {&c.ComboBox1, &c.ComboBox2, &c.ComboBox3};
    TNumEdit** hours[] = {&c.NumEdit1, &c.NumEdit3, &c.NumEdit5};
    TNumEdit** minutes[] = {&c.NumEdit2, &c.NumEdit4, &c.NumEdit6};
    TSpinButton** hourSpins[] = {&c.SpinButton1, &c.SpinButton3, &c.SpinButton5};
    TSpinButton** minuteSpins[] = {&c.SpinButton2, &c.SpinButton4, &c.SpinButton6};
    const char* captionNames[] = {"lbactiv1", "lbActiv2", "lbActiv3"};
    const char* boxNames[] = {"ComboBox1", "ComboBox2", "ComboBox3"};
    const char* hourNames[] = {"NumEdit1", "NumEdit3", "NumEdit5"};
    const char* minuteNames[] = {"NumEdit2", "NumEdit4", "NumEdit6"};
    const char* hourSpinNames[] = {"SpinButton1", "SpinButton3", "SpinButton5"};
    const char* minuteSpinNames[] = {"SpinButton2", "SpinButton4", "SpinButton6"};
    for (int i = 0; i < 3; ++i) {
        // Rows start at y = 284, 344 and 404; each is 40 high, which leaves a gap of 20. Both spin
        // buttons of a row get the same tag, i + 1, so the tag tells the row but not whether hours
        // or minutes were clicked.
        const int y = 284 + i * 60;
        *captions[i] = Label(page, captionNames[i], QRect(24, y, 150, 40), 13);
        *boxes[i] = Combo(page, boxNames[i], QRect(180, y, 360, 40));
        *hours[i] = ReadOnlyNumber(page, hourNames[i], QRect(560, y, 50, 40));
        *hourSpins[i] = Spin(page, hourSpinNames[i], QRect(612, y, 26, 40), i + 1);
        *minutes[i] = ReadOnlyNumber(page, minuteNames[i], QRect(650, y, 50, 40));
        *minuteSpins[i] = Spin(page, minuteSpinNames[i], QRect(702, y, 26, 40), i + 1);
    }

    // The confirmation consists of this picture and lbAdded, which lies 20 pixels inside it on
    // every side. The label is created second so that its text is drawn over the picture. Both are
    // hidden explicitly, so showing the page does not reveal them; each needs its own show().
    c.Imagemessages1 = Picture(page, "Imagemessages1", QRect(744, 76, 250, 190), picture::kMessage);
    c.Imagemessages1->setScaledContents(true);
    c.Imagemessages1->hide();
    c.lbAdded = TextBlock(page, "lbAdded", QRect(764, 96, 210, 150), 13);
    c.lbAdded->setAlignment(Qt::AlignCenter);
    c.lbAdded->hide();

    c.btEnter = Button(page, "btEnter", QRect(744, 526, 250, 48));
    c.btEnter->setProperty("role", QStringLiteral("primary"));
    c.btmainmenuenew2 = MainMenuButton(page, "btmainmenuenew2");
}

} // namespace oxlet::pages
