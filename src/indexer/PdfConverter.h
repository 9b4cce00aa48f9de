// PDF text and properties through poppler's pdftotext and pdfinfo, looked for in the program's
// "help/convert" folder first, then on PATH.
#pragma once

#include "indexer/DocumentText.h"

namespace quill::documents {

// The text of a PDF file (pdftotext, UTF-8) and its Title, Subject and Keywords (pdfinfo).
// No pdftotext, a damaged file, a time-out, a Stop or more text than the size limit give a
// failure.
ExtractedDocument PdfText(const QString &path, const ConvertOptions &options);

// The value after the first occurrence of label (any case) up to the end of its line, trimmed.
QString InfoLineValue(const QString &label, const QString &text);

}  // namespace quill::documents
