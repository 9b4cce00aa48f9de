#include <gtest/gtest.h>

#include "ConfigFakes.h"
#include "TestFiles.h"
#include "settings/FileAssociation.h"
#include "settings/Globals.h"
#include "settings/InterruptCleanup.h"
#include "settings/SettingsStore.h"
#include "settings/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quill;

namespace {

QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(Startup, MainSetsTheRunFlagsAndRefusesASecondCopy) {
    QTemporaryDir runtime;
    settingstest::freshState();
    g().flags.indexesStale = false;
    g().flags.closing = true;
    g().titlePrefix.clear();

    InstanceLock first(runtime.path());
    EXPECT_EQ(startup::Main(first), startup::StartResult::Ready);
    EXPECT_TRUE(first.isLocked());
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_FALSE(g().flags.closing);
    EXPECT_EQ(g().titlePrefix, "Quillmaze - Step ");

    {
        g().titlePrefix.clear();
        InstanceLock second(runtime.path());
        EXPECT_EQ(startup::Main(second), startup::StartResult::AlreadyRunning);
        EXPECT_FALSE(second.isLocked());
        EXPECT_TRUE(g().titlePrefix.isEmpty());  // start-up stopped before the caption prefix
    }
    EXPECT_TRUE(first.isLocked());  // the running copy is untouched
}

// A lock file no process holds is taken over whatever it holds; only one that names a live
// process of the program it names, on this machine, might be a copy whose lock did not take: the
// message then names the file. A lock held by another open file is a live copy.
TEST(Startup, ALockNoProcessHoldsIsTakenOver) {
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForStarted());
    const QByteArray deadPid = QByteArray::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished());
    QProcess sleeper;  // a live process of another program than the one the lock names
    sleeper.start("sleep", {"60"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const QByteArray livePid = QByteArray::number(sleeper.processId());
    const QByteArray host = QSysInfo::machineHostName().toUtf8();

    const struct {
        const char *what;
        QByteArray text;
        bool takenOver;
    } cases[] = {
        {"empty", "", true},
        {"no lock", "\x01garbage\xff\n\n", true},
        {"a line only", deadPid + "\n", true},
        {"a process that has ended", deadPid + "\nquillapp\n" + host + "\n", true},
        {"a process on another machine", livePid + "\nsleep\nelsewhere.example\n", true},
        {"a number taken by another program", livePid + "\nquillapp\n" + host + "\n", true},
        {"a live process of the program named", livePid + "\nsleep\n" + host + "\n", false},
        {"the same, machine not said", livePid + "\nsleep\n\n", false},
        {"a live process, no program named", livePid + "\n\n" + host + "\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir runtime;
        InstanceLock lock(runtime.path());
        test::writeFile(lock.filePath(), c.text);
        EXPECT_EQ(lock.tryLock(), c.takenOver);
        EXPECT_TRUE(lock.folderProblem().isEmpty()) << lock.folderProblem().toStdString();
        EXPECT_FALSE(lock.heldByLiveCopy());
        if (c.takenOver) {
            // Now this copy's: its process number, its program and this machine.
            const QList<QByteArray> lines = test::readFile(lock.filePath()).split('\n');
            ASSERT_GE(lines.size(), 3);
            EXPECT_EQ(lines[0].toLongLong(), QCoreApplication::applicationPid());
            EXPECT_EQ(lines[2], host);
            lock.unlock();
            EXPECT_FALSE(QFileInfo::exists(lock.filePath())) << "an ended copy leaves no lock file";
        } else {
            EXPECT_EQ(startup::AlreadyRunningText(lock),
                      QString(startup::AlreadyRunningMessage) + " If no copy is running, remove its lock file " +
                          lock.filePath() + ".");
            EXPECT_EQ(test::readFile(lock.filePath()), c.text) << "left as it was";
        }
    }
    sleeper.kill();
    sleeper.waitForFinished();

    // Held through another open file, as another copy holds it: whatever the file says.
    QTemporaryDir runtime;
    InstanceLock first(runtime.path()), second(runtime.path());
    ASSERT_TRUE(first.tryLock());
    test::writeFile(first.filePath(), "");
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.heldByLiveCopy());
    EXPECT_EQ(startup::AlreadyRunningText(second), startup::AlreadyRunningMessage);
    // A lock file removed under a running copy is that copy's no more: its end leaves the new
    // one alone.
    ASSERT_TRUE(QFile::remove(first.filePath()));
    ASSERT_TRUE(second.tryLock());
    first.unlock();
    EXPECT_TRUE(QFileInfo::exists(second.filePath()));
    second.unlock();
    EXPECT_FALSE(QFileInfo::exists(second.filePath()));
    EXPECT_EQ(InstanceLock::defaultFolder(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

// A runtime folder that cannot hold the lock file is no copy running: start-up says what is
// wrong with the folder instead. (Full and read-only folders, and XDG_RUNTIME_DIR itself, are run
// in the command-line tests.)
TEST(Startup, ARuntimeFolderThatCannotHoldTheLockIsNamed) {
    settingstest::freshState();
    QTemporaryDir dir;
    QFile file(dir.filePath("not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceLock lock(file.fileName());
    EXPECT_EQ(startup::Main(lock), startup::StartResult::RuntimeFolderUnusable);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.folderProblem(), "the runtime folder " + file.fileName() +
                                        " cannot hold the lock file quillmaze.lock: it is not a folder");
    EXPECT_EQ(startup::RuntimeFolderMessage(lock),
              "Quillmaze cannot start: " + lock.folderProblem() +
                  ". Set XDG_RUNTIME_DIR to the absolute path of a folder of your own that only you can use "
                  "(mode 0700), or leave it unset.");

    // Another copy holding the lock is no problem of the folder.
    InstanceLock first(dir.path()), second(dir.path());
    ASSERT_TRUE(first.tryLock());
    EXPECT_EQ(startup::Main(second), startup::StartResult::AlreadyRunning);
    EXPECT_TRUE(second.folderProblem().isEmpty());
    EXPECT_EQ(InstanceLock::defaultFilePath(), InstanceLock::defaultFolder() + "/quillmaze.lock");
}

// A lock file that is no regular file was made by no copy: start-up says what it is and that it
// may be removed, rather than asking for space, and leaves it as it is.
TEST(Startup, ALockFileThatIsNoRegularFileIsNamed) {
    settingstest::freshState();
    const std::pair<const char *, std::function<bool(const QByteArray &)>> cases[] = {
        {"a symbolic link", [](const QByteArray &path) { return ::symlink("/nowhere", path.constData()) == 0; }},
        {"a FIFO", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a socket",
         [](const QByteArray &path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (size_t(path.size()) >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             if (fd >= 0) ::close(fd);
             return bound;
         }},
        {"a folder", [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }},
    };
    for (const auto &[kind, make] : cases) {
        SCOPED_TRACE(kind);
        QTemporaryDir runtime;
        InstanceLock lock(runtime.path());
        ASSERT_TRUE(make(QFile::encodeName(lock.filePath())));
        EXPECT_EQ(startup::Main(lock), startup::StartResult::RuntimeFolderUnusable);
        EXPECT_EQ(startup::RuntimeFolderMessage(lock).toStdString(),
                  ("Quillmaze cannot start: the runtime folder " + runtime.path() +
                   " cannot hold the lock file quillmaze.lock: it is " + kind +
                   ", not a regular file. It is no lock of Quillmaze's and may be removed: remove " +
                   lock.filePath() + " and start again.")
                      .toStdString());
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(lock.filePath()).constData(), &st), 0) << "left as it was";
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
}

// SIGTERM while the lock is being taken, once its file is made and once its text is written,
// ends the copy without a lock file left; a lock file another process holds stays. Each case runs
// in a child process of the test, with the program's signal handlers.
namespace {
InstanceLock::TakingStep signalledStep;
void signalAtStep(InstanceLock::TakingStep step) {
    if (step == signalledStep) ::raise(SIGTERM);
}
}  // namespace

TEST(StartupDeathTest, ASignalWhileTheLockIsTakenLeavesNoLockFile) {
    using Step = InstanceLock::TakingStep;
    for (const auto &[step, heldElsewhere] : {std::pair{Step::Opened, false}, std::pair{Step::Written, false},
                                              std::pair{Step::Opened, true}}) {
        SCOPED_TRACE(testing::Message() << "step " << int(step) << (heldElsewhere ? ", held elsewhere" : ""));
        QTemporaryDir runtime;
        const QString lockFile = runtime.filePath(InstanceLock::FileName);
        int holder = -1;
        if (heldElsewhere) {
            test::writeFile(lockFile, "another copy's");
            holder = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        signalledStep = step;
        EXPECT_EXIT(
            {
                interrupt::InstallHandlers();
                InstanceLock::whileTaking = signalAtStep;
                InstanceLock lock(runtime.path());
                lock.tryLock();
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGTERM), "");
        if (heldElsewhere) {
            EXPECT_EQ(test::readFile(lockFile), "another copy's");
            ::close(holder);
        } else {
            EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot).join(' ').toStdString(),
                      "");
        }
    }
}

TEST(Startup, CommandLineStateAndAdvancedDefaults) {
    settingstest::freshState();
    Globals &gl = g();
    gl.flags.batchRun = true;
    gl.flags.configOpened = false;
    startup::ResetCommandLineState();
    EXPECT_FALSE(gl.flags.batchRun);
    EXPECT_TRUE(gl.flags.configOpened);

    gl.advanced[AdvancedSettings::WebsiteAddress] = "http://x.org/";
    gl.advanced[AdvancedSettings::AbsoluteLinks] = "Yes";
    gl.advanced.sortMode = 2;
    gl.advanced.sortPosition = {3, 2, 1, 0};
    gl.advanced.searchMode = 2;
    startup::SetDefaultAdvancedSettings();
    EXPECT_EQ(gl.advanced[AdvancedSettings::AbsoluteLinks], "No");
    EXPECT_EQ(gl.advanced[AdvancedSettings::WebsiteAddress], "");
    EXPECT_EQ(gl.advanced.sortMode, 2);
    EXPECT_EQ(gl.advanced.sortPosition, (std::array<int, 4>{3, 2, 1, 0}));
    EXPECT_EQ(gl.advanced.searchMode, 2);
}

TEST(Startup, StartupRoutinesFillTheListsAndResetTheProject) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze").clear();
    settingstest::freshState();
    userSettings::WriteSetting(userSettings::Options, "Ignored Tags", "script");
    userSettings::WriteSetting(userSettings::Recent, "1", "http://remembered.org/");
    userSettings::WriteSetting(userSettings::Recent, "Next", "2");
    g().wizard.startAddress = "http://old.org/";
    g().flags.batchRun = true;

    startup::RunStartupRoutines();
    EXPECT_EQ(g().eventAttributes.size(), 15);
    EXPECT_EQ(g().ignoredTags, (QStringList{"SCRIPT", ""}));
    EXPECT_EQ(g().wizard.recentAddresses, QStringList{"http://remembered.org/"});
    EXPECT_EQ(g().wizard.startAddress, "");
    EXPECT_EQ(g().wizard.defaultFile, "index.html");  // as a new window's box has it
    EXPECT_FALSE(g().flags.batchRun);
    EXPECT_TRUE(g().fileTypes.indexHtmlFiles);
}

TEST(FileAssoc, WritesDesktopEntryAndMimeType) {
    const QString folder = "/opt/Quill maze/bin";
    fileAssociation::AssociateConfigFiles(folder);
    const QString desktop = readText(dataFolder() + "/applications/quillmaze.desktop");
    EXPECT_TRUE(desktop.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(desktop.contains("\nExec=\"/opt/Quill maze/bin/quillapp\" %f\n")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("\nMimeType=application/x-quillmaze;\n"));
    const QString mime = readText(dataFolder() + "/mime/packages/quillmaze.xml");
    EXPECT_TRUE(mime.contains("<mime-type type=\"application/x-quillmaze\">"));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.qmc\"/>"));

    // A start from another folder names the program there.
    fileAssociation::AssociateConfigFiles("/usr/local/bin");
    EXPECT_TRUE(readText(dataFolder() + "/applications/quillmaze.desktop").contains("Exec=\"/usr/local/bin/quillapp\" %f\n"));
}

TEST(FileAssoc, KeepsAnEntryWhoseProgramStillExists) {
    // Start-up itself registers nothing: a command-line run must leave the desktop alone.
    const QString entry = dataFolder() + "/applications/quillmaze.desktop";
    QFile::remove(entry);
    QTemporaryDir runtime;
    settingstest::freshState();
    InstanceLock lock(runtime.path());
    ASSERT_EQ(startup::Main(lock), startup::StartResult::Ready);
    EXPECT_FALSE(QFile::exists(entry));

    // Folders whose names need quoting: the program is found through the entry's own quoting.
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("plain"), QStringLiteral("a \"q\" $x\\y 100%")}) {
        SCOPED_TRACE(name.toStdString());
        const QString installed = dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(installed));
        QFile program(installed + "/quillapp");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(entry);
        fileAssociation::AssociateConfigFiles(installed);
        const QString written = readText(entry);
        ASSERT_TRUE(written.contains(fileAssociation::OpenCommand(installed)));

        // Another build started later keeps the entry of the installed program...
        fileAssociation::AssociateConfigFiles("/tmp/build-tree");
        EXPECT_EQ(readText(entry), written);
        // ...until that program is gone.
        ASSERT_TRUE(QFile::remove(installed + "/quillapp"));
        fileAssociation::AssociateConfigFiles("/tmp/build-tree");
        EXPECT_TRUE(readText(entry).contains("Exec=\"/tmp/build-tree/quillapp\" %f\n"));
    }
}

TEST(FileAssoc, QuotesSpecialCharactersOfThePath) {
    const std::pair<const char *, const char *> cases[] = {
        {"/a/b", "\"/a/b/quillapp\" %f"},
        {"/a \"q\"", "\"/a \\\\\"q\\\\\"/quillapp\" %f"},
        {"/cost$/100%", "\"/cost\\\\$/100%%/quillapp\" %f"},
        {"/back\\slash", "\"/back\\\\\\\\slash/quillapp\" %f"},
    };
    for (auto [folder, command] : cases) EXPECT_EQ(fileAssociation::OpenCommand(folder), command) << folder;
}

TEST(FileAssoc, FailuresAreIgnored) {
    // The data folder cannot be created: a file stands where it should be.
    QTemporaryDir dir;
    const QString blocked = dir.filePath("blocked");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (blocked + "/data").toUtf8());
    fileAssociation::AssociateConfigFiles("/opt/q");  // nothing written, nothing thrown
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(QFileInfo(blocked).isFile());
}
