#include "wizard/CommandLine.h"

#include "alter/Minimize.h"
#include "generator/PageWrite.h"
#include "generator/SearchPage.h"
#include "generator/SearchScript.h"
#include "indexer/Crawler.h"
#include "indexer/HtmlParser.h"
#include "indexer/LinkRules.h"
#include "indexer/PageDecoding.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SafeSave.h"
#include "settings/SettingsStore.h"
#include "settings/Startup.h"
#include "wizard/MainController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <climits>
#include <cstdio>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

const QString kInvalid = QStringLiteral("Invalid command line arguments.");
// The part of the search page that does not depend on the pages, in the size model of the
// "Auto Minimize Size" dialog: an /M3 target at or below it is never reached.
constexpr int kFixedPageKB = 11;

// "1 page", "2 pages".
QString pages(qsizetype n) { return QString::number(n) + (n == 1 ? QStringLiteral(" page") : QStringLiteral(" pages")); }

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

bool completePage(const QString &page) {
    return !page.trimmed().isEmpty() && page.contains(QLatin1String("</html>"), Qt::CaseInsensitive);
}

int fail(int code, const QString &text, const QString &title = QStringLiteral("Quillmaze")) {
    showMessage(text, title, MessagePort::Icon::Exclamation);
    return code;
}

QString scopeText(CrawlScope scope) {
    switch (scope) {
    case CrawlScope::ThisDomain: return QStringLiteral("every linked page on this domain");
    case CrawlScope::ThisFolderAndBelow: return QStringLiteral("linked pages on this domain at this level or deeper");
    default: return QStringLiteral("every page found, on any domain");
    }
}

// Why a run that indexed nothing did so, from what the progress list holds. The start address
// is named as the configuration gives it, not in the crawl's shortened form.
QString whyNothingIndexed() {
    const Globals &gl = g();
    const CrawlQueue &queue = IndexAdmin().queue();
    if (gl.wizard.method == IndexMethod::IndividualPages) {
        if (queue.isEmpty()) return QStringLiteral("no page was chosen");
        return queue.count() == 1 ? QStringLiteral("the 1 chosen page could not be read")
                                  : QStringLiteral("none of the %1 chosen pages could be read").arg(queue.count());
    }
    const QString start = userSettings::StripAddressCredentials(config::StartAddressToCrawl());
    if (queue.isEmpty())
        return QStringLiteral("the start address ") + start +
               QStringLiteral(" is excluded or outside the pages to index");
    const CrawlQueue::Row &first = queue.row(1);
    if (first.state == CrawlState::Indexed) return {};
    return QStringLiteral("the start address ") + start + QStringLiteral(" could not be indexed (") +
           StatusWithReason(first.status(), queue.reason(1)) + u')';
}

// The scheme of an address written "scheme://...", lower case; empty when it has none.
QString addressScheme(const QString &address) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9+.-]+)://"));
    const QRegularExpressionMatch m = pattern.match(address);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// What a page of the page list is to the run, as a refusal of the output names it.
const QString kListedPage = QStringLiteral("a page of the page list");

// The local files a run reads, each with what it is to the run: the configuration, the start
// page of a crawl from disk, the pages of the page list and the templates. A relative name is
// looked for beside the configuration and in the current folder: the page replaces neither.
QList<QPair<QString, QString>> inputFiles(const QString &configPath) {
    const Globals &gl = g();
    QList<QPair<QString, QString>> inputs{{QStringLiteral("the configuration"), configPath}};
    const QString configFolder = QFileInfo(configPath).absolutePath();
    const auto add = [&](const QString &what, QString name) {
        name = name.trimmed();
        if (name.isEmpty() || links::IsWebAddress(name)) return;
        if (name.contains(QLatin1String("file://"), Qt::CaseInsensitive)) name = paths::LocalPathFromUrl(name);
        if (QFileInfo(name).isRelative()) {
            inputs.append({what, QDir(configFolder).absoluteFilePath(name)});
            inputs.append({what, QDir::current().absoluteFilePath(name)});
        } else {
            inputs.append({what, name});
        }
    };
    if (gl.wizard.method == IndexMethod::IndividualPages) {
        for (const QString &page : gl.wizard.pageList) add(kListedPage, page);
    } else {
        // As the crawl reads it: the file a path names as written, else the one its escapes
        // spell before a query.
        QString start = config::StartAddressToCrawl();
        if (!QFileInfo::exists(start)) start = links::UnescapePath(paths::StripQuery(start));
        if (!links::IsWebAddress(start) && links::AddressFolder(start) == start) start += gl.wizard.defaultFile;
        add(QStringLiteral("the start page"), start);
    }
    add(QStringLiteral("the search template"), gl.wizard.searchTemplate);
    add(QStringLiteral("the results template"), gl.wizard.resultsTemplate);
    return inputs;
}

