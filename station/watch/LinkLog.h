#pragma once
// The link log: progress lines of the connect sequence and the training read. The engine keeps
// them in memory (the diagnostic panel's list) and every line also goes to the station's log
// (category oxlet.watch), where an operator can follow what happened at the receiver.

#include <QString>
#include <QStringList>

namespace oxlet {

class LinkLog {
public:
    void Append(const QString& line);
    // A problem worth an operator's attention (time-outs, refused writes, database failures).
    void Warn(const QString& line);

    const QStringList& Lines() const { return lines_; }
    bool Contains(const QString& line) const { return lines_.contains(line); }
    void Clear() { lines_.clear(); }

private:
    QStringList lines_;
};

} // namespace oxlet
