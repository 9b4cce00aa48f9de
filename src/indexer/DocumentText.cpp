#include "indexer/DocumentText.h"

#include "indexer/Crawler.h"
#include "indexer/OfficeReader.h"
#include "indexer/PdfConverter.h"
#include "settings/Globals.h"
#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::documents {

namespace {

bool inList(const QString &ext, std::initializer_list<const char *> list) {
    for (const char *item : list)
        if (ext == QLatin1String(item)) return true;
    return false;
}

// Property mapping shared by every converter: advanced setting 51 takes the Title as the page
// title, 52 the Subject as its description, 6 appends the Keywords to the text.
DocumentText mapProperties(const ExtractedDocument &doc, ConverterKind kind) {
    const AdvancedSettings &adv = g().advanced;
    DocumentText out;
    out.error = doc.error;
    out.content = doc.ok ? doc.text : QString();
    if (adv.isOn(AdvancedSettings::DocumentTitle)) out.title = NormalizeProperty(doc.title);
    if (adv.isOn(AdvancedSettings::DocumentSubject)) out.description = NormalizeProperty(doc.subject);
    out.keywords = NormalizeProperty(doc.keywords);
    // The content is normalised with the rest of the text later, so the keywords join it as the
    // document holds them: normalised here as well, their backslashes would be doubled twice.
    if (doc.ok && adv.isOn(AdvancedSettings::MetaKeywords) && !out.keywords.isEmpty()) {
        if (kind == ConverterKind::Pdf) {
            // pdftotext ends every page with a form feed; should the text lack an ending blank,
            // one is put in so the last word and "Keywords:" stay apart.
            if (!out.content.isEmpty() && out.content.back().unicode() >= 33)
                out.content += QLatin1Char(' ');
            out.content += QStringLiteral("Keywords: ") + doc.keywords;
        } else {
            out.content += QStringLiteral(" Keywords: ") + doc.keywords;
        }
    }
    out.ok = !out.content.isEmpty();
    if (!out.ok && out.error.isEmpty()) out.error = QStringLiteral("the document holds no text");
    return out;
}

// `group` is the id the converter had when it started: the process may have ended meanwhile,
// leaving what it started.
void killProcessGroup(QProcess &proc, qint64 group) {
    if (group > 0) ::kill(-pid_t(group), SIGKILL);  // the converter and anything it started
    proc.kill();
    proc.waitForFinished(3000);
}

}  // namespace

ConverterKind ConverterFor(const QString &extension) {
    const QString ext = extension.toLower();
    if (inList(ext, {"ppt", "pptx", "pptm", "potx", "potm", "ppsx", "ppsm", "pps", "pot", "odp"}))
        return ConverterKind::Presentation;
    if (inList(ext, {"xls", "xlsx", "xlsm", "xlsb", "xltx", "xltm", "xlt", "xlr", "ods"}))
        return ConverterKind::Spreadsheet;
    if (inList(ext, {"doc", "docx", "dotx", "docm", "dotm", "rtf", "wps", "pwi", "pwd", "psw",
                     "wri", "odt"}))
        return ConverterKind::WordProcessor;
    if (ext == QLatin1String("pdf")) return ConverterKind::Pdf;
    return ConverterKind::None;
}

QString NormalizeProperty(const QString &text) { return Crawler::NormalizeText(text); }

qint64 TextSizeLimit(const ConvertOptions &options) {
    return options.maxTextSize > 0 ? options.maxTextSize : userSettings::MaxPageBytes();
}

bool StopRequested(const ConvertOptions &options) {
    if (options.shouldStop) return options.shouldStop();
    return g().flags.stopIndexing || g().flags.closing;
}