// Whether the file at `path` is a search page this program wrote, read as the crawl reads a page
// (a regular file, within the page size limit).
bool searchPageWritten(const QString &path) {
    QByteArray bytes;
    return ReadRegularFile(path, userSettings::MaxPageBytes(), &bytes) && WrittenByQuillmaze(DecodePageBytes(bytes, true));
}

// The input that the output path names, followed through symbolic and hard links; empty when
// it names none. A page of the page list that is a search page this program wrote is none: the
// crawl does not index it, and the new page is written over it.
QString inputNamedBy(const QString &output, const QString &configPath) {
    struct stat out {};
    if (::stat(QFile::encodeName(output).constData(), &out) != 0) return {};
    for (const auto &[what, path] : inputFiles(configPath)) {
        struct stat in {};
        if (::stat(QFile::encodeName(path).constData(), &in) != 0 || in.st_dev != out.st_dev || in.st_ino != out.st_ino)
            continue;
        if (what == kListedPage && searchPageWritten(path)) continue;
        return what + u' ' + path;
    }
    return {};
}

// The page of the crawl that the output path names, followed through symbolic and hard links;
// empty when it names none.
QString pageReadNamedBy(const QString &output, const QSet<QString> &filesRead) {
    struct stat out {};
    if (filesRead.isEmpty() || ::stat(QFile::encodeName(output).constData(), &out) != 0) return {};
    for (const QString &path : filesRead) {
        struct stat in {};
        if (::stat(QFile::encodeName(path).constData(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return path;
    }
    return {};
}

bool sameFile(const QString &a, const QString &b) {
    struct stat x {}, y {};
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Why a page written to `output` would be gone when the run ends: it would be the one-copy lock
// file, which the run removes, or lie in the program's work folder, which the run empties;
// empty when neither. Any spelling or link is followed, a folder mounted twice met by identity.
QString outputGoneAtExit(const QString &output) {
    const QString page = paths::ResolvedPath(output);
    const QString lock = paths::ResolvedPath(InstanceLock::defaultFilePath());
    if (page == lock || sameFile(page, lock))
        return QStringLiteral("the lock file ") + lock +
               QStringLiteral(" that keeps a second copy from running: it is removed when the run ends");
    // No work folder without a runtime folder; and a "qmz" that is a link, or no folder of ours,
    // is neither written into nor emptied, whatever it leads to.
    if (!os::WorkFolderIsOurs()) return {};
    const QString work = paths::ResolvedPath(os::WorkFolderPath());
    bool inside = page == work || page.startsWith(work + u'/');
    for (QString folder = page; !inside && folder.size() > 1; folder.truncate(qMax<qsizetype>(1, folder.lastIndexOf(u'/'))))
        inside = sameFile(folder, work);
    if (inside)
        return QStringLiteral("in the program's work folder ") + work +
               QStringLiteral(", which is emptied when the run ends");
    return {};
}

QString kilobytes(qint64 bytes) { return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB"); }

}  // namespace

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
    if (CrawlStateUnderWay(row.state)) return;
    counted_.insert(n);
    if (row.state == CrawlState::Indexed) {
        ++indexed_;
    } else {
        ++failed_;
        line(QStringLiteral("Not indexed: ") + userSettings::StripAddressCredentials(row.address) + QStringLiteral(" (") +
             StatusWithReason(row.status(), queue.reason(n)) + u')');
    }
    progress(queue);
}

void RunProgress::progress(const CrawlQueue &queue) {
    const int done = indexed_ + failed_;
    const qint64 now = clock_();
    if (terminal_ ? (shownMs_ >= 0 && now - shownMs_ < 1000) : done - shownAt_ < 100) return;
    shownAt_ = done;
    shownMs_ = now;
    const int waiting = queue.waiting();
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
        "      folder); result links are relative to the start page's folder, so it belongs\n"
        "      there, in the site's top folder, but not over its start page or any other\n"
        "      file the run reads (the configuration, a page of the page list, a template)\n"
        "  /M1 remove all page content from the indexes\n"
        "  /M2 keep at most this many characters of content per page (a whole number)\n"
        "  /M3 fit the page into this many KB (a whole number above 11): each page's text is\n"
        "      cut to the most characters for which the page written fits; a page that fits\n"
        "      as it is loses nothing\n"
        "  /Q, --quiet    print only errors and warnings: no start line, no pages not\n"
        "                 indexed, no progress, no summary, nothing on stdout\n"
        "  -h, --help     print this text\n"
        "      --version  print the program's name and version\n"
        "Switches may be written in any case and with \"-\" instead of \"/\".\n"
        "One copy runs at a time for each user, window or command line: a second one ends\n"
        "with status 6.\n"
        "Exit status: 0 page written, 2 bad arguments or no display for the wizard,\n"
        "3 configuration unusable, 4 nothing indexed or no page built, 5 the page could\n"
        "not be written, 6 already running for this user, 7 the window cannot be opened\n"
        "(its module beside the program is missing), 8 the runtime folder cannot hold the\n"
        "one-copy lock (XDG_RUNTIME_DIR names no folder of yours closed to others, or it\n"
        "is full or read-only, for instance).\n");
}

QString versionText() { return QStringLiteral("Quillmaze " QUILL_VERSION "\n"); }

namespace {

const QRegularExpression &switchPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[/-](O|S|M1|M2|M3|Q)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isHelpOrVersion(const QString &arg) {
    const QString a = arg.toLower();
    return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("/h") ||
           a == QLatin1String("/?") || a == QLatin1String("--version");
}

// An argument that stands where a value is expected but is a switch: one of ours in either
// form, or anything else that begins with "-" (a file of that name is written ./-name).
bool looksLikeSwitch(const QString &arg) {
    return switchPattern().match(arg).hasMatch() || isHelpOrVersion(arg) || arg.startsWith(u'-');
}

// The text within a pair of double quotes that enclose the whole argument; the argument itself
// when they do not.
QString withinQuotes(const QString &arg) {
    if (arg.size() >= 2 && arg.startsWith(u'"') && arg.endsWith(u'"')) return arg.mid(1, arg.size() - 2);
    return arg;
}

// One of the program's switches, as written: "/O", "-m2", "--quiet", "--help" and the like.
bool isSwitch(const QString &arg) {
    return switchPattern().match(arg).hasMatch() || isHelpOrVersion(arg) ||
           arg.compare(QLatin1String("--quiet"), Qt::CaseInsensitive) == 0;
}

// A switch written within double quotes is read as the switch. Any other argument stays as it
// is: a path keeps its quotes and blanks, which may be part of its name.
QString unquotedSwitch(const QString &arg) {
    const QString inner = withinQuotes(arg);
    if (inner.size() == arg.size() || inner.contains(u'"')) return arg;
    return isSwitch(inner) ? inner : arg;
}

// The value of /M2 or /M3: a whole number of at most `maxDigits` digits (the size of the box
// it goes into), without its leading zeros; nothing when it is not one. Quotes around the
// number are no part of it.
std::optional<QString> wholeNumber(const QString &text, int maxDigits) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QString number = withinQuotes(text);
    if (!digits.match(number).hasMatch()) return std::nullopt;
    while (number.size() > 1 && number.startsWith(u'0')) number.remove(0, 1);
    if (number.size() > maxDigits) return std::nullopt;
    return number;
}

}  // namespace

QStringList CommandArguments(const QStringList &args) {
    if (args.isEmpty()) return args;
    const QString first = withinQuotes(args.first());
    for (const QLatin1String name : {QLatin1String("quillapp.exe"), QLatin1String("quillapp")}) {
        if (!first.startsWith(name, Qt::CaseInsensitive)) continue;
        const QString rest = first.mid(name.size());
        if (rest.isEmpty()) return args.mid(1);
        // A launcher that leaves out the blank joins the name to the first switch
        // ("quillapp.exe/O"). Only a whole switch counts: "quillapp-docs.qmc" or
        // "quillapp/site.qmc" is a path.
        const QString joined = unquotedSwitch(rest);
        if (isSwitch(joined)) return QStringList{joined} + args.mid(1);
    }
    return args;
}

CommandLineArgs ParseCommandLine(const QStringList &given) {
    CommandLineArgs parsed;
    QStringList args;
    for (const QString &arg : given) args << unquotedSwitch(arg);
    // Asked for anywhere, help and version are all that is done, whatever else is there.
    for (const QString &arg : args) {
        if (!isHelpOrVersion(arg)) continue;
        if (arg.compare(QLatin1String("--version"), Qt::CaseInsensitive) == 0) parsed.version = true;
        else parsed.help = true;
    }
    if (parsed.help || parsed.version) return parsed;

    // An argument that is not UTF-8 is named by its bytes, as printf writes them.
    const auto refuse = [&](const QString &why) {
        if (parsed.error.isEmpty()) parsed.error = RawBytesWritten(why);
    };
    bool haveConfig = false, haveOutput = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].compare(QLatin1String("--quiet"), Qt::CaseInsensitive) == 0) {
            parsed.quiet = true;
            continue;
        }
        const QRegularExpressionMatch m = switchPattern().match(args[i]);
        if (!m.hasMatch()) {
            refuse(QStringLiteral("Unknown argument: ") + args[i]);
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
        // A switch with a value takes the next argument, unless there is none, it is empty or
        // it is another switch: "/S -q" would otherwise write a file named "-q".
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
            refuse(QStringLiteral("%1 needs a value").arg(args[i]));
            continue;
        }
        if (looksLikeSwitch(args[i + 1])) {
            refuse(QStringLiteral("%1 needs a value before the next switch %2").arg(args[i], args[i + 1]));
            continue;
        }
        const QString value = args[++i];
        const bool fileName = name == QLatin1String("O") || name == QLatin1String("S");
        if (const QString problem = fileName ? NonUtf8NameProblem(args[i - 1], value) : QString(); !problem.isEmpty()) {
            refuse(problem);
            continue;
        }
        if (name == QLatin1String("O")) {
            if (!haveConfig) parsed.configPath = value;
            haveConfig = true;
        } else if (name == QLatin1String("S")) {
            if (!haveOutput) parsed.outputPath = value;
            haveOutput = true;
        } else {
            const bool chars = name == QLatin1String("M2");
            const std::optional<QString> number =
                wholeNumber(value, chars ? MinimizeModel::CharsBoxLength : MinimizeModel::SizeBoxLength);
            if (!number) {
                refuse(QStringLiteral("%1 needs a whole number of at most %2 digits, not \"%3\"")
                           .arg(args[i - 1])
                           .arg(chars ? MinimizeModel::CharsBoxLength : MinimizeModel::SizeBoxLength)
                           .arg(value));
                continue;
            }
            // Targets that no site can reach are refused before anything is crawled.
            if (chars && *number == QLatin1String("0"))
                refuse(QStringLiteral("%1 0 would keep no characters of a page; /M1 removes all page text")
                           .arg(args[i - 1]));
            else if (!chars && number->toInt() <= kFixedPageKB)
                refuse(QStringLiteral("%1 %2 cannot be reached: the search page takes more than %3 KB "
                                      "without any page in it")
                           .arg(args[i - 1], *number)
                           .arg(kFixedPageKB));
            std::optional<QString> &slot = chars ? parsed.charsPerPage : parsed.maximumSizeKB;
            if (!slot) slot = *number;
        }
    }
    if (!haveConfig || parsed.configPath.isEmpty()) refuse(QStringLiteral("/O and a configuration file are required"));
    return parsed;
}

