// The window of quillapp, in a module of its own: quillapp loads it only when it opens the
// wizard, so a command-line run starts without the widget libraries and everything they pull in.
#include "AppNames.h"
#include "dialogs/ui/ScreenFit.h"
#include "settings/FileAssociation.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/ui/MainWindow.h"

#include <QApplication>
#include <QScreen>
#include <QTextStream>

extern "C" Q_DECL_EXPORT int quillmazeRunWindow(int argc, char **argv) {
    using namespace quill;
    QApplication app(argc, argv);
    app::NameApplication();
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
    // First shown centred on the screen, and no larger than it: its title bar and its buttons
    // stay within reach.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    ui::FitToScreen(&window);
    window.show();
    if (args.size() == 1) {
        OpenConfigFromCommandLine(window.controller(), args[0]);
        window.refresh();
    }
    return app.exec();
}
