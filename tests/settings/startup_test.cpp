#include <gtest/gtest.h>

#include "ConfigFakes.h"
#include "settings/FileAssociation.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"
#include "settings/Startup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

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

TEST(Startup, LockOfAProcessThatDiedIsTakenOver) {
    QTemporaryDir runtime;
    {
        InstanceLock held(runtime.path());
        ASSERT_TRUE(held.tryLock());
    }
    {
        InstanceLock afterExit(runtime.path());
        EXPECT_TRUE(afterExit.tryLock());
    }

    // A lock file left by a crashed copy names a process that no longer runs.
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    InstanceLock next(runtime.path());
    QFile stale(next.filePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(deadPid) + "\nquillapp\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_TRUE(next.tryLock());
    EXPECT_EQ(InstanceLock::defaultFolder(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

// A runtime folder that cannot hold the lock file is no copy running: start-up says what is
// wrong with the folder instead. (Full and read-only folders are run in the command-line tests,
// on file systems mounted for them.)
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
                                        " cannot hold the lock file quillmaze.lock: Not a directory");
    EXPECT_EQ(startup::RuntimeFolderMessage(lock.folderProblem()),
              "Quillmaze cannot start: " + lock.folderProblem() +
                  ". Free some space there or make it writable, or set XDG_RUNTIME_DIR to a folder of your own "
                  "that can be written.");

    // Another copy holding the lock is no problem of the folder.
    InstanceLock first(dir.path()), second(dir.path());
    ASSERT_TRUE(first.tryLock());
    EXPECT_EQ(startup::Main(second), startup::StartResult::AlreadyRunning);
    EXPECT_TRUE(second.folderProblem().isEmpty());
    EXPECT_EQ(InstanceLock::defaultFilePath(), InstanceLock::defaultFolder() + "/quillmaze.lock");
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
