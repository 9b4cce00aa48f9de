// Fuzz target: the RTF reader, with and without headers and footers.
#include "FuzzSupport.h"
#include "indexer/OfficeReader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    quill::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool headers : {true, false}) {
        const auto doc = quill::documents::RtfText(rtf, headers);
        if (doc.ok && doc.text.size() > rtf.size()) __builtin_trap();  // never more text than input
    }
    return 0;
}
