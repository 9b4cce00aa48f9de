/*
 * Reads word-processor, spreadsheet and presentation files. Each one opens the file, tells its
 * container from the content, and routes it. A legacy OLE file goes to an external tool. A zip
 * goes to readPackage, whose lambda picks the OOXML or OpenDocument reader by flavour. For
 * word-processor files only, RTF goes to the in-process RTF reader. When a zip's flavour is
 * unknown, readPackage fails with an empty error. That case falls through to the same "not a …
 * this program can read" failure as an unknown container, while every failure that has a reason is
 * returned unchanged.
 */
#include "indexer/OfficeReader.h"

#include "indexer/OfficeFormats.h"
#include "indexer/OfficePackage.h"
#include "settings/SettingsStore.h"

#include <optional>

namespace quill::documents {

using namespace office;

// ---------------------------------------------------------------------------------------------
// The three converters
// ---------------------------------------------------------------------------------------------

ExtractedDocument WordText(const QString &path, const ConvertOptions &options) {
    // The setting is checked before the file is opened, so a setting that is not a number fails
    // every word-processor file, whatever its format.
    const std::optional<int> headerFooter = userSettings::WordIndexHeaderFooter();
    if (!headerFooter)
        return ExtractedDocument::failure(QStringLiteral("\"WordIndexHeaderFooter\" is not a number"));
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    switch (sniff(file)) {
    case Container::Rtf: {
        const auto rtf = readWhole(file);
        // readWhole gives nullopt both when the file cannot be read and when it is over the part
        // size, hence the one message for both.
        if (!rtf) return ExtractedDocument::failure(QStringLiteral("the document cannot be read or is over %1 MB").arg(kMaxPartSize >> 20));
        // This Bounds checks only the text size, in result(); the RTF reader itself runs without a
        // time or unpack bound.
        Bounds bounds(options);
        // Only a setting of exactly 1 keeps headers and footers; 0, 2 or any other number drops
        // them.
        return bounds.result(RtfText(*rtf, *headerFooter == 1));
    }
    case Container::Ole: return runLegacyTool("catdoc", file, options);
    case Container::Zip: {
        ExtractedDocument doc = readPackage(file, options, QStringLiteral("damaged document"),
                                            [&](const ZipPackage &zip, Flavour flavour) {
            // The zip readers get the setting's number as it is, not the 0/1 test used for RTF.
            return flavour == Flavour::Ooxml ? wordOoxml(zip, *headerFooter) : wordOdf(zip, *headerFooter);
        });
        // An empty error means the zip held neither marker part, so it is treated as a format not
        // read here.
        if (!doc.ok && doc.error.isEmpty()) break;
        return doc;
    }
    case Container::Unknown: break;
    }
    return ExtractedDocument::failure(QStringLiteral("not a word-processor document this program can read"));
}

ExtractedDocument ExcelText(const QString &path, const ConvertOptions &options) {
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    switch (sniff(file)) {
    case Container::Ole: {
        ExtractedDocument doc = runLegacyTool("xls2csv", file, options);
        // Only a successful tool run has its CSV output turned into the values-only text; a
        // failure is returned as the tool gave it.
        if (doc.ok) doc.text = csvValues(doc.text);
        return doc;
    }
    case Container::Zip: {
        ExtractedDocument doc = readPackage(file, options, QStringLiteral("damaged spreadsheet"),
                                            [&](const ZipPackage &zip, Flavour flavour) {
            // Spreadsheet readers get the options as well; the word and presentation readers do
            // not.
            return flavour == Flavour::Ooxml ? excelOoxml(zip, options) : excelOdf(zip, options);
        });
        if (!doc.ok && doc.error.isEmpty()) break;
        return doc;
    }
    default: break;
    }
    return ExtractedDocument::failure(QStringLiteral("not a spreadsheet this program can read"));
}

ExtractedDocument PowerPointText(const QString &path, const ConvertOptions &options) {
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    switch (sniff(file)) {
    case Container::Ole: return runLegacyTool("catppt", file, options);
    case Container::Zip: {
        ExtractedDocument doc = readPackage(file, options, QStringLiteral("damaged presentation"),
                                            [&](const ZipPackage &zip, Flavour flavour) {
            return flavour == Flavour::Ooxml ? powerPointOoxml(zip) : powerPointOdf(zip);
        });
        if (!doc.ok && doc.error.isEmpty()) break;
        return doc;
    }
    default: break;
    }
    return ExtractedDocument::failure(QStringLiteral("not a presentation this program can read"));
}

}  // namespace quill::documents
