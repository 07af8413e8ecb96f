#pragma once
// TLS on the link to the database server: what the station config asks for, and how the
// connection is told.
//
//   [Database] TlsMode = off | preferred | required   (default preferred)
//              TlsCa   = the CA file the server's certificate must verify against
//              TlsCert, TlsKey = a client certificate and its key, for servers that ask for one
//
// off: plain. preferred: TLS when the server offers it, else plain; with TlsCa a certificate that
// does not verify is refused. required: TLS with a certificate that verifies against TlsCa, or no
// connection; TlsCa must be set.
//
// The client library falls back to a plain link without a word when the server offers no TLS,
// so the connection asks the server for its session cipher after connecting and, with required,
// refuses an empty one.

#include <QString>

#include <optional>

namespace oxlet {

enum class TTlsMode { Off, Preferred, Required };

struct TDbTls {
    TTlsMode mode = TTlsMode::Preferred;
    QString ca;
    QString cert;
    QString key;
};

// "off", "preferred", "required" (case and surrounding blanks ignored); nullopt otherwise.
std::optional<TTlsMode> ParseTlsMode(const QString& text);
QString TlsModeName(TTlsMode mode);

// Why these settings cannot be used (a client key without its certificate, required without a
// CA), or empty.
QString TlsSettingsProblem(const TDbTls& tls);

// The connect options of the Qt MySQL driver for these settings, each followed by ";" (empty
// for off). File paths may not hold ";", which the driver takes as a separator.
QString TlsConnectOptions(const TDbTls& tls);

} // namespace oxlet
