#pragma once
// oxletsync --sync-once: one visit's synchronisation without a window or a display.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <optional>

namespace oxlet {

// The synchronisation button's path through the visit (link the Oxlet at the receiver, check
// its member in, store and credit, rewrite when needed), or with member the check-in by number.
// The last line is "stored=N credited=P rewritten=yes|no member=ID". Needs a QCoreApplication.
int RunSyncOnce(const QStringList& arguments, std::optional<int32_t> member, QTextStream& out);

} // namespace oxlet
