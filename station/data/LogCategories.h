#pragma once
// The station's log categories, one per layer. The bracketed part of a log line is the name
// without "oxlet."; QT_LOGGING_RULES (for example "oxlet.watch.info=false") quiets a layer.

#include <QLoggingCategory>

namespace oxlet {

Q_DECLARE_LOGGING_CATEGORY(lcData)    // connection, station config, settings file
Q_DECLARE_LOGGING_CATEGORY(lcModel)   // programmes, cardio tests, the heart-rate model
Q_DECLARE_LOGGING_CATEGORY(lcWatch)   // receiver and Oxlet link
Q_DECLARE_LOGGING_CATEGORY(lcUi)      // the window: start, close, visits, synchronisations
Q_DECLARE_LOGGING_CATEGORY(lcService) // the service commands (--sync-once, --check, --tour)

} // namespace oxlet
