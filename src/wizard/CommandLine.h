// The command-line run: quillapp /O site.qmc [/S out.html] [/M1] [/M2 chars] [/M3 kb]. It drives
// the wizard by its own buttons with BatchRun set, applies the size reductions in their fixed
// order and writes the page; it needs no display and never waits on a box.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quill {

class CrawlQueue;
class MainController;

struct CommandLineArgs {
    QString configPath;         // after /O; empty when missing
    QString outputPath = QStringLiteral("search.html");
    bool removeAllText = false;          // /M1
    std::optional<QString> charsPerPage; // /M2, digits only
    std::optional<QString> maximumSizeKB;  // /M3, digits only
    bool quiet = false;         // /Q: only errors reach stderr
    bool help = false;          // --help, -h, /?: the usage on stdout, nothing run
    bool version = false;       // --version: name and version on stdout, nothing run
    QString error;              // why the arguments cannot run; empty when they can
};

enum ExitCode {
    ExitOk = 0,
    ExitBadArguments = 2,
    ExitConfigUnusable = 3,
    ExitNothingBuilt = 4,
    ExitWriteFailed = 5,
    ExitAlreadyRunning = 6,
    ExitWindowUnavailable = 7,  // the window's module is missing or cannot be loaded
    ExitRuntimeFolderUnusable = 8,  // the runtime folder cannot hold the one-copy lock (full, read-only)
};

// A single argument that names a configuration to open in the wizard.
bool IsConfigFileArgument(const QString &text);
// A configuration named alone on the command line: the first page with that configuration
// chosen, ready for the user (its long form when the file exists).
void OpenConfigFromCommandLine(MainController &main, const QString &path);
// The arguments as a launcher may pass them, the program's path already left out: a first
// argument that is the program's name once more ("quillapp" or "quillapp.exe", in any case,
// also within double quotes) is dropped, and so is the name joined to a switch that follows it
// without a blank ("quillapp.exe/O" is "/O"). A line that was only that name is then empty.
QStringList CommandArguments(const QStringList &args);
// The arguments as the shell passed them, without the program name. Switch letters in any
// case, "/" or "-" before them, also written within double quotes ("/O" with its quotes, as a
// launcher that quotes every argument writes it; so are the numbers of /M2 and /M3); each
// switch's value is the next argument, which must be there, not be empty and not be a switch
// (nor begin with "-"). /M2 and /M3 take whole numbers that fit their boxes, kept without
// leading zeros. --help or --version anywhere wins over everything else, errors included. The
// value of /O or /S must be a name in UTF-8 (NonUtf8NameProblem).
CommandLineArgs ParseCommandLine(const QStringList &args);
// Why the file name `name`, given as `given` ("/S", "/O"), cannot be used: it holds bytes that
// are not UTF-8 (as FileNameFromBytes holds them), and such a name is refused rather than read
// as another; empty when it can be used.
QString NonUtf8NameProblem(const QString &given, const QString &name);
QString usageText();
// "Quillmaze <version>", one line.
QString versionText();

// What a command-line run tells on stderr while it crawls, from the rows of the progress list:
// one line per page that was not indexed, with its address and reason, and a progress line. On
// a terminal the progress line is one line updated at most once a second; elsewhere a plain
// line every 100 pages. Quiet shows nothing.
class RunProgress {
public:
    using Writer = std::function<void(const QByteArray &)>;
    using Clock = std::function<qint64()>;  // milliseconds
    // Empty writer: stderr. Empty clock: time since this was made.
    RunProgress(bool quiet, bool terminal, Writer write = {}, Clock clockMs = {});

    // A line of its own; a progress line on the terminal is wiped first.
    void line(const QString &text);
    // Row n of the queue changed (0: the queue was emptied).
    void rowChanged(const CrawlQueue &queue, int n);
    // Wipes the progress line of the terminal.
    void finish();

    int indexed() const { return indexed_; }
    int failed() const { return failed_; }

private:
    void write(const QByteArray &bytes);
    void progress(const CrawlQueue &queue);

    bool quiet_, terminal_;
    Writer write_;
    Clock clock_;
    QSet<int> counted_;  // rows whose end has been counted
    int indexed_ = 0, failed_ = 0, shownAt_ = 0;
    qint64 shownMs_ = -1;
    bool lineShown_ = false;  // a progress line stands on the terminal
};

// The batch run on a controller standing on the first page; returns the exit status. With
// help or version asked for, prints that on stdout and returns ExitOk. Messages
// go through the message port (stderr in the program); the output file is replaced only by a
// complete page from a run that indexed at least one page. The program gives it a controller whose
// builds keep the page as a frame (engineServices(PageForm::Framed)); it writes either form.
int RunCommandLine(const CommandLineArgs &args, MainController &main);

}  // namespace quill
