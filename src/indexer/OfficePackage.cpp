/*
 * Opens a document's zip container on a copied descriptor and reads its parts under the limits of
 * a Bounds, which each read both checks and charges. The container is also told from the file's
 * first bytes, OOXML is told from OpenDocument by a marker part, and an RTF file is read whole. A
 * ZipPackage keeps a reference to the caller's Bounds, so the Bounds must outlive it. Once a bound
 * has failed, every later read returns nullopt at once.
 */
#include "indexer/OfficePackage.h"

#include <zip.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace quill::documents::office {

ZipPackage::ZipPackage(const DocumentFile &file, Bounds &bounds) : bounds_(bounds) {
    // The stream gets a descriptor of its own, so closing the stream leaves the DocumentFile's
    // descriptor open.
    const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return;
    FILE *stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return;
    }
    zip_error_t error;
    zip_error_init(&error);
    // A length of -1 reads the stream to its end; once the source exists it owns the stream.
    zip_source_t *source = zip_source_filep_create(stream, 0, -1, &error);
    if (!source) {
        std::fclose(stream);
    } else if (!(zip_ = zip_open_from_source(source, ZIP_RDONLY, &error))) {
        zip_source_free(source);  // closes the stream
    }
    zip_error_fini(&error);
}

ZipPackage::~ZipPackage() {
    if (zip_) zip_discard(zip_);
}

std::optional<QByteArray> ZipPackage::read(const QString &name) const {
    // A reading already ended or timed out reads nothing more.
    if (!bounds_.going()) return std::nullopt;
    const zip_int64_t index = locate(name);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0) return std::nullopt;
    // A size from the directory is refused before anything is unpacked; when no size is given,
    // only the count in the loop below applies.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxPartSize)) {
        bounds_.fail(QStringLiteral("a part of the document is over %1 MB").arg(kMaxPartSize >> 20));
        return std::nullopt;
    }
    zip_file_t *file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file) return std::nullopt;
    QByteArray data;
    if (st.valid & ZIP_STAT_SIZE) data.reserve(qsizetype(st.size));
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
        // The size in the directory may lie: what comes out is counted as it comes.
        if (!bounds_.unpack(n) || data.size() + n > kMaxPartSize) {
            bounds_.fail(QStringLiteral("a part of the document is over %1 MB").arg(kMaxPartSize >> 20));
            // -1 marks the failure, so the part is dropped only after the file has been closed.
            n = -1;
            break;
        }
        data.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    if (n < 0) return std::nullopt;
    return data;
}

qint64 ZipPackage::locate(const QString &name) const {
    if (!zip_) return -1;
    // Case-insensitive lookup; -1 when the name is absent or no archive was opened.
    return zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
}

QString attr(const QXmlStreamReader &x, QLatin1String localName) {
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == localName) return a.value().toString();
    return {};
}

Container sniff(const DocumentFile &file) {
    const QByteArray head = file.read(0, 8);
    if (head.startsWith("PK\x03\x04")) return Container::Zip;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Container::Ole;
    if (head.startsWith("{\\rtf")) return Container::Rtf;
    return Container::Unknown;
}

Flavour zipFlavour(const ZipPackage &zip) {
    // [Content_Types].xml is checked first, so a package holding both marker parts counts as
    // OOXML.
    if (zip.has(QStringLiteral("[Content_Types].xml"))) return Flavour::Ooxml;
    if (zip.has(QStringLiteral("content.xml"))) return Flavour::Odf;
    return Flavour::Unknown;
}

std::optional<QByteArray> readWhole(const DocumentFile &file) {
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || st.st_size > kMaxPartSize) return std::nullopt;
    // Reading one byte past the size reported by fstat catches a file that grew in between; the
    // next check refuses it.
    QByteArray data = file.read(0, qsizetype(st.st_size) + 1);
    if (data.size() > kMaxPartSize) return std::nullopt;
    return data;
}

}  // namespace quill::documents::office
