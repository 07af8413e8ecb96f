#pragma once
// Sets (or unsets) an environment variable for the life of the object and restores it after.

#include <QByteArray>
#include <QtGlobal>

namespace oxlet::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) { qputenv(name, value); }
    explicit ScopedEnv(const char* name) : name_(name), saved_(qgetenv(name)) { qunsetenv(name); }
    ~ScopedEnv()
    {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};

} // namespace oxlet::test
