// The window of quillapp, in a module of its own: quillapp loads it only when it opens the
// wizard, so a command-line run starts without the widget libraries and everything they pull in.
// The module holds the widgets only; the engine they drive is the program's (one engine in the
// process), and its entry point is the one name it exports.
#include "AppNames.h"
#include "dialogs/ui/ScreenFit.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/ui/MainWindow.h"

#include <QApplication>
#include <QScreen>

extern "C" Q_DECL_EXPORT int quillmazeRunWindow(int argc, char **argv) {
    using namespace quill;
    QApplication app(argc, argv);
    app::NameApplication();
    const QStringList args = CommandArguments(QCoreApplication::arguments().mid(1));
    InstanceLock lock;
    if (const int refused = app::Start(lock, app::Front::Window)) return refused;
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