QString NonUtf8NameProblem(const QString &given, const QString &name) {
    if (!HoldsRawBytes(name)) return {};
    return given + u' ' + RawBytesWritten(name) +
           QStringLiteral(": the name is not UTF-8, which Quillmaze cannot use; rename the file or name another");
}

namespace {

// The stages of a command-line run, in their order. A stage that ends the run returns its exit
// status; one that lets the run go on returns nothing.
using StageEnd = std::optional<int>;

// Loads the configuration and names each problem of it. The configuration is loaded before
// BatchRun is set, so its own messages appear.
StageEnd loadConfiguration(const CommandLineArgs &args, MainController &main) {
    Globals &gl = g();
    main.setConfigPath(args.configPath);
    {
        Ports watch;
        watch.messages = std::make_shared<LoadWatch>(gl.ports.messages);
        const PortsInForce loading(std::move(watch));
        main.pressNext();
    }
    // A file that could not be opened has been named with the reason; nothing more to say.
    if (!gl.flags.configOpened) return ExitConfigUnusable;
    if (main.page() == WizardPage::Method) return fail(ExitConfigUnusable, kInvalid, QStringLiteral("Error"));
    // Each key the reader had to leave at its default or could not use, with its line. Missing
    // keys with defaults still build the page; a value that could not be read stops the run.
    bool unreadable = false;
    for (const config::ConfigProblem &problem : config::LastLoadProblems()) {
        // A key left out for its default is a note, which a quiet run does not print.
        if (args.quiet && !problem.unreadable()) continue;
        showMessage(args.configPath + QStringLiteral(": ") + problem.describe(),
                    problem.unreadable() ? QStringLiteral("Error") : QStringLiteral("Note"),
                    MessagePort::Icon::Exclamation);
        unreadable = unreadable || problem.unreadable();
    }
    if (unreadable)
        return fail(ExitConfigUnusable,
                    QStringLiteral("The configuration file ") + args.configPath +
                        QStringLiteral(" has errors; no search page was written."),
                    QStringLiteral("Error"));
    return std::nullopt;
}

// The end of a run whose page could not be written, for the reason `why`.
int writeFailed(const CommandLineArgs &args, const QString &why) {
    return fail(ExitWriteFailed,
                QStringLiteral("Could not write ") + args.outputPath + QStringLiteral(": ") + why +
                    QStringLiteral("; nothing was written."),
                QStringLiteral("Error"));
}

// What can be known wrong before the crawl: an output that is one of the run's inputs or cannot
// be written, a start address of a scheme that cannot be read, a template that will be left out.
StageEnd checkBeforeCrawl(const CommandLineArgs &args) {
    const Globals &gl = g();
    // The page never replaces a file the run reads, as a compiler never writes over its source.
    const QString input = inputNamedBy(args.outputPath, args.configPath);
    if (!input.isEmpty()) {
        QTextStream(stderr) << "/S " << args.outputPath << " is " << input
                            << ": the search page would replace it; name another file.\n";
        return fail(ExitBadArguments, kInvalid);
    }
    // Nor where the run's end would take it away again.
    if (const QString gone = outputGoneAtExit(args.outputPath); !gone.isEmpty()) {
        QTextStream(stderr) << "/S " << args.outputPath << " is " << gone << "; name another file.\n";
        return fail(ExitBadArguments, kInvalid);
    }
    // Nor where the save would fail anyway (a device, a missing folder): known now, it is said
    // now, rather than after a crawl that may take hours.
    if (const QString why = SaveRefusalReason(args.outputPath); !why.isEmpty()) return writeFailed(args, why);
    if (gl.wizard.method != IndexMethod::IndividualPages) {
        const QString start = userSettings::StripAddressCredentials(config::StartAddressToCrawl());
        const QString scheme = addressScheme(start);
        if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
            scheme != QLatin1String("file"))
            return fail(ExitNothingBuilt, QStringLiteral("No page was indexed: the start address ") + start +
                                              QStringLiteral(" uses the scheme ") + scheme +
                                              QStringLiteral("://, which is not supported (http://, https:// "
                                                             "or a file on disk); the search page was not written."));
    }

