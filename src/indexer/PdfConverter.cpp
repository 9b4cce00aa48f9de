#include "indexer/PdfConverter.h"

namespace quill::documents {

QString InfoLineValue(const QString &label, const QString &text) {
    const qsizetype at = text.indexOf(label, 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    const qsizetype from = at + label.size();
    qsizetype end = from;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    return text.mid(from, end - from).trimmed();
}

ExtractedDocument PdfText(const QString &path, const ConvertOptions &options) {
    const QString pdftotext = FindTool(QStringLiteral("pdftotext"), options.toolFolder);
    if (pdftotext.isEmpty()) return ExtractedDocument::failure(QStringLiteral("pdftotext not found"));

    // Opened and judged here; both tools read that very file through its descriptor, by a name
    // that never begins with "-" (so never an option). The text comes on standard output ("-"),
    // read as it comes up to the text limit.
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    const QString document = InheritedFilePath(file.fd());
    const ToolResult text = RunTool(
        pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), document, QStringLiteral("-")},
        options, file.fd());
    if (!text.started) return ExtractedDocument::failure(QStringLiteral("pdftotext did not start"));
    if (text.timedOut) return ExtractedDocument::failure(QStringLiteral("pdftotext timed out"));
    if (text.stopped) return ExtractedDocument::failure(QStringLiteral("stopped"));
    if (text.tooLarge)
        return ExtractedDocument::failure(QStringLiteral("pdftotext gave more text than the size limit"));

    ExtractedDocument doc;
    doc.text = QString::fromUtf8(text.output);

    const QString pdfinfo = FindTool(QStringLiteral("pdfinfo"), options.toolFolder);
    if (!pdfinfo.isEmpty()) {
        const ToolResult info =
            RunTool(pdfinfo, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), document}, options, file.fd());
        if (info.stopped) return ExtractedDocument::failure(QStringLiteral("stopped"));
        // pdfinfo output past the limit gives no properties.
        const QString output = QString::fromUtf8(info.output);
        doc.title = InfoLineValue(QStringLiteral("Title:"), output);
        doc.subject = InfoLineValue(QStringLiteral("Subject:"), output);
        doc.keywords = InfoLineValue(QStringLiteral("Keywords:"), output);
    }
    doc.ok = !doc.text.isEmpty();
    if (!doc.ok)
        doc.error = text.exitCode == 0 ? QStringLiteral("the PDF holds no text")
                                       : QStringLiteral("pdftotext could not read the PDF");
    return doc;
}

}  // namespace quill::documents
