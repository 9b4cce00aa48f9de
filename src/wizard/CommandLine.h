// The command-line run: quillapp /O site.qmc [/S out.html] [/M1] [/M2 chars] [/M3 kb]. It drives
// the wizard by its own buttons with BatchRun set, applies the size reductions in their fixed
// order and writes the page; it needs no display and never waits on a box.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

class MainController;

struct CommandLineArgs {
    QString configPath;         // after /O; empty when missing
    QString outputPath = QStringLiteral("search.html");
    bool removeAllText = false;          // /M1
    std::optional<QString> charsPerPage; // /M2
    std::optional<QString> maximumSizeKB;  // /M3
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
};

// A single argument that names a configuration to open in the wizard.
bool IsConfigFileArgument(const QString &text);
// A configuration named alone on the command line: the first page with that configuration
// chosen, ready for the user (its long form when the file exists).
void OpenConfigFromCommandLine(MainController &main, const QString &path);
// The arguments as the shell passed them, without the program name. Switch letters in any
// case, "/" or "-" before them; each switch's value is the next argument, whatever it is.
// --help or --version anywhere wins over everything else, errors included.
CommandLineArgs ParseCommandLine(const QStringList &args);
QString usageText();
// "Quillmaze <version>", one line.
QString versionText();

// The batch run on a controller standing on the first page; returns the exit status. With
// help or version asked for, prints that on stdout and returns ExitOk. Messages
// go through the message port (stderr in the program); the output file is replaced only by a
// complete page from a run that indexed at least one page.
int RunCommandLine(const CommandLineArgs &args, MainController &main);

}  // namespace quill