DocumentText ConvertDocumentFile(const QString &address, const ConvertOptions &options) {
    QString path = address;
    if (path.contains(QLatin1String("file://"), Qt::CaseInsensitive))
        path = paths::LocalPathFromUrl(path);
    DocumentText none;
    if (path.size() <= 4) {
        none.error = QStringLiteral("no document name");
        return none;
    }
    QString ext = os::LastSegmentExtension(path).toLower();
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    const ConverterKind kind = ConverterFor(ext);
    if (kind == ConverterKind::None) {
        none.error = QStringLiteral("no converter for this type of document");
        return none;
    }
    // Looked at by the name's bytes: QFileInfo cannot name a file whose name is no UTF-8.
    struct stat st {};
    if (::stat(LocalFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        none.error = QStringLiteral("the document cannot be opened");
        return none;
    }
    ExtractedDocument doc;
    switch (kind) {
    case ConverterKind::Presentation: doc = PowerPointText(path, options); break;
    case ConverterKind::Spreadsheet: doc = ExcelText(path, options); break;
    case ConverterKind::WordProcessor: doc = WordText(path, options); break;
    case ConverterKind::Pdf: doc = PdfText(path, options); break;
    case ConverterKind::None: break;
    }
    return mapProperties(doc, kind);
}

QString FindTool(const QString &name, const QString &toolFolder) {
    const QString folder = toolFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/help/convert")
                               : toolFolder;
    const QFileInfo beside(QDir(folder).filePath(name));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

DocumentFile::DocumentFile(const QString &path)
    : fd_(OpenRegularFile(path, userSettings::MaxDocumentBytes(), &why_)) {
    // A program started with no standard input or output opens its files from 0 up: such a
    // descriptor is moved above them, where a converter's own input and output cannot take it.
    if (fd_ >= 0 && fd_ <= 2) {
        const int moved = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
        ::close(fd_);
        fd_ = moved;
        if (fd_ < 0) why_ = QStringLiteral("the file cannot be opened");
    }
}

DocumentFile::~DocumentFile() {
    if (fd_ >= 0) ::close(fd_);
}

QByteArray DocumentFile::read(qint64 offset, qsizetype count) const {
    QByteArray data(count, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd_, data.data() + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    data.resize(got);
    return data;
}

QString InheritedFilePath(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

std::function<void()> RunToolHooks::inChildBeforeNote;

ToolResult RunTool(const QString &program, const QStringList &arguments,
                   const ConvertOptions &options, int inheritedFd) {
    ToolResult result;
    if (program.isEmpty()) return result;
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(arguments);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    // Noted before the converter's process exists; the process notes its group itself, before
    // the converter runs, so a signal meanwhile cannot leave it running (see ConverterNoted).
    const interrupt::ConverterNoted noted;
    // The process is forked with every descriptor of this one (the crawl's connections among
    // them): only the document's is let past its start, and only in the converter's process, so
    // no other program started meanwhile inherits it.
    // The converter itself gets its death signal from the program: this thread waits for it
    // below, so the signal comes when the program ends, however it ends. What the converter
    // starts has no such signal; the program's watcher ends it (see ConverterNoted).
    const qint64 self = ::getpid();
    proc.setChildProcessModifier([&noted, inheritedFd, self] {
        if (RunToolHooks::inChildBeforeNote) RunToolHooks::inChildBeforeNote();
        noted.noteInChild();
        os::EndWithParent(self);
        os::KeepOnlyStandardDescriptors(inheritedFd);
    });
    proc.start();
    if (!proc.waitForStarted(10000)) return result;
    result.started = true;
    // The group keeps its leader's id after the leader has gone.
    const qint64 group = proc.processId();

    // The output is taken as it comes, so a converter that writes without end is stopped at the
    // limit instead of filling the memory.
    const qint64 limit = TextSizeLimit(options);
    auto takeOutput = [&] {
        // Only what has come (read(n) would set aside n bytes first).
        result.output += proc.read(std::min(proc.bytesAvailable(), limit + 1 - result.output.size()));
        return result.output.size() <= limit;
    };
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        proc.waitForReadyRead(25);
        if (!takeOutput()) {
            result.tooLarge = true;
            killProcessGroup(proc, group);
            break;
        }
        if (proc.state() == QProcess::NotRunning) {
            // Whatever the converter left running in the background ends with it.
            if (group > 0) ::kill(-pid_t(group), SIGKILL);
            if (!takeOutput()) {
                result.tooLarge = true;
                break;
            }
            result.finished = proc.exitStatus() == QProcess::NormalExit;
            result.exitCode = proc.exitCode();
            break;
        }
        pumpEvents();
        if (StopRequested(options)) {
            result.stopped = true;
            killProcessGroup(proc, group);
            break;
        }
        if (clock.elapsed() > options.timeoutMs) {
            result.timedOut = true;
            killProcessGroup(proc, group);
            break;
        }
    }
    if (result.tooLarge) result.output.clear();
    return result;
}

}  // namespace quill::documents
