// quillapp: with /O it runs a saved configuration from the command line and writes the search
// page, without a display (no widget is created on this path). Without arguments, or with a
// configuration file alone, it opens the wizard's window when a display is there.
#include "settings/FileAssociation.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/MainController.h"
#include "wizard/ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTextStream>

namespace {

bool displayAvailable() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

void nameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
}

int runWindow(int argc, char **argv) {
    using namespace quill;
    QApplication app(argc, argv);
    nameApplication();
    const QStringList args = QCoreApplication::arguments().mid(1);
    InstanceLock lock;
    if (startup::Main(lock) == startup::StartResult::AlreadyRunning) {
        QTextStream(stderr) << startup::AlreadyRunningMessage << '\n';
        return ExitAlreadyRunning;
    }
    // Only the window registers the file type: a command-line run changes nothing on the desktop.
    fileAssociation::AssociateConfigFiles();
    startup::RunStartupRoutines();
    MainWindow window;
    window.refresh();
    // First shown centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    if (args.size() == 1) {
        OpenConfigFromCommandLine(window.controller(), args[0]);
        window.refresh();
    }
    return app.exec();
}

}  // namespace

int main(int argc, char **argv) {
    using namespace quill;
    startup::EnsureRuntimeFolder();
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
    const bool wizardArgs = rawArgs.isEmpty() || (rawArgs.size() == 1 && IsConfigFileArgument(rawArgs[0]));
    if (wizardArgs && displayAvailable()) return runWindow(argc, argv);

    QCoreApplication app(argc, argv);
    nameApplication();
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.isEmpty() || (args.size() == 1 && IsConfigFileArgument(args[0]))) {
        // Opening a configuration in the wizard needs a display.
        QTextStream(stderr) << usageText();
        return ExitBadArguments;
    }
    const CommandLineArgs parsed = ParseCommandLine(args);
    g().ports.messages = std::make_shared<StderrMessagePort>();
    if (!parsed.error.isEmpty() || parsed.help || parsed.version) {
        MainController idle;
        return RunCommandLine(parsed, idle);
    }

    InstanceLock lock;
    if (startup::Main(lock) == startup::StartResult::AlreadyRunning) {
        QTextStream(stderr) << startup::AlreadyRunningMessage << '\n';
        return ExitAlreadyRunning;
    }
    startup::RunStartupRoutines();
    MainController main;
    return RunCommandLine(parsed, main);
}
