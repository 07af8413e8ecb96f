// The header panel: logo, language chooser, version, log-off and close.
#include "pages/PageKit.h"
#include "pages/HeaderPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace oxlet::pages {

// Builds the strip along the top of the window, as wide as a page and 71 px high. It is a child of
// window, not of the page stack, so it does not change with the pages. Call it before the window
// is shown: Qt keeps children added to a visible parent hidden until they are shown themselves.
void BuildHeaderPanel(HeaderControls& c, QWidget* window)
{
    auto* panel = new QWidget(window);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 0, kPageWidth, 71);
    // Without this a plain child widget lets its parent's background show through.
    panel->setAutoFillBackground(true);
    c.Panel1 = panel;

    c.Image1 = Picture(panel, "Image1", QRect(0, 0, 400, 71), picture::kLogo);
    // Replaces the centring that Picture() sets.
    c.Image1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c.lblang = Label(panel, "lblang", QRect(410, 8, 200, 22), 11);
    c.cbLang = Combo(panel, "cbLang", QRect(410, 30, 200, 32));
    c.Label1 = Label(panel, "Label1", QRect(620, 40, 80, 22), 9, QStringLiteral("ver. 1.30"));

    c.btLogoff3 = Button(panel, "btLogoff3", QRect(706, 12, 150, 48));
    c.btLogoff3->setProperty("role", QStringLiteral("header"));
    c.btCloseim = Button(panel, "btCloseim", QRect(864, 12, 140, 48));
    c.btCloseim->setProperty("role", QStringLiteral("header"));

    // Kept hidden: service staff reach these through the keyboard or tools, not members.
    c.btStart = Button(panel, "btStart", QRect(620, 4, 70, 30), QStringLiteral("Start"));
    // Shares its rectangle with btStart and Button2, so showing two of them at once would cover
    // one.
    c.btClosenew = Button(panel, "btClosenew", QRect(620, 4, 70, 30));
    c.Button2 = Button(panel, "Button2", QRect(620, 4, 70, 30), QStringLiteral("Numb login"));
    for (QPushButton* hidden : {c.btStart, c.btClosenew, c.Button2})
        hidden->hide();
}

} // namespace oxlet::pages
