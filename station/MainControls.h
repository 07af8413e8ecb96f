#pragma once
// The controls the main window reaches by name: the header panel, the page control PC and the
// pages whose screens are not objects of their own yet. Each page's controls are a struct next to
// its builder in pages/; the status, details, hand entry and deletion pages belong to their screen
// objects (screens/).

#include "pages/AfterLoginPage.h"
#include "pages/CheckinPage.h"
#include "pages/ConnFailPage.h"
#include "pages/ConnectedPage.h"
#include "pages/ConnectingPage.h"
#include "pages/HeaderPanel.h"
#include "pages/InfoPage.h"
#include "pages/LoginPage.h"
#include "pages/NewSelActPage.h"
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
                          pages::ConnectedControls,
                          pages::PersInfoControls,
                          pages::InfoControls,
                          pages::SelActControls,
                          pages::CheckinControls,
                          pages::WebControls,
                          pages::ToConnectControls,
                          pages::AfterLoginControls,
                          pages::NewSelActControls,
                          pages::ConnectingControls,
                          pages::ConnFailControls {
    QStackedWidget* PC = nullptr;
};

} // namespace oxlet
