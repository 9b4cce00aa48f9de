// Office documents read without an office application: OOXML (docx, xlsx, pptx and their
// variants) and OpenDocument (odt, ods, odp) straight from the zip container, RTF by an own
// reader, and the legacy binary formats through Debian's catdoc tools (catdoc, xls2csv,
// catppt). The format is told by the file's content, so a .doc that is really RTF or OOXML
// (as word processors save now and then) is still read.
#pragma once

#include "indexer/DocumentText.h"

namespace quill::documents {

// Word-processor documents: body text with headers and footers when the per-user setting
// "WordIndexHeaderFooter" is 1 (the default); a setting that is not a number fails.
ExtractedDocument WordText(const QString &path, const ConvertOptions &options);
// Spreadsheets: " " + sheet name, then " " + each non-empty value of a visible cell, sheet by
// sheet, row by row.
ExtractedDocument ExcelText(const QString &path, const ConvertOptions &options);
// Presentations: each slide's texts from top to bottom, each followed by CR LF; each slide
// followed by CR LF.
ExtractedDocument PowerPointText(const QString &path, const ConvertOptions &options);

// The RTF reader on its own (text and the Title, Subject and Keywords of its information group).
ExtractedDocument RtfText(const QByteArray &rtf, bool withHeadersAndFooters);

}  // namespace quill::documents
