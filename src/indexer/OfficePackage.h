// The container the office readers share: the document file opened once, the bounds of one
// reading, the zip package of the OOXML and OpenDocument formats, the XML helpers every reader
// uses, and the format told by the file's first bytes.
#pragma once

#include "indexer/DocumentText.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <cerrno>
#include <optional>
#include <unistd.h>

struct zip;

namespace quill::documents::office {

// ---------------------------------------------------------------------------------------------
// The zip container
// ---------------------------------------------------------------------------------------------

// What one document may cost: a part larger than kMaxPartSize is refused (a document's XML is
// far smaller, a zip bomb is not), all parts read together may unpack to kMaxUnpacked, the text
// may grow to the page size limit and the reading may last as long as a converter may run.
// Past any of them the reading ends, and the document fails with the reason.
constexpr qint64 kMaxPartSize = 128 * 1024 * 1024;
constexpr qint64 kMaxUnpacked = 256 * 1024 * 1024;

class Bounds {
public:
    explicit Bounds(const ConvertOptions &options)
        : options_(options), textLimit_(TextSizeLimit(options)) {
        clock_.start();
    }
    const ConvertOptions &options() const { return options_; }

    // False (and the reason noted) once the reading must end: a bound passed, or its time up.
    bool going() {
        if (!reason_.isEmpty()) return false;
        if (++ticks_ % 1024 == 0 && clock_.elapsed() > options_.timeoutMs)
            return fail(QStringLiteral("reading the document timed out"));
        return true;
    }
    // Whether a text of this many characters is within the limit.
    bool fits(qsizetype characters) {
        if (characters <= textLimit_) return true;
        return fail(QStringLiteral("the document's text is over the size limit"));
    }
    // Takes `bytes` from what the document may unpack.
    bool unpack(qint64 bytes) {
        unpacked_ += bytes;
        if (unpacked_ <= kMaxUnpacked) return true;
        return fail(QStringLiteral("the document unpacks to more than %1 MB").arg(kMaxUnpacked >> 20));
    }
    bool fail(const QString &why) {
        if (reason_.isEmpty()) reason_ = why;
        return false;
    }
    const QString &reason() const { return reason_; }
    // The reader's result, or the failure of the bound it passed.
    ExtractedDocument result(ExtractedDocument doc) {
        if (reason_.isEmpty() && doc.ok) fits(doc.text.size());
        return reason_.isEmpty() ? doc : ExtractedDocument::failure(reason_);
    }

private:
    const ConvertOptions &options_;
    const qint64 textLimit_;
    QElapsedTimer clock_;
    qint64 unpacked_ = 0;
    unsigned ticks_ = 0;
    QString reason_;
};

class ZipPackage {
public:
    // The archive reads a stream of its own, on a copy of the file's descriptor that no
    // converter started meanwhile inherits.
    ZipPackage(const DocumentFile &file, Bounds &bounds);
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool isOpen() const { return zip_ != nullptr; }
    bool has(const QString &name) const { return locate(name) >= 0; }
    Bounds &bounds() const { return bounds_; }

    // The part of that name, unpacked; nullopt when it is missing or damaged or passes a bound.
    std::optional<QByteArray> read(const QString &name) const;

private:
    qint64 locate(const QString &name) const;
    struct zip *zip_ = nullptr;  // libzip's zip_t
    Bounds &bounds_;
};

// ---------------------------------------------------------------------------------------------
// XML helpers (names are compared by their local part: the strict and transitional OOXML
// namespaces differ, the element names do not)
// ---------------------------------------------------------------------------------------------

QString attr(const QXmlStreamReader &x, QLatin1String localName);

inline bool is(const QXmlStreamReader &x, QLatin1String localName) { return x.name() == localName; }

// Reads every element of the document in turn; `visit` is called at each start element.
template <typename Visit>
bool walk(const QByteArray &xml, Bounds &bounds, Visit visit) {
    QXmlStreamReader x(xml);
    while (!x.atEnd() && bounds.going()) {
        if (x.readNext() == QXmlStreamReader::StartElement) visit(x);
    }
    return !x.hasError();
}

// ---------------------------------------------------------------------------------------------
// Sniffing the format
// ---------------------------------------------------------------------------------------------

enum class Container { Unknown, Zip, Ole, Rtf };

Container sniff(const DocumentFile &file);

enum class Flavour { Unknown, Ooxml, Odf };

Flavour zipFlavour(const ZipPackage &zip);

// A document read whole (an RTF file), up to the size of a part; empty when it cannot be read
// or is larger.
std::optional<QByteArray> readWhole(const DocumentFile &file);

// Opens a zip container and hands it to the reader of its flavour; the bounds passed end the
// reading with their reason.
template <typename Read>
ExtractedDocument readPackage(const DocumentFile &file, const ConvertOptions &options,
                              const QString &damaged, Read read) {
    Bounds bounds(options);
    const ZipPackage zip(file, bounds);
    if (!zip.isOpen()) return ExtractedDocument::failure(damaged);
    const Flavour flavour = zipFlavour(zip);
    if (flavour == Flavour::Unknown) return ExtractedDocument::failure({});
    return bounds.result(read(zip, flavour));
}

}  // namespace quill::documents::office
