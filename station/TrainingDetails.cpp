// TfrmMain: the training details screen.
#include "HarbexHome.h"

namespace oxlet {

void TfrmMain::ConnectDetailsHandlers() {}

} // namespace oxlet
