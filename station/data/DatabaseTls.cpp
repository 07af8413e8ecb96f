/*
 * Turns TLS settings between text, mode and driver options, keeping no state and opening no
 * connection. TlsConnectOptions checks nothing itself, so TlsSettingsProblem has to return empty
 * for the same settings before its result is used.
 */
#include "data/DatabaseTls.h"

#include <QStringList>

namespace oxlet {

std::optional<TTlsMode> ParseTlsMode(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("off"))
        return TTlsMode::Off;
    if (word == QLatin1String("preferred"))
        return TTlsMode::Preferred;
    if (word == QLatin1String("required"))
        return TTlsMode::Required;
    // Unknown or empty text is reported, not replaced by a default mode.
    return std::nullopt;
}

QString TlsModeName(TTlsMode mode)
{
    switch (mode) {
    case TTlsMode::Off:
        return QStringLiteral("off");
    case TTlsMode::Preferred:
        return QStringLiteral("preferred");
    case TTlsMode::Required:
        return QStringLiteral("required");
    }
    return {};
}

QString TlsSettingsProblem(const TDbTls& tls)
{
    // With TLS off the paths go unused, so leftover ones do not block a plain connection.
    if (tls.mode == TTlsMode::Off)
        return {};
    if (tls.mode == TTlsMode::Required && tls.ca.isEmpty())
        return QStringLiteral("TlsMode=required needs TlsCa, the CA file that signed the server's certificate");
    // TlsConnectOptions tests only cert: a lone key would be dropped silently, a lone cert would
    // give an empty SSL_KEY.
    if (tls.cert.isEmpty() != tls.key.isEmpty())
        return QStringLiteral("TlsCert and TlsKey go together: set both or neither");
    for (const QString& path : {tls.ca, tls.cert, tls.key})
        if (path.contains(QLatin1Char(';')))
            return QStringLiteral("the TLS file %1 has a \";\" in its path, which the database driver cannot take")
                .arg(path);
    return {};
}

QString TlsConnectOptions(const TDbTls& tls)
{
    if (tls.mode == TTlsMode::Off)
        return {};
    QString options;
    if (!tls.ca.isEmpty())
        options += QStringLiteral("SSL_CA=%1;").arg(tls.ca);
    // Both paths go in with one arg call, so a "%2" inside the cert path stays literal.
    if (!tls.cert.isEmpty())
        options += QStringLiteral("SSL_CERT=%1;SSL_KEY=%2;").arg(tls.cert, tls.key);
    // Without any file the driver would not ask for TLS at all; a cipher list alone makes it try.
    if (options.isEmpty())
        options += QStringLiteral("SSL_CIPHER=HIGH:!aNULL;");
    return options;
}

} // namespace oxlet
