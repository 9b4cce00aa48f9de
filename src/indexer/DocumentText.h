// Text and properties of documents the indexer does not parse itself: office documents (our own
// reader for OOXML and OpenDocument, Debian's catdoc tools for the legacy binary formats, an own
// reader for RTF) and PDF files (poppler's pdftotext and pdfinfo).
//
// The crawl calls ConvertDocumentFile for a local document (or for the temporary file of a
// downloaded one, named with the address's extension) and then treats `content` as it treats
// the text of a plain-text page: normalised, and the file name as title when `title` is empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace quill::documents {

// What a conversion gives.
struct DocumentText {
    bool ok = false;        // true when `content` is not empty
    QString title;          // the Title property, normalised; empty unless DocumentTitle is "Yes"
    QString description;    // the Subject property, normalised; empty unless DocumentSubject is "Yes"
    QString keywords;       // the Keywords property, normalised (always read)
    QString content;        // the document's text; with MetaKeywords "Yes" and keywords, they end it
    QString error;          // why there is no text (for logs and tests; never shown as a box)
};

// How a conversion runs.
struct ConvertOptions {
    // Polled while a converter runs and between spreadsheet cells; true ends the conversion
    // without text. Empty: the run flags StopIndexing and Closing.
    std::function<bool()> shouldStop;
    // An external converter that has not ended after this long is killed; the own readers give
    // up a document after this long too.
    int timeoutMs = 60000;
    // The most text a document may give, in characters (a converter's output in bytes); a
    // document with more fails. 0: the user's page size limit.
    qint64 maxTextSize = 0;
    // Where the PDF and legacy office tools are looked for first; empty: the program's own
    // "help/convert" folder. Then PATH.
    QString toolFolder;
};

// Converts the local document `path` (a file URL is accepted) by its extension: see
// ConverterKind. A document nothing here can read, a missing tool, a damaged file or a Stop
// give ok = false and an `error`, never an exception.
DocumentText ConvertDocumentFile(const QString &path, const ConvertOptions &options = {});

enum class ConverterKind { None, Presentation, Spreadsheet, WordProcessor, Pdf };
// The converter for an extension (without its dot, any case).
ConverterKind ConverterFor(const QString &extension);

// The normalising of one property value, as the crawl normalises plain text: runs of characters
// below code 33 become one blank (a leading run is dropped) and the double quote, backslash and
// angle brackets are escaped.
QString NormalizeProperty(const QString &text);

// ---- Building blocks of the converters ----

// A document's text and its three properties as the document holds them (not normalised).
struct ExtractedDocument {
    bool ok = false;
    QString text;
    QString title, subject, keywords;
    QString error;

    static ExtractedDocument failure(const QString &why) {
        ExtractedDocument d;
        d.error = why;
        return d;
    }
};

// True when the conversion should give up (the options' test, or Stop and Closing).
bool StopRequested(const ConvertOptions &options);

// The options' text limit, or else the user's page size limit (the most a page may hold).
qint64 TextSizeLimit(const ConvertOptions &options);

// ---- External converters ----

struct ToolResult {
    bool started = false;
    bool finished = false;   // ended on its own (whatever its exit code)
    bool timedOut = false;
    bool stopped = false;
    bool tooLarge = false;   // killed when its output passed the text limit
    int exitCode = -1;
    QByteArray output;       // standard output, up to the text limit
};

// The full path of a converter program: in the tool folder (see ConvertOptions) when it is an
// executable file there, else on PATH; empty when there is none.
QString FindTool(const QString &name, const QString &toolFolder = {});
// Runs a converter with an argument list (no shell), letting events run while it works; kills it
// (and whatever it started) on time-out, Stop, or output past the text limit, which is read as
// it comes. Standard error is discarded. `inheritedFd`, when given, is an open descriptor (above
// 2) that the converter's process keeps: InheritedFilePath names it for the converter. No other
// descriptor above 2 reaches the converter (no connection of the crawl, say). The
// converter's process group is noted for the signal clean-up before the converter can run.
ToolResult RunTool(const QString &program, const QStringList &arguments,
                   const ConvertOptions &options, int inheritedFd = -1);

// The name under which a converter started by RunTool with this inherited descriptor opens the
// very file the descriptor holds ("/proc/self/fd/N"): the file that was opened and judged, not
// whatever its path names by the time the converter opens it.
QString InheritedFilePath(int fd);

struct RunToolHooks {
    // Called in the converter's process after its fork, before its group is noted: tests send
    // the program a signal there. Set it only while no converter runs.
    static std::function<void()> inChildBeforeNote;
};

// A document opened once, through the regular-file reader: a pipe or device put in its place
// is refused instead of holding the open, a file of the kernel's is refused by what the
// descriptor holds, and every later look (or converter) reads this descriptor.
class DocumentFile {
public:
    explicit DocumentFile(const QString &path);
    ~DocumentFile();
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Never 0, 1 or 2, which a converter's process gets its own input and output on.
    int fd() const { return fd_; }
    const QString &why() const { return why_; }

    // Up to `count` bytes from `offset`; fewer at the end of the file or on an error.
    QByteArray read(qint64 offset, qsizetype count) const;

private:
    QString why_;
    int fd_ = -1;
};

}  // namespace quill::documents
