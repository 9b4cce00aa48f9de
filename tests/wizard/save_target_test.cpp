// Every saver the user can point at a file (the search page, the exports, the configuration)
// replaces only a regular file: a pipe, a device or a folder, also behind a symbolic link, is
// refused and stays what it was.
#include <gtest/gtest.h>

#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "TestFiles.h"
#include "WizardFakes.h"
#include "generator/ExportFile.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/SafeSave.h"
#include "wizard/CommandLine.h"
#include "wizard/MainController.h"
#include "wizard/SearchOutputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <new>

#include <sys/stat.h>

namespace quill {
namespace {

bool isFifo(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QByteArray read(const QString &path) { return test::readFile(path); }

TEST(SaveTarget, OnlyRegularFilesAreReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe"), folder = dir.filePath("folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("to-pipe")));

    // Refused, with what the node is; never opened, so a pipe without a reader cannot block.
    const struct {
        QString path, kind;
    } refused[] = {{fifo, "a pipe"}, {dir.filePath("to-pipe"), "a pipe"}, {folder, "a folder"},
                   {"/dev/null", "a device"}, {"/dev/full", "a device"}};
    for (const auto &c : refused)
        EXPECT_EQ(NotRegularFileReason(c.path), c.path + " is " + c.kind + ", not a regular file");

    resetGlobals();
    auto messages = std::make_shared<test::ScriptedMessagePort>();
    g().ports.messages = messages;
    const std::pair<const char *, std::function<bool(const QString &)>> savers[] = {
        {"helper", [](const QString &p) { return SaveWholeFile(p, "text"); }},
        {"text helper", [](const QString &p) { return SaveWholeText(p, u"text", u"\r\n"); }},
        {"search page", [](const QString &p) { return searchOutputs::WriteOneLine(p, "text"); }},
        {"export", [](const QString &p) { return exports::WriteExportFile(p, "text"); }},
        {"configuration", [](const QString &p) { return config::SaveConfig(p); }},
    };
    for (const auto &[name, save] : savers) {
        SCOPED_TRACE(name);
        for (const QString &target : {fifo, dir.filePath("to-pipe"), folder}) {
            EXPECT_FALSE(save(target)) << target.toStdString();
            EXPECT_TRUE(isFifo(fifo));
            EXPECT_TRUE(QFileInfo(dir.filePath("to-pipe")).isSymLink());
            EXPECT_TRUE(QFileInfo(folder).isDir());
        }
        // A regular file, new or behind a link, is written; the link stays a link.
        const QString plain = dir.filePath(QString("plain-%1.txt").arg(name)), link = plain + ".link";
        ASSERT_TRUE(save(plain));
        ASSERT_TRUE(QFile::link(plain, link));
        QFile::resize(plain, 0);
        ASSERT_TRUE(save(link));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_FALSE(read(plain).isEmpty());
    }
    EXPECT_TRUE(messages->shown.isEmpty());
}

// A write that throws (memory that ran out while the page was made) fails the save as a failed
// write does: the window says "File was not saved.", the command-line run ends with status 5 and
// the reason; the old page stays whole and no temporary file is left beside it.
TEST(SaveTarget, AWriteThatThrowsLeavesTheOldPageAndIsSaid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("search.html");
    const QByteArray old = "<html>the page of last week</html>\r\n";
    testing::SetSaveFault([](QIODevice &file) {
        file.write(QByteArray(256 * 1024, 'x'));
        throw std::bad_alloc();
    });
    auto noFault = qScopeGuard([] { testing::SetSaveFault({}); });
    const auto leftAsItWas = [&] {
        EXPECT_EQ(read(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(' '), "search.html");
    };

    // The window's Save.
    resetGlobals();
    auto messages = std::make_shared<test::ScriptedMessagePort>();
    g().ports.messages = messages;
    auto files = std::make_shared<test::ScriptedFileDialogPort>();
    files->save = path;
    g().ports.files = files;
    g().engineText = QStringLiteral("<html>the new page</html>");
    test::writeFile(path, old);
    searchOutputs::SaveSearchEngine({});
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, "File was not saved.");
    leftAsItWas();

    // The command-line run, its page kept as a frame and written straight from the index.
    const auto commandLineRun = [&] {
        resetGlobals();
        messages = std::make_shared<test::ScriptedMessagePort>();
        g().ports.messages = messages;
        test::FakeEngine engine;
        engine.loadableConfigs << "/cfg/site.qmc";
        engine.onLoad = [] {
            g().wizard.setMethod(IndexMethod::WholeSite, g().flags);
            g().wizard.setStartAddress("www.example.org", g().flags);
        };
        WizardServices services = engine.services();
        services.buildSearchPage = engineServices(PageForm::Framed).buildSearchPage;
        MainController main(services);
        return RunCommandLine(ParseCommandLine({"/O", "/cfg/site.qmc", "/S", path, "/Q"}), main);
    };
    test::writeFile(path, old);
    EXPECT_EQ(commandLineRun(), ExitWriteFailed);
    EXPECT_TRUE(g().engineFrame) << "the page was built as a frame";
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text,
              "Could not write " + path + ": there was not enough memory to write it; nothing was written.");
    leftAsItWas();

    // Without the fault the same run writes the page.
    noFault.dismiss();
    testing::SetSaveFault({});
    EXPECT_EQ(commandLineRun(), ExitOk);
    EXPECT_TRUE(read(path).endsWith("</html>\r\n"));
}

}  // namespace
}  // namespace quill
