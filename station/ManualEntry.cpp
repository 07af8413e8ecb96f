// TfrmMain: manual training entry.
#include "HarbexHome.h"

namespace oxlet {

void TfrmMain::ConnectManualEntryHandlers() {}

} // namespace oxlet
