// TfrmMain: deleting hand-entered points.
#include "HarbexHome.h"

namespace oxlet {

void TfrmMain::ConnectDeletionHandlers() {}

} // namespace oxlet
