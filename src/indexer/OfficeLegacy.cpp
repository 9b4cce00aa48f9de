// The legacy binary formats (doc, xls, ppt) through Debian's catdoc tools.
#include "indexer/OfficeFormats.h"

namespace quill::documents::office {

// Finds the tool through FindTool, then runs it with "-d utf-8" on the document's open descriptor,
// named by InheritedFilePath. Every way the run can end becomes a failure message that names the
// tool, except a finished run with exit code 0, which gives text.
ExtractedDocument runLegacyTool(const char *tool, const DocumentFile &file, const ConvertOptions &options) {
    const QString program = FindTool(QString::fromLatin1(tool), options.toolFolder);
    if (program.isEmpty())
        return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" not found"));
    // The file judged and opened, by a name that never begins with "-" (so never an option).
    const ToolResult run = RunTool(program, {QStringLiteral("-d"), QStringLiteral("utf-8"), InheritedFilePath(file.fd())},
                                   options, file.fd());
    // The checks run in this order, so the first one that holds decides the message. The generic
    // "could not read" is left for a run that finished with a nonzero code or did not finish for
    // another reason.
    if (!run.started) return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" did not start"));
    if (run.timedOut) return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" timed out"));
    if (run.stopped) return ExtractedDocument::failure(QStringLiteral("stopped"));
    if (run.tooLarge)
        return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" gave more text than the size limit"));
    if (!run.finished || run.exitCode != 0)
        return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" could not read the document"));
    ExtractedDocument doc;
    // Decoded as UTF-8 because the tool was asked for UTF-8 output with "-d utf-8".
    doc.text = QString::fromUtf8(run.output);
    doc.ok = true;
    return doc;
}

// xls2csv writes quoted, comma-separated cells and a form feed between sheets: keep the values.
QString csvValues(const QString &csv) {
    // Each non-blank field is added after one space, untrimmed. For example `"a",,"b ""x"""`, then
    // a form feed, then `"c"` gives ` a b "x" c`, and the empty middle field is dropped. Empty
    // input gives an empty string.
    QString out;
    QString field;
    bool quoted = false;
    auto flush = [&] {
        if (!field.trimmed().isEmpty()) out += QLatin1Char(' ') + field;
        field.clear();
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote is one literal quote, and the second one is
                // skipped.
                if (i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // The opening quote is not kept, and it may start anywhere in a field.
            quoted = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
                   c == QLatin1Char('\f')) {
            flush();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it.
    flush();
    return out;
}

}  // namespace quill::documents::office
