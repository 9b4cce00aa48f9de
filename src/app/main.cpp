// quillapp: with /O it runs a saved configuration from the command line and writes the search
// page, without a display (no widget is created on this path).
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/MainController.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    using namespace quill;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.isEmpty() || (args.size() == 1 && IsConfigFileArgument(args[0]))) {
        // Opening a configuration in the wizard needs the window, which this build lacks.
        QTextStream(stderr) << usageText();
        return ExitBadArguments;
    }
    const CommandLineArgs parsed = ParseCommandLine(args);
    g().ports.messages = std::make_shared<StderrMessagePort>();
    if (!parsed.error.isEmpty()) {
        MainController idle;
        return RunCommandLine(parsed, idle);
    }

    InstanceLock lock;
    if (modGlobals::Main(lock) == modGlobals::StartResult::AlreadyRunning) {
        QTextStream(stderr) << modGlobals::AlreadyRunningMessage << '\n';
        return ExitAlreadyRunning;
    }
    modGlobals::RunStartupRoutines();
    MainController main;
    return RunCommandLine(parsed, main);
}
