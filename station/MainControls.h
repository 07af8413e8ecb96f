#pragma once
// The controls the main window reaches by name: the header panel, the page control PC and the
// pages whose screens are not objects of their own yet. Each page's controls are a struct next to
// its builder in pages/; the pages of the screen objects (screens/) belong to them.

#include "pages/HeaderPanel.h"
#include "pages/InfoPage.h"
#include "pages/LoginPage.h"
#include "pages/PersInfoPage.h"
#include "pages/SelActPage.h"
#include "pages/SetComPage.h"
#include "pages/ToConnectPage.h"
#include "pages/WebPage.h"

class QStackedWidget;

namespace oxlet {

struct TfrmMainControls : pages::HeaderControls,
                          pages::SetComControls,
                          pages::LoginControls,
                          pages::PersInfoControls,
                          pages::InfoControls,
                          pages::SelActControls,
                          pages::WebControls,
                          pages::ToConnectControls {
    QStackedWidget* PC = nullptr;
};

} // namespace oxlet
