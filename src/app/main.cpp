// quillapp: with /O it runs a saved configuration from the command line and writes the search
// page, without a display (no widget is created on this path). Without arguments, or with a
// configuration file alone, it opens the wizard's window when a display is there; the window
// lives in a module beside the program, loaded only then.
#include "AppNames.h"
#include "indexer/InterruptCleanup.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/MainController.h"

#include <QCoreApplication>
#include <QTextStream>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <unistd.h>

namespace {

bool displayAvailable() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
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
    const auto entry = handle ? reinterpret_cast<Entry>(::dlsym(handle, "quillmazeRunWindow")) : nullptr;
    if (!entry) {
        QTextStream(stderr) << "The window cannot be opened: " << ::dlerror() << '\n';
        return quill::ExitWindowUnavailable;
    }
    return entry(argc, argv);
}

}  // namespace

int main(int argc, char **argv) {
    using namespace quill;
    // Ctrl-C and SIGTERM end the converters and remove the temporary files first.
    interrupt::InstallHandlers();
#if defined(__GLIBC__)
    // A crawl frees and takes again buffers of every page's size, on several threads. They are
    // kept in the heap for the next page rather than handed back to the system and mapped anew
    // at every turn: a fresh page of memory costs a fault, and on a virtual machine a dear one.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    startup::EnsureRuntimeFolder();
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
    const bool wizardArgs = rawArgs.isEmpty() || (rawArgs.size() == 1 && IsConfigFileArgument(rawArgs[0]));
    if (wizardArgs && displayAvailable()) return runWindow(argc, argv);

    QCoreApplication app(argc, argv);
    app::NameApplication();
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
