// Fuzz target: the office reader (word-processor, spreadsheet and presentation readers) over
// one document. An input that begins as a zip file is the document itself; any other input
// lists the parts of a zip container, each "@@ " + its name on a line of its own, then its
// content, which the target stores in a fresh container, so that the fuzzing reaches the XML
// of the parts instead of stopping at the container's checksums.
#include "FuzzSupport.h"
#include "indexer/OfficeReader.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

#include <zip.h>

namespace {

QString documentPath;

// The container of the listed parts (at most 64), stored without compression.
QByteArray containerOf(const QByteArray &input) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) return {};
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);  // the written container is read back from it after zip_close
    const QByteArray marker = "\n@@ ";
    const QByteArray text = "\n" + input;
    qsizetype at = text.indexOf(marker);
    for (int count = 0; at >= 0 && count < 64; ++count) {
        const qsizetype from = at + marker.size();
        const qsizetype next = text.indexOf(marker, from);
        const QByteArray part = text.mid(from, next < 0 ? -1 : next - from);
        at = next;
        const qsizetype eol = part.indexOf('\n');
        const QByteArray name = part.left(eol < 0 ? part.size() : eol);
        const QByteArray content = eol < 0 ? QByteArray() : part.mid(eol + 1);
        // The container takes the copy and frees it (an empty part needs none).
        void *copy = nullptr;
        if (!content.isEmpty()) {
            copy = std::malloc(size_t(content.size()));
            std::memcpy(copy, content.constData(), size_t(content.size()));
        }
        zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(content.size()), copy ? 1 : 0);
        if (!source) {
            std::free(copy);
            continue;
        }
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        return {};
    }
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        char chunk[65536];
        zip_int64_t n = 0;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0) out.append(chunk, qsizetype(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    documentPath = quill::fuzz::setUp() + QStringLiteral("/document");
    qputenv("PATH", "");  // no legacy converter is found, so none runs
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace quill::documents;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray document = input.startsWith("PK\x03\x04") ? input : containerOf(input);
    QFile file(documentPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(document);
    file.close();
    ConvertOptions options;
    options.maxTextSize = 1 << 20;
    options.toolFolder = QStringLiteral("/nonexistent");
    options.shouldStop = [] { return false; };
    WordText(documentPath, options);
    ExcelText(documentPath, options);
    PowerPointText(documentPath, options);
    return 0;
}
