#include "wizard/CommandLine.h"

#include "alter/Minimize.h"
#include "generator/SearchPage.h"
#include "generator/SearchScript.h"
#include "indexer/Crawler.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/SafeSave.h"
#include "settings/SettingsStore.h"
#include "wizard/MainController.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace quill {

namespace {

const QString kInvalid = QStringLiteral("Invalid command line arguments.");

// Holds back the configuration reader's summary warning, which the run replaces by one line
// per key, and passes every other box on to the port in force.
class LoadWatch : public MessagePort {
public:
    explicit LoadWatch(std::shared_ptr<MessagePort> inner) : inner_(std::move(inner)) {}
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override {
        if (title == QLatin1String("Warning")) return Answer::Ok;
        return inner_->show(text, title, icon, buttons);
    }

private:
    std::shared_ptr<MessagePort> inner_;
};

bool hasDigit(const QString &text) {
    for (QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

bool completePage(const QString &page) {
    return !page.trimmed().isEmpty() && page.contains(QLatin1String("</html>"), Qt::CaseInsensitive);
}

int fail(int code, const QString &text, const QString &title = QStringLiteral("Quillmaze")) {
    showMessage(text, title, MessagePort::Icon::Exclamation);
    return code;
}

// Statuses of a row that is still on its way; any other is its end.
bool underWay(const QString &status) {
    return status == QLatin1String("To Be Indexed") || status.endsWith(QLatin1String(" ..."));
}

QString scopeText(CrawlScope scope) {
    switch (scope) {
    case CrawlScope::ThisDomain: return QStringLiteral("every linked page on this domain");
    case CrawlScope::ThisFolderAndBelow: return QStringLiteral("linked pages on this domain at this level or deeper");
    default: return QStringLiteral("every page found, on any domain");
    }
}

// Why a run that indexed nothing did so, from what the progress list holds.
QString whyNothingIndexed() {
    const Globals &gl = g();
    const CrawlQueue &queue = IndexAdmin().queue();
    if (gl.wizard.method == IndexMethod::IndividualPages)
        return queue.isEmpty() ? QStringLiteral("no page was chosen")
                               : QStringLiteral("none of the %1 chosen pages could be read").arg(queue.count());
    const QString start = userSettings::StripAddressCredentials(gl.wizard.startAddress);
    if (queue.isEmpty())
        return QStringLiteral("the start address ") + start +
               QStringLiteral(" is excluded or outside the pages to index");
    const CrawlQueue::Row &first = queue.row(1);
    if (first.status == QLatin1String("Indexed")) return {};
    return QStringLiteral("the start address ") + userSettings::StripAddressCredentials(first.address) +
           QStringLiteral(" could not be indexed (") + StatusWithReason(first.status, queue.reason(1)) + u')';
}

QString kilobytes(qint64 bytes) { return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB"); }

}  // namespace

QString StatusWithReason(const QString &status, const QString &reason) {
    return reason.isEmpty() ? status : status + QStringLiteral(": ") + reason;
}

RunProgress::RunProgress(bool quiet, bool terminal, Writer write, Clock clockMs)
    : quiet_(quiet), terminal_(terminal), write_(std::move(write)), clock_(std::move(clockMs)) {
    if (!write_)
        write_ = [](const QByteArray &bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        };
    if (!clock_) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        clock_ = [timer] { return timer->elapsed(); };
    }
}

void RunProgress::write(const QByteArray &bytes) {
    if (!quiet_) write_(bytes);
}

void RunProgress::line(const QString &text) {
    if (lineShown_) write("\r\x1b[K");
    lineShown_ = false;
    write(text.toLocal8Bit() + '\n');
}

void RunProgress::finish() {
    if (lineShown_) write("\r\x1b[K");
    lineShown_ = false;
}

void RunProgress::rowChanged(const CrawlQueue &queue, int n) {
    if (n == 0) {
        counted_.clear();
        return;
    }
    if (n > queue.count() || counted_.contains(n)) return;
    const CrawlQueue::Row &row = queue.row(n);
    if (underWay(row.status)) return;
    counted_.insert(n);
    if (row.status == QLatin1String("Indexed")) {
        ++indexed_;
    } else {
        ++failed_;
        line(QStringLiteral("Not indexed: ") + userSettings::StripAddressCredentials(row.address) + QStringLiteral(" (") +
             StatusWithReason(row.status, queue.reason(n)) + u')');
    }
    progress(queue);
}

void RunProgress::progress(const CrawlQueue &queue) {
    const int done = indexed_ + failed_;
    const qint64 now = clock_();
    if (terminal_ ? (shownMs_ >= 0 && now - shownMs_ < 1000) : done - shownAt_ < 100) return;
    shownAt_ = done;
    shownMs_ = now;
    int waiting = 0;
    for (const CrawlQueue::Row &r : queue.rows())
        if (r.status == QLatin1String("To Be Indexed")) ++waiting;
    const QString text = QStringLiteral("Indexing: %1 indexed, %2 not indexed, %3 waiting")
                             .arg(indexed_).arg(failed_).arg(waiting);
    if (terminal_) {
        write("\r" + text.toLocal8Bit() + "\x1b[K");
        lineShown_ = true;
    } else {
        line(text);
    }
}

bool IsConfigFileArgument(const QString &text) {
    // The file manager passes the one path as it stands: blanks, and any letter case of the
    // extension.
    return text.size() > 4 && text.endsWith(QLatin1String(".qmc"), Qt::CaseInsensitive);
}

void OpenConfigFromCommandLine(MainController &main, const QString &path) {
    const QString longPath = os::GetLongPath(path).trimmed();
    main.setConfigPath(longPath.isEmpty() ? path : longPath);
}

QString usageText() {
    return QStringLiteral(
        "Usage: quillapp /O configuration.qmc [/S output.html] [/M1] [/M2 chars] [/M3 kb] [/Q]\n"
        "       quillapp [configuration.qmc]   (opens the wizard; needs a display)\n"
        "  /O  the configuration to run (required)\n"
        "  /S  the file the search page is written to (default: search.html in the current\n"
        "      folder); result links are relative to it, so it belongs in the site's top folder\n"
        "  /M1 remove all page content from the indexes\n"
        "  /M2 keep at most this many characters of content per page\n"
        "  /M3 aim at this maximum page size in KB\n"
        "  /Q  quiet: print errors only\n"
        "  -h, --help     print this text\n"
        "      --version  print the program's name and version\n"
        "Switches may be written in any case and with \"-\" instead of \"/\".\n"
        "Exit status: 0 page written, 2 bad arguments, 3 configuration unusable, 4 nothing\n"
        "indexed or no page built, 5 the page could not be written, 6 already running,\n"
        "7 the window cannot be opened (its module beside the program is missing).\n");
}

QString versionText() { return QStringLiteral("Quillmaze " QUILL_VERSION "\n"); }

CommandLineArgs ParseCommandLine(const QStringList &args) {
    static const QRegularExpression switchPattern(QStringLiteral("^[/-](O|S|M1|M2|M3|Q)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    CommandLineArgs parsed;
    // Asked for anywhere, help and version are all that is done, whatever else is there.
    for (const QString &arg : args) {
        const QString a = arg.toLower();
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("/h") ||
            a == QLatin1String("/?"))
            parsed.help = true;
        else if (a == QLatin1String("--version"))
            parsed.version = true;
    }
    if (parsed.help || parsed.version) return parsed;

    bool haveConfig = false, haveOutput = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].compare(QLatin1String("--quiet"), Qt::CaseInsensitive) == 0) {
            parsed.quiet = true;
            continue;
        }
        const QRegularExpressionMatch m = switchPattern.match(args[i]);
        if (!m.hasMatch()) {
            if (parsed.error.isEmpty()) parsed.error = QStringLiteral("Unknown argument: ") + args[i];
            continue;
        }
        const QString name = m.captured(1).toUpper();
        if (name == QLatin1String("M1")) {
            parsed.removeAllText = true;
            continue;
        }
        if (name == QLatin1String("Q")) {
            parsed.quiet = true;
            continue;
        }
        // A switch with a value counts only when an argument follows it.
        if (i + 1 >= args.size()) {
            if (name != QLatin1String("S") && parsed.error.isEmpty())
                parsed.error = QStringLiteral("%1 needs a value").arg(args[i]);
            continue;
        }
        const QString value = args[++i];
        if (name == QLatin1String("O")) {
            if (!haveConfig) parsed.configPath = value;
            haveConfig = true;
        } else if (name == QLatin1String("S")) {
            if (!haveOutput && !value.isEmpty()) parsed.outputPath = value;
            haveOutput = true;
        } else {
            if (!hasDigit(value) && parsed.error.isEmpty())
                parsed.error = QStringLiteral("%1 needs a number, not \"%2\"").arg(args[i - 1], value);
            std::optional<QString> &slot = name == QLatin1String("M2") ? parsed.charsPerPage
                                                                       : parsed.maximumSizeKB;
            if (!slot) slot = value;
        }
    }
    if (parsed.error.isEmpty() && (!haveConfig || parsed.configPath.isEmpty()))
        parsed.error = QStringLiteral("/O and a configuration file are required");
    return parsed;
}

