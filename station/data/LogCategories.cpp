#include "data/LogCategories.h"

namespace oxlet {

// Debug lines stay off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcData, "oxlet.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModel, "oxlet.model", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWatch, "oxlet.watch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "oxlet.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcService, "oxlet.service", QtInfoMsg)

} // namespace oxlet