    // A template that cannot be used is left out of the page, as in the wizard; here it is named
    // before the crawl.
    for (int n : {1, 2}) {
        const QString why = script::TemplateProblem(n);
        if (why.isEmpty()) continue;
        showMessage((n == 1 ? QStringLiteral("The search template ") : QStringLiteral("The results template ")) +
                        (n == 1 ? gl.wizard.searchTemplate : gl.wizard.resultsTemplate) +
                        QStringLiteral(" is not used: ") + why,
                    QStringLiteral("Warning"), MessagePort::Icon::Exclamation);
    }
    return std::nullopt;
}

// Crawls the site and builds the page, reporting each row on the way.
StageEnd crawlSite(MainController &main, RunProgress &report) {
    Globals &gl = g();
    if (gl.wizard.method == IndexMethod::IndividualPages)
        report.line(QStringLiteral("Indexing %1 chosen %2")
                        .arg(gl.wizard.pageList.size())
                        .arg(gl.wizard.pageList.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    else
        report.line(QStringLiteral("Indexing ") + userSettings::StripAddressCredentials(config::StartAddressToCrawl()) +
                    QStringLiteral(" (") + scopeText(gl.wizard.scope) + u')');
    CrawlQueue &queue = IndexAdmin().queue();
    auto rowReports = queue.onChanged.connect([&](int n) { report.rowChanged(queue, n); });
    gl.flags.batchRun = true;
    gl.engineText.clear();
    main.pressFinish();
    rowReports.disconnect();
    report.finish();
    // A list that filled left addresses unread: the summary says how many.
    const QString fullNotice = IndexAdmin().IndexFullNotice();
    if (!fullNotice.isEmpty()) report.line(fullNotice);
    if (gl.index.count() == 0 || main.page() != WizardPage::Finished) {
        const QString why = gl.index.count() == 0 ? whyNothingIndexed() : QString();
        return fail(ExitNothingBuilt, QStringLiteral("No page was indexed") +
                                          (why.isEmpty() ? QString() : QStringLiteral(": ") + why) +
                                          QStringLiteral("; the search page was not written."));
    }
    return std::nullopt;
}

// Builds the page again from the index as it now stands. A rebuild that fails must not leave the
// unreduced page to be written.
void rebuildPage(MainController &main) {
    Globals &gl = g();
    gl.flags.engineStale = true;
    gl.engineText.clear();
    main.pressBack();
    main.pressNext();
}

// /M3: every page's text cut to the largest number of characters for which the page, measured
// as it is written, fits the target; pages shorter than that keep all their text, and a page that
// fits as it is loses nothing. The dialog's even share is only its estimate: pages differ in
// length, and the page around the index is not the model's fixed size. A target that the page
// does not reach even without any page text is said, with the smallest size there is, and the
// text is kept as it was.
void fitPageToSize(const QString &sizeKB, MainController &main, RunProgress &report) {
    Globals &gl = g();
    const qint64 target = sizeKB.toLongLong() * 1024;
    const QString after = QStringLiteral("\r\n");
    std::optional<qsizetype> cut;
    // A rebuild draws the script's names afresh when they are random, and their lengths with
    // them: the page is measured again after each cut, and cut further should it still be over.
    for (int round = 0; round < 8; ++round) {
        if (!completePage(gl.engineFrame ? gl.engineFrame->head + gl.engineFrame->tail : gl.engineText)) return;
        const qint64 built = script::BuiltPageSize(after);
        const script::ContentCutSizes cuts(gl.index.pages);
        const MinimizeModel::SizeFit fit = MinimizeModel::fitToSize(
            target, cuts.longest(), [&](qsizetype limit) { return built - cuts.savedAt(limit); });
        if (fit.kind == MinimizeModel::SizeFit::FitsUncut) break;
        if (fit.kind == MinimizeModel::SizeFit::Unreachable) {
            showMessage(QStringLiteral("/M3 %1 cannot be reached: with %2 the search page takes %3 even without "
                                       "any page text (/M3 %4 is the smallest target it meets); its page text "
                                       "was not reduced to reach it.")
                            .arg(sizeKB, pages(gl.index.count()), kilobytes(fit.bytes))
                            .arg((fit.bytes + 1023) / 1024),
                        QStringLiteral("Warning"), MessagePort::Icon::Exclamation);
            return;
        }
        gl.flags.batchRun = true;
        MinimizeModel().cutContent(fit.limit);
        rebuildPage(main);
        cut = fit.limit;
    }
    report.line(cut ? QStringLiteral("/M3 %1: each page keeps at most %2 characters of its text, the most for "
                                     "which the page fits %1 KB")
                          .arg(sizeKB)
                          .arg(*cut)
                    : QStringLiteral("/M3 %1: the page fits %1 KB with all its text").arg(sizeKB));
}

// The reductions the switches ask for, in their fixed order, each followed by a rebuild of the
// page.
void reducePageText(const CommandLineArgs &args, MainController &main, RunProgress &report) {
    Globals &gl = g();
    struct Reduction {
        bool wanted;
        std::function<void(MinimizeModel &)> choose;
    };
    const Reduction reductions[] = {
        {args.removeAllText, [](MinimizeModel &) {}},
        {args.charsPerPage.has_value(), [&](MinimizeModel &m) { m.setCharsText(*args.charsPerPage); }},
    };
    for (const Reduction &r : reductions) {
        if (!r.wanted) continue;
        gl.flags.batchRun = true;
        MinimizeModel dialog;
        r.choose(dialog);
        dialog.ok();
        rebuildPage(main);
        gl.flags.batchRun = false;
    }
    if (args.maximumSizeKB) fitPageToSize(*args.maximumSizeKB, main, report);
    gl.flags.batchRun = true;
}

// Writes the page built, unless it is incomplete or would replace a page the crawl read.
StageEnd writePage(const CommandLineArgs &args) {
    const Globals &gl = g();
    if (!completePage(gl.engineFrame ? gl.engineFrame->head + gl.engineFrame->tail : gl.engineText))
        return fail(ExitNothingBuilt,
                    QStringLiteral("The search page could not be built; nothing was written."));

    // Nor a page the crawl read: which pages those are is known only now.
    if (const QString page = pageReadNamedBy(args.outputPath, IndexAdmin().FilesRead()); !page.isEmpty())
        return fail(ExitWriteFailed, QStringLiteral("/S ") + args.outputPath + QStringLiteral(" is ") + page +
                                         QStringLiteral(", a page the crawl read: the search page would replace "
                                                        "it; nothing was written."),
                    QStringLiteral("Error"));

    QString why;
    bool saved = false;
    try {
        saved = script::SaveBuiltPage(args.outputPath, u"\r\n", &why);
    } catch (const std::bad_alloc &) {
        // The save itself turns what its write throws into a failed save; this is the rest of
        // the way there. The old page is whole either way.
        why = QStringLiteral("there was not enough memory to write it");
    } catch (const std::exception &e) {
        why = QStringLiteral("it could not be written (%1)").arg(QString::fromLocal8Bit(e.what()));
    }
    if (!saved) return writeFailed(args, why);
    return std::nullopt;
}

// The summary on stderr, and the path of the page alone on stdout, so that a script can take it.
void reportWritten(const CommandLineArgs &args, RunProgress &report, const QElapsedTimer &clock) {
    const qint64 size = QFileInfo(args.outputPath).size();
    report.line(QStringLiteral("Done in %1 s: %2 indexed, %3 not indexed, search page %4")
                    .arg(QString::number(double(clock.elapsed()) / 1000.0, 'f', 1))
                    .arg(pages(g().index.count()))
                    .arg(report.failed())
                    .arg(kilobytes(size)));
    const QString slow = script::SlowPageNotice(size);
    if (!slow.isEmpty()) report.line(slow);
    const QString folder = IndexAdmin().LinkFolderNotice();
    if (!folder.isEmpty()) report.line(folder);
    QTextStream(stdout) << QFileInfo(args.outputPath).absoluteFilePath() << '\n';
}

}  // namespace

int RunCommandLine(const CommandLineArgs &args, MainController &main) {
    if (args.help || args.version) {
        QTextStream(stdout) << (args.help ? usageText() : versionText());
        return ExitOk;
    }
    if (!args.error.isEmpty()) {
        // What is wrong, and where the switches are listed: the whole list would bury the reason.
        QTextStream(stderr) << args.error << "\nTry \"quillapp --help\" for the list of switches.\n";
        return fail(ExitBadArguments, kInvalid);
    }
    if (const StageEnd end = loadConfiguration(args, main)) return *end;
    if (const StageEnd end = checkBeforeCrawl(args)) return *end;
    QElapsedTimer clock;
    clock.start();
    RunProgress report(args.quiet, ::isatty(STDERR_FILENO) == 1);
    if (const StageEnd end = crawlSite(main, report)) return *end;
    reducePageText(args, main, report);
    if (const StageEnd end = writePage(args)) return *end;
    if (!args.quiet) reportWritten(args, report, clock);
    return ExitOk;
}

}  // namespace quill
