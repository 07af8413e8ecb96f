#pragma once
// Builders of the main window's header panel and pages, one file each; each page's controls are a
// struct next to its builder. Texts come later from the captions of the current language; the few
// fixed English texts are the station's own. The pages are added to PC in this order.

#include "pages/HeaderPanel.h"

#include "pages/SetComPage.h"
#include "pages/LoginPage.h"
#include "pages/ConnectedPage.h"
#include "pages/PersInfoPage.h"
#include "pages/InfoPage.h"
#include "pages/SelActPage.h"
#include "pages/CheckinPage.h"
#include "pages/WebPage.h"
#include "pages/ToConnectPage.h"
#include "pages/AfterLoginPage.h"
#include "pages/TrainStatusPage.h"
#include "pages/ShowTrainDetPage.h"
#include "pages/NewSelActPage.h"
#include "pages/ConnectingPage.h"
#include "pages/DelTrainingPage.h"
#include "pages/AddmanPage.h"
#include "pages/ConnFailPage.h"
