#include "indexer/PdfConverter.h"

#include "settings/OsWrappers.h"

#include <QFile>
#include <QFileInfo>

namespace quill::modDocuments {

namespace {

// Removes the converter's temporary file however the conversion ends.
struct TempFileGuard {
    QString path;
    ~TempFileGuard() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

}  // namespace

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
    TempFileGuard textFile{modApi32::GetTempFile()};
    if (textFile.path.isEmpty())
        return ExtractedDocument::failure(QStringLiteral("no temporary file for the PDF text"));

    // An absolute path never begins with "-", so no file name is taken for an option.
    const QString document = QFileInfo(path).absoluteFilePath();
    const ToolResult text = RunTool(
        pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), document, textFile.path},
        options);
    if (!text.started) return ExtractedDocument::failure(QStringLiteral("pdftotext did not start"));
    if (text.timedOut) return ExtractedDocument::failure(QStringLiteral("pdftotext timed out"));
    if (text.stopped) return ExtractedDocument::failure(QStringLiteral("stopped"));

    ExtractedDocument doc;
    QFile file(textFile.path);
    if (!file.open(QIODevice::ReadOnly))
        return ExtractedDocument::failure(QStringLiteral("the PDF text cannot be read"));
    doc.text = QString::fromUtf8(file.readAll());
    file.close();

    const QString pdfinfo = FindTool(QStringLiteral("pdfinfo"), options.toolFolder);
    if (!pdfinfo.isEmpty()) {
        const ToolResult info =
            RunTool(pdfinfo, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), document}, options);
        if (info.stopped) return ExtractedDocument::failure(QStringLiteral("stopped"));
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

}  // namespace quill::modDocuments