int RunCommandLine(const CommandLineArgs &args, MainController &main) {
    Globals &gl = g();
    if (args.help || args.version) {
        QTextStream(stdout) << (args.help ? usageText() : versionText());
        return ExitOk;
    }
    if (!args.error.isEmpty()) {
        QTextStream(stderr) << args.error << '\n' << usageText();
        return fail(ExitBadArguments, kInvalid);
    }

    // The configuration is loaded before BatchRun is set, so its own messages appear.
    main.setConfigPath(args.configPath);
    auto watch = std::make_shared<LoadWatch>(gl.ports.messages);
    const auto port = gl.ports.messages;
    gl.ports.messages = watch;
    main.pressNext();
    gl.ports.messages = port;
    if (!gl.flags.configOpened || main.page() == 0)
        return fail(ExitConfigUnusable, kInvalid, QStringLiteral("Error"));
    // Each key the reader had to leave at its default or could not use, with its line. Missing
    // keys with defaults still build the page; a value that could not be read stops the run.
    bool unreadable = false;
    for (const config::ConfigProblem &problem : config::LastLoadProblems()) {
        showMessage(args.configPath + QStringLiteral(": ") + problem.describe(), QStringLiteral("Warning"),
                    MessagePort::Icon::Exclamation);
        unreadable = unreadable || problem.unreadable();
    }
    if (unreadable)
        return fail(ExitConfigUnusable,
                    QStringLiteral("The configuration file ") + args.configPath +
                        QStringLiteral(" has errors; no search page was written."),
                    QStringLiteral("Error"));

    QElapsedTimer clock;
    clock.start();
    RunProgress report(args.quiet, ::isatty(STDERR_FILENO) == 1);
    if (gl.wizard.method == IndexMethod::IndividualPages)
        report.line(QStringLiteral("Indexing %1 chosen pages").arg(gl.wizard.pageList.size()));
    else
        report.line(QStringLiteral("Indexing ") + userSettings::StripAddressCredentials(config::StartAddressToCrawl()) +
                    QStringLiteral(" (") + scopeText(gl.wizard.scope) + u')');
    CrawlQueue &queue = IndexAdmin().queue();
    queue.onChanged = [&](int n) { report.rowChanged(queue, n); };
    gl.flags.batchRun = true;
    gl.engineText.clear();
    // The page is only written: its builds keep it as a frame around the index.
    struct FramedBuilds {
        FramedBuilds() { script::SetFramedBuilds(true); }
        ~FramedBuilds() { script::SetFramedBuilds(false); }
    } framedBuilds;
    main.pressFinish();
    queue.onChanged = nullptr;
    report.finish();
    // A list that filled left addresses unread: the summary says how many.
    const QString fullNotice = IndexAdmin().IndexFullNotice();
    if (!fullNotice.isEmpty()) report.line(fullNotice);
    if (gl.index.count() == 0 || main.page() != 9) {
        const QString why = gl.index.count() == 0 ? whyNothingIndexed() : QString();
        return fail(ExitNothingBuilt, QStringLiteral("No page was indexed") +
                                          (why.isEmpty() ? QString() : QStringLiteral(": ") + why) +
                                          QStringLiteral("; the search page was not written."));
    }

    struct Reduction {
        bool wanted;
        std::function<void(MinimizeModel &)> choose;
    };
    const Reduction reductions[] = {
        {args.removeAllText, [](MinimizeModel &) {}},
        {args.charsPerPage.has_value(), [&](MinimizeModel &m) { m.setCharsText(*args.charsPerPage); }},
        {args.maximumSizeKB.has_value(), [&](MinimizeModel &m) { m.setSizeText(*args.maximumSizeKB); }},
    };
    for (const Reduction &r : reductions) {
        if (!r.wanted) continue;
        gl.flags.batchRun = true;
        MinimizeModel dialog;
        r.choose(dialog);
        dialog.ok();
        gl.flags.engineStale = true;
        // A rebuild that fails must not leave the unreduced page to be written.
        gl.engineText.clear();
        main.pressBack();
        main.pressNext();
        gl.flags.batchRun = false;
    }
    gl.flags.batchRun = true;

    const script::PageFrame *frame = script::BuiltFrame();
    if (!completePage(frame ? frame->head + frame->tail : gl.engineText))
        return fail(ExitNothingBuilt,
                    QStringLiteral("The search page could not be built; nothing was written."));

    QString why;
    if (!script::SaveBuiltPage(args.outputPath, u"\r\n", &why))
        return fail(ExitWriteFailed, QStringLiteral("Could not write ") + args.outputPath +
                                         QStringLiteral(": ") + why + QStringLiteral("; nothing was written."),
                    QStringLiteral("Error"));
    if (args.quiet) return ExitOk;
    report.line(QStringLiteral("Done in %1 s: %2 pages indexed, %3 not indexed, search page %4")
                    .arg(QString::number(double(clock.elapsed()) / 1000.0, 'f', 1))
                    .arg(gl.index.count())
                    .arg(report.failed())
                    .arg(kilobytes(QFileInfo(args.outputPath).size())));
    const QString slow = script::SlowPageNotice(QFileInfo(args.outputPath).size());
    if (!slow.isEmpty()) report.line(slow);
    QTextStream(stdout) << "Search page written to " << QFileInfo(args.outputPath).absoluteFilePath()
                        << " (" << gl.index.count() << " pages indexed)\n";
    return ExitOk;
}

}  // namespace quill
