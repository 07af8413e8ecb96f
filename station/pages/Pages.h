#pragma once
// Builders of the main window's header panel and pages, one file each. A builder creates the
// page's controls, names them and fills their pointers in TfrmMainControls. Texts come later
// from the captions of the current language; the few fixed English texts are the station's own.

#include "MainControls.h"

namespace oxlet::pages {

void BuildHeaderPanel(TfrmMainControls& c, QWidget* window);

// In the order of the pages in PC.
void BuildSetComPage(TfrmMainControls& c);
void BuildLoginPage(TfrmMainControls& c);
void BuildConnectedPage(TfrmMainControls& c);
void BuildPersInfoPage(TfrmMainControls& c);
void BuildInfoPage(TfrmMainControls& c);
void BuildSelActPage(TfrmMainControls& c);
void BuildCheckinPage(TfrmMainControls& c);
void BuildWebPage(TfrmMainControls& c);
void BuildToConnectPage(TfrmMainControls& c);
void BuildAfterLoginPage(TfrmMainControls& c);
void BuildTrainStatusPage(TfrmMainControls& c);
void BuildShowTrainDetPage(TfrmMainControls& c);
void BuildNewSelActPage(TfrmMainControls& c);
void BuildConnectingPage(TfrmMainControls& c);
void BuildDelTrainingPage(TfrmMainControls& c);
void BuildAddmanPage(TfrmMainControls& c);
void BuildConnFailPage(TfrmMainControls& c);

// Every page, in order.
inline void BuildAllPages(TfrmMainControls& c)
{
    BuildSetComPage(c);
    BuildLoginPage(c);
    BuildConnectedPage(c);
    BuildPersInfoPage(c);
    BuildInfoPage(c);
    BuildSelActPage(c);
    BuildCheckinPage(c);
    BuildWebPage(c);
    BuildToConnectPage(c);
    BuildAfterLoginPage(c);
    BuildTrainStatusPage(c);
    BuildShowTrainDetPage(c);
    BuildNewSelActPage(c);
    BuildConnectingPage(c);
    BuildDelTrainingPage(c);
    BuildAddmanPage(c);
    BuildConnFailPage(c);
}

} // namespace oxlet::pages
