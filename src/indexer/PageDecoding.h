// The decoding of a page's or text file's bytes, one rule for pages read from disk and pages
// fetched over HTTP.
#pragma once

#include <QByteArray>
#include <QString>

namespace quill {

// Decodes bytes in the order browsers use: a byte-order mark; else the charset of the HTTP
// Content-Type header (`contentType`, empty for a file on disk); else, for an HTML page
// (`sniffMeta`), the charset its META declares near its start, where a declared UTF-16 means
// UTF-8 (a page read as 8-bit bytes cannot be UTF-16); else UTF-8 when the bytes are valid
// UTF-8; else Windows-1252. ISO-8859-1 and US-ASCII are read as Windows-1252, as browsers do;
// a charset no decoder knows passes to the next rule.
QString DecodePageBytes(const QByteArray &bytes, bool sniffMeta, const QByteArray &contentType = {});
// The same into `out`, whose storage is reused when it is not shared and large enough.
void DecodePageBytes(const QByteArray &bytes, bool sniffMeta, const QByteArray &contentType, QString &out);

// Bytes read as Windows-1252 alone, with no byte-order mark looked for.
QString DecodeWindows1252(QByteArrayView bytes);

}  // namespace quill
