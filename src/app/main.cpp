// quillapp: with /O it runs a saved configuration from the command line and writes the search
// page, without a display (no widget is created on this path). Without arguments, or with a
// configuration file alone, it opens the wizard's window when a display is there; the window
// lives in a module beside the program, loaded only then, and it uses this program's engine.
#include "AppNames.h"
#include "settings/Globals.h"
#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"
#include "settings/RegularFile.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/MainController.h"

#include <QCoreApplication>
#include <QTextStream>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <unistd.h>

namespace {

// Whether the wizard's window can be shown, found before anything of the window is loaded: Qt
// ends the program when its platform cannot be opened.
enum class Display { None, Headless, Unreachable, Open };

struct DisplayCheck {
    Display state = Display::None;
    QString name;  // the display that cannot be opened, or the platform that shows no window
};

// A connection to the X server named by DISPLAY, through the library Qt's own X platform uses;
// loaded here so the program does not depend on it.
bool xServerAnswers() {
    void *xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return false;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool open = false;
    if (connect && hasError && disconnect) {
        void *connection = connect(nullptr, nullptr);
        open = connection && hasError(connection) == 0;
        if (connection) disconnect(connection);
    }
    ::dlclose(xcb);
    return open;
}

// The same for the Wayland compositor named by WAYLAND_DISPLAY.
bool waylandAnswers() {
    void *wayland = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!wayland) return false;
    using Connect = void *(*)(const char *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(::dlsym(wayland, "wl_display_connect"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(wayland, "wl_display_disconnect"));
    bool open = false;
    if (connect && disconnect) {
        if (void *display = connect(nullptr)) {
            open = true;
            disconnect(display);
        }
    }
    ::dlclose(wayland);
    return open;
}

// Tries the platforms Qt would try, in its order: those QT_QPA_PLATFORM names, else Wayland
// in a Wayland session and X. The offscreen and minimal platforms show no window, so they open
// no wizard; a platform this does not know is left to Qt.
DisplayCheck checkDisplay() {
    QStringList platforms;
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
    if (!chosen.isEmpty()) {
        for (const QString &entry : chosen.split(u';', Qt::SkipEmptyParts))
            platforms << entry.section(u':', 0, 0).trimmed().toLower();
    } else {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
            platforms << QStringLiteral("wayland");
        platforms << QStringLiteral("xcb");
    }
    DisplayCheck found;
    const auto note = [&](Display state, const QString &name) {
        if (state > found.state) found = {state, name};
    };
    for (const QString &platform : platforms) {
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
            note(Display::Headless, platform);
        } else if (platform == QLatin1String("xcb")) {
            const QString display = qEnvironmentVariable("DISPLAY");
            if (display.isEmpty()) continue;
            note(xServerAnswers() ? Display::Open : Display::Unreachable, display);
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
            if (display.isEmpty() && chosen.isEmpty()) continue;
            if (display.isEmpty()) display = QStringLiteral("wayland-0");
            note(waylandAnswers() ? Display::Open : Display::Unreachable, display);
        } else {
            note(Display::Open, platform);
        }
        if (found.state == Display::Open) break;
    }
    return found;
}

// Loads the window's module from the program's folder and runs the window; a module that cannot
// be loaded is said and ends the program.
int runWindow(int argc, char **argv) {
    std::string module;
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        module.assign(self, size_t(n));
        module.erase(module.rfind('/') + 1);
    }
    module += quill::app::kWindowModule;
    using Entry = int (*)(int, char **);
    void *handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = handle ? reinterpret_cast<Entry>(::dlsym(handle, quill::app::kWindowEntry)) : nullptr;
    if (!entry) {
        QTextStream(stderr) << "The window cannot be opened: " << ::dlerror() << '\n';
        return quill::ExitWindowUnavailable;
    }
    return entry(argc, argv);
}

}  // namespace

int main(int argc, char **argv) {
    using namespace quill;
    // A standard stream the caller closed is opened on /dev/null: no file the program opens (its
    // lock file, say) takes its number and gets what is printed there.
    os::OpenClosedStandardDescriptors();
    // A reader that has gone (a closed pipe on stdout or stderr) makes a write fail and nothing
    // more: the run goes on, and ends as it would have.
    ::signal(SIGPIPE, SIG_IGN);
    // Ctrl-C, SIGTERM and SIGHUP end the converters and remove the temporary files first.
    interrupt::InstallHandlers(argc, argv);
#if defined(__GLIBC__)
    // A crawl frees and takes again buffers of every page's size, on several threads. They are
    // kept in the heap for the next page rather than handed back to the system and mapped anew
    // at every turn: a fresh page of memory costs a fault, and on a virtual machine a dear one.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    // Each argument as its bytes: a file name that is not UTF-8 is refused, never read as another.
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i) rawArgs << FileNameFromBytes(argv[i]);
    // A launcher may pass the program's name once more: "quillapp quillapp site.qmc".
    rawArgs = CommandArguments(rawArgs);
    const bool wizardArgs = rawArgs.isEmpty() || (rawArgs.size() == 1 && IsConfigFileArgument(rawArgs[0]));
    if (wizardArgs && !rawArgs.isEmpty()) {
        if (const QString problem = NonUtf8NameProblem(QStringLiteral("The configuration"), rawArgs[0]);
            !problem.isEmpty()) {
            QTextStream(stderr) << problem << ".\n";
            return ExitBadArguments;
        }
    }
    const DisplayCheck display = wizardArgs ? checkDisplay() : DisplayCheck{};
    if (display.state == Display::Open) {
        startup::EnsureRuntimeFolder();
        return runWindow(argc, argv);
    }

    QCoreApplication app(argc, argv);
    app::NameApplication();
    const QStringList &args = rawArgs;

    if (wizardArgs) {
        // The wizard needs a display that can be opened; the run without it is named.
        QTextStream err(stderr);
        if (display.state == Display::Unreachable)
            err << "The display " << display.name << " cannot be opened, so the wizard cannot be shown.\n";
        else if (display.state == Display::Headless)
            err << "The platform " << display.name << " shows no window, so the wizard is not opened.\n";
        else
            err << "No display is set (neither DISPLAY nor WAYLAND_DISPLAY), so the wizard cannot be shown.\n";
        QString config = args.isEmpty() ? QStringLiteral("configuration.qmc") : args[0];
        if (config.contains(u' ')) config = u'"' + config + u'"';
        err << "To build the search page without the window: quillapp /O " << config << '\n' << usageText();
        return ExitBadArguments;
    }
    const CommandLineArgs parsed = ParseCommandLine(args);
    g().ports.messages = std::make_shared<StderrMessagePort>();
    if (!parsed.error.isEmpty() || parsed.help || parsed.version) {
        MainController idle;
        return RunCommandLine(parsed, idle);
    }

    // Only a run decides the runtime folder (and makes it): the help, the version and a line
    // refused leave it alone.
    startup::EnsureRuntimeFolder();
    InstanceLock lock;
    if (const int refused = app::Start(lock, app::Front::CommandLine)) return refused;
    // Once its page is in place the run's work is done: a signal that comes after it changes
    // nothing, and the run ends as it would have.
    interrupt::FinishOncePlaced();
    // The page is only written: its builds keep it as a frame around the index.
    MainController main(engineServices(PageForm::Framed));
    const int status = RunCommandLine(parsed, main);
    // Nothing of the run stays in the work folder, nor the folder itself.
    os::ClearWorkFolder();
    return status;
}
