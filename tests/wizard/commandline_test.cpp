// The command-line run: argument parsing, and quillapp itself run with no display on the example
// site and on the fixture site served over HTTP, checking the page it writes and the file it
// must leave alone.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "NginxServer.h"
#include "QuillappProcess.h"
#include "TestFiles.h"
#include "indexer/CrawlQueue.h"
#include "WizardFakes.h"
#include "generator/SearchScript.h"
#include "settings/Config.h"
#include "settings/SettingsStore.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

// What starts a run with a folder mounted read-only, in a mount namespace of its own, where
// even root cannot write: the folder, then the run's own command line.
QStringList ReadOnlyMountWrapper(const QString &folder) {
    return {"unshare", "-rm", "sh", "-c",
            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 99; exec \"$@\"", folder};
}

// Starts the command line, under the wrapper when there is one.
void StartUnder(QProcess &p, const QStringList &wrapper, const QStringList &args) {
    if (wrapper.isEmpty()) p.start(args.first(), args.mid(1));
    else p.start(wrapper.first(), wrapper.mid(1) + args);
}

// Whether a run under unshare ended before the program started: the machine gives no mount
// namespace of one's own (unshare refused), or its mount failed (status 99).
bool NoMountNamespace(const QProcess &p, const QString &err) {
    return p.exitCode() == 99 || (p.exitCode() == 1 && err.startsWith("unshare:"));
}

TEST(CommandLineParse, SwitchesInAnyCaseAndFormTakeTheNextArgument) {
    CommandLineArgs a = ParseCommandLine(
        {"/m3", "500", "-M1", "/o", "/my sites/a b.qmc", "-S", "/out dir/x.htm", "/M2", "0000000000012"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.configPath, "/my sites/a b.qmc");
    EXPECT_EQ(a.outputPath, "/out dir/x.htm");
    EXPECT_TRUE(a.removeAllText);
    EXPECT_EQ(a.charsPerPage.value_or(""), "12") << "leading zeros do not count as digits";
    EXPECT_EQ(a.maximumSizeKB.value_or(""), "500");

    // A value may itself begin with "/": it is a path on this system.
    a = ParseCommandLine({"/O", "/srv/site.qmc", "/S", "/out", "/M2", "999999999", "/M3", "9999999"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.configPath, "/srv/site.qmc");
    EXPECT_EQ(a.outputPath, "/out");
    EXPECT_EQ(a.charsPerPage.value_or(""), "999999999");
    EXPECT_EQ(a.maximumSizeKB.value_or(""), "9999999");
    a = ParseCommandLine({"/O", "/srv/site.qmc"});
    EXPECT_EQ(a.outputPath, "search.html");
    EXPECT_FALSE(a.removeAllText || a.charsPerPage || a.maximumSizeKB);

    a = ParseCommandLine({"/O", "first.qmc", "/O", "second.qmc"});
    EXPECT_EQ(a.configPath, "first.qmc") << "the first occurrence counts";

    // Help and version win over anything else on the line, errors included; /Q is a plain switch.
    struct Asked {
        QStringList args;
        bool help, version, quiet;
    };
    for (const Asked &c : QList<Asked>{{{"--help"}, true, false, false},
                                       {{"/O", "a.qmc", "-H"}, true, false, false},
                                       {{"/?", "/X"}, true, false, false},
                                       {{"--VERSION", "/O"}, false, true, false},
                                       {{"/O", "a.qmc", "/q"}, false, false, true},
                                       {{"-Q", "/O", "a.qmc", "--quiet"}, false, false, true}}) {
        a = ParseCommandLine(c.args);
        EXPECT_EQ(a.help, c.help) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.version, c.version) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.quiet, c.quiet) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.error, "") << c.args.join(' ').toStdString();
    }

    // A switch whose value is missing, empty or another switch; a number that is not whole,
    // does not fit its box or names a target no site reaches.
    struct Bad {
        QStringList args;
        QString error;
    };
    for (const Bad &c : QList<Bad>{
             {{"/S", "out.html"}, "/O and a configuration file are required"},
             {{"/O"}, "/O needs a value"},
             {{"/O", "a.qmc", "/X"}, "Unknown argument: /X"},
             {{"site.qmc", "extra"}, "Unknown argument: site.qmc"},
             {{"/O", "a.qmc", "/S"}, "/S needs a value"},
             {{"/O", "a.qmc", "/S", ""}, "/S needs a value"},
             {{"/O", "a.qmc", "/S", "-q"}, "/S needs a value before the next switch -q"},
             {{"/O", "a.qmc", "/S", "--quiet"}, "/S needs a value before the next switch --quiet"},
             {{"/O", "a.qmc", "/S", "/m1"}, "/S needs a value before the next switch /m1"},
             {{"/O", "-S", "out.html"}, "/O needs a value before the next switch -S"},
             {{"/O", "a.qmc", "/M3", "/Q"}, "/M3 needs a value before the next switch /Q"},
             {{"/O", "a.qmc", "/M2", "many"}, "/M2 needs a whole number of at most 9 digits, not \"many\""},
             {{"/O", "a.qmc", "/M2", "1.5"}, "/M2 needs a whole number of at most 9 digits, not \"1.5\""},
             {{"/O", "a.qmc", "/M2", "1a2"}, "/M2 needs a whole number of at most 9 digits, not \"1a2\""},
             {{"/O", "a.qmc", "/M2", " 12"}, "/M2 needs a whole number of at most 9 digits, not \" 12\""},
             {{"/O", "a.qmc", "/M2", "1234567890"}, "/M2 needs a whole number of at most 9 digits"},
             {{"/O", "a.qmc", "-m3", "12345678"}, "-m3 needs a whole number of at most 7 digits"},
             {{"/O", "a.qmc", "/M2", "-5"}, "/M2 needs a value before the next switch -5"},
             {{"/O", "a.qmc", "/M2", "0"}, "/M2 0 would keep no characters of a page; /M1 removes all page text"},
             {{"/O", "a.qmc", "/M3", "011"}, "/M3 11 cannot be reached: the search page takes more than 11 KB"},
             {{"/O", "a.qmc", "/M3", "0"}, "/M3 0 cannot be reached"},
         }) {
        a = ParseCommandLine(c.args);
        EXPECT_TRUE(a.error.startsWith(c.error)) << c.args.join(' ').toStdString() << ": " << a.error.toStdString();
    }
    EXPECT_EQ(ParseCommandLine({"/O", "a.qmc", "/M3", "12"}).error, "") << "12 KB can be reached by a small site";

    resetGlobals();
    test::FakeEngine engine;
    MainController main(engine.services());
    OpenConfigFromCommandLine(main, QStringLiteral(QUILL_SOURCE_DIR "/examples/../examples/site.qmc"));
    EXPECT_EQ(g().wizard.method, IndexMethod::OpenConfiguration);
    EXPECT_EQ(g().wizard.configPath, QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc"));
    EXPECT_TRUE(main.buttons.next && main.buttons.finish);
    OpenConfigFromCommandLine(main, "/nowhere/a.qmc");
    EXPECT_EQ(g().wizard.configPath, "/nowhere/a.qmc");

    // The file manager passes one path as it stands, whatever its blanks or letter case.
    for (const char *path : {"/srv/a.qmc", "/srv/a.QMC", "/my sites/a b.Qmc", "rel.qmc"})
        EXPECT_TRUE(IsConfigFileArgument(path)) << path;
    for (const char *arg : {".qmc", "/srv/a.qmc.txt", "/O", "/srv/site"})
        EXPECT_FALSE(IsConfigFileArgument(arg)) << arg;
}

// A launcher may name the program once more before the arguments, and may quote every argument.
TEST(CommandLineParse, ALeadingProgramNameIsDroppedAndQuotedSwitchesRead) {
    struct Leading {
        QStringList given, kept;
    };
    for (const Leading &c : QList<Leading>{
             {{"quillapp", "/O", "a.qmc"}, {"/O", "a.qmc"}},
             {{"QUILLAPP.EXE", "/O", "a.qmc"}, {"/O", "a.qmc"}},
             {{"\"QuillApp.exe\"", "/O", "a.qmc"}, {"/O", "a.qmc"}},
             {{"quillapp", "site.qmc"}, {"site.qmc"}},
             {{"quillapp"}, {}},
             {{"Quillapp.Exe"}, {}},
             {{"quillapp", "quillapp", "/O", "a.qmc"}, {"quillapp", "/O", "a.qmc"}},  // once only
             {{"/O", "quillapp"}, {"/O", "quillapp"}},
             {{"./quillapp", "/O", "a.qmc"}, {"./quillapp", "/O", "a.qmc"}},
             {{"quillapp.qmc"}, {"quillapp.qmc"}},
             {{"quillappx", "/O", "a.qmc"}, {"quillappx", "/O", "a.qmc"}},
             // The name joined to the first switch, as a launcher that leaves out the blank
             // writes it; a path that only begins with the name stays a path.
             {{"quillapp.exe/O", "a.qmc"}, {"/O", "a.qmc"}},
             {{"QuillApp-s", "out.html"}, {"-s", "out.html"}},
             {{"\"quillapp.exe/O\"", "a.qmc"}, {"/O", "a.qmc"}},
             {{"quillapp\"/O\"", "a.qmc"}, {"/O", "a.qmc"}},
             {{"quillapp--quiet", "/O", "a.qmc"}, {"--quiet", "/O", "a.qmc"}},
             {{"quillapp-docs.qmc"}, {"quillapp-docs.qmc"}},
             {{"quillapp/site.qmc"}, {"quillapp/site.qmc"}},
             {{"quillapp.exe/X", "a.qmc"}, {"quillapp.exe/X", "a.qmc"}},
             {{"quillapp/O/x.qmc"}, {"quillapp/O/x.qmc"}},
             {{}, {}},
         })
        EXPECT_EQ(CommandArguments(c.given), c.kept) << c.given.join(' ').toStdString();

    // Quoted switches and numbers are read without their quotes; a path keeps its own.
    CommandLineArgs a = ParseCommandLine(
        {"\"/O\"", "/my sites/a.qmc", "\"/s\"", "out \"x\".html", "\"/M2\"", "\"50\"", "\"-M1\"", "\"/q\""});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.configPath, "/my sites/a.qmc");
    EXPECT_EQ(a.outputPath, "out \"x\".html");
    EXPECT_EQ(a.charsPerPage.value_or(""), "50");
    EXPECT_TRUE(a.removeAllText && a.quiet);
    a = ParseCommandLine({"/O", "\"/srv/a.qmc\"", "/S", "\"out.html\""});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.configPath, "\"/srv/a.qmc\"");
    EXPECT_EQ(a.outputPath, "\"out.html\"");
    EXPECT_TRUE(ParseCommandLine({"/O", "a.qmc", "\"--help\""}).help);
    EXPECT_TRUE(ParseCommandLine({"\"--quiet\"", "/O", "a.qmc"}).quiet);
    struct Bad {
        QStringList args;
        QString error;
    };
    for (const Bad &c : QList<Bad>{
             {{"\"/O", "a.qmc"}, "Unknown argument: \"/O"},
             {{"/O\"", "a.qmc"}, "Unknown argument: /O\""},
             {{"\"/X\"", "/O", "a.qmc"}, "Unknown argument: \"/X\""},
             {{"\"\"/O\"\"", "a.qmc"}, "Unknown argument: \"\"/O\"\""},
             {{"/O", "a.qmc", "/S", "\"/Q\""}, "/S needs a value before the next switch /Q"},
             {{"/O", "a.qmc", "/M3", "\"5x\""}, "/M3 needs a whole number of at most 7 digits, not \"\"5x\"\""},
         }) {
        a = ParseCommandLine(c.args);
        EXPECT_EQ(a.error, c.error) << c.args.join(' ').toStdString();
    }
}

// Runs quillapp as a user would on a machine without a display.
class QuillappRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The shipped example configuration, pointed at the shipped site wherever it lies.
        QFile in(QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        text.replace("\r\nsite/index.html\r\n",
                     "\r\n" QUILL_SOURCE_DIR "/examples/site/index.html\r\n");
        config = dir.filePath("site.qmc");
        write(config, text);
        output = dir.filePath("out.html");
    }
    static void write(const QString &path, const QByteArray &bytes) { test::writeFile(path, bytes); }
    static QByteArray read(const QString &path) { return test::readFile(path); }
    // Writes to `to` the example configuration pointed at the site as `server` serves it.
    void writeServedConfig(const QString &to, const test::FixtureServer &server) {
        QByteArray text = read(config);
        text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", server.url("/index.html").toUtf8());
        write(to, text);
    }
    int run(const QStringList &args, bool withRuntimeFolder = true) {
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        if (withRuntimeFolder) {
            env.insert("XDG_RUNTIME_DIR", dir.path());
        } else {
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", dir.path());
        }
        for (const QString &setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        return test::RunQuillapp(env, dir.path(), args, &stdoutText, &stderrText);
    }

    QTemporaryDir dir;
    QString config, output, stdoutText, stderrText;
    QStringList environment;  // NAME=value set for each run, after the display and the runtime folder
};

TEST_F(QuillappRun, WritesTheSearchPageWithEachReduction) {
    struct Case {
        QStringList extra;
        QStringList present, absent;
    };
    const QList<Case> cases{
        {{}, {"caraway", "orange juice", "visit/hours.html", "Harbour Lane Bakery"}, {}},
        {{"/M1"}, {"menu.html", "Opening hours"}, {"caraway", "orange juice"}},
        {{"/M2", "50"}, {"Sourdough loaf"}, {"orange juice", "ferry pier"}},
        {{"-m3", "14"}, {"cinnamon", "orange juice"}, {}},  // the page fits uncut: nothing is lost
        {{"/M3", "500", "/M1"}, {"about.html"}, {"caraway"}},  // /M1 comes first whatever the order
    };
    qsizetype fullSize = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        QFile::remove(output);
        ASSERT_EQ(run(QStringList{"/O", config, "/S", output} + c.extra), 0) << stderrText.toStdString();
        const QByteArray page = read(output);
        EXPECT_TRUE(page.endsWith("</html>\r\n") || page.toLower().contains("</html>"));
        EXPECT_TRUE(page.endsWith("\r\n"));
        for (const QString &t : c.present) EXPECT_TRUE(page.contains(t.toUtf8())) << t.toStdString();
        for (const QString &t : c.absent) EXPECT_FALSE(page.contains(t.toUtf8())) << t.toStdString();
        // The path alone, as `page=$(quillapp /O ...)` needs it; the count is in the summary.
        EXPECT_EQ(stdoutText, output + "\n") << "says where the page went";
        if (c.extra.isEmpty()) {
            fullSize = page.size();
        } else if (c.extra[0] == "-m3") {
            EXPECT_EQ(page.size(), fullSize);
        } else {
            EXPECT_LT(page.size(), fullSize);
        }
    }
    // Without /S the page goes to search.html in the current folder.
    ASSERT_EQ(run({"-o", config}), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("search.html")));
    // A command-line run registers no file type on the desktop.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/applications")));
}

// The program's name repeated first, as some launchers pass it, and switches within quotes run
// as the plain line does; the name alone is an empty line.
TEST_F(QuillappRun, ALeadingProgramNameAndQuotedSwitchesRunAsThePlainLine) {
    for (const QStringList &args : QList<QStringList>{{"quillapp", "/O", config, "/S", output},
                                                      {"quillapp.exe/O", config, "/S", output},
                                                      {"QUILLAPP.EXE", "\"/O\"", config, "\"/S\"", output, "\"/M2\"", "\"50\""}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QFile::remove(output);
        ASSERT_EQ(run(args), 0) << stderrText.toStdString();
        EXPECT_TRUE(read(output).contains("Sourdough loaf"));
        EXPECT_EQ(!args.contains("\"/M2\""), read(output).contains("orange juice")) << "/M2 50 cuts the text";
    }
    // Without a display the wizard's lines say so, naming the configuration, as without the name.
    struct Wizard {
        QStringList args;
        QString named;
    };
    for (const Wizard &c : QList<Wizard>{{{"quillapp"}, "configuration.qmc"},
                                         {{"Quillapp.exe", config}, config},
                                         {{"quillapp", config}, config}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args), ExitBadArguments);
        EXPECT_TRUE(stderrText.startsWith("No display is set (neither DISPLAY nor WAYLAND_DISPLAY), so the wizard "
                                          "cannot be shown.\nTo build the search page without the window: "
                                          "quillapp /O " + c.named + "\n"))
            << stderrText.toStdString();
    }
}

TEST_F(QuillappRun, HelpAndVersionOnStdoutAndNoRuntimeFolderWarning) {
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"/O", config, "/?"}}) {
        ASSERT_EQ(run(args), 0) << args.join(' ').toStdString();
        EXPECT_TRUE(stdoutText.startsWith("Usage: quillapp /O")) << stdoutText.toStdString();
        for (const char *item : {"/S", "/M1", "/M2", "/M3", "/Q", "--quiet", "--version", "Exit status"})
            EXPECT_TRUE(stdoutText.contains(item)) << item;
        EXPECT_EQ(stderrText, "");
        EXPECT_FALSE(QFile::exists(dir.filePath("search.html"))) << "help runs nothing";
    }
    ASSERT_EQ(run({"--version"}), 0);
    EXPECT_EQ(stdoutText, "Quillmaze " QUILL_VERSION "\n");
    EXPECT_EQ(stderrText, "");

    // Nothing but a run needs the runtime folder: without XDG_RUNTIME_DIR, the help, the version,
    // a line refused and the wizard asked for without a display make none.
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"--version"}, QStringList{"/O", config, "/X"},
                                    QStringList{"/O"}, QStringList{config}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(run(args, false), args.size() == 1 && args[0].startsWith("--") ? ExitOk : ExitBadArguments);
        EXPECT_EQ(QDir(dir.path()).entryList({"*runtime*"}, QDir::Dirs).join(' ').toStdString(), "");
    }

    // Without XDG_RUNTIME_DIR the run neither warns nor fails; its lock lives in a private folder.
    ASSERT_EQ(run({"/O", config, "/S", output}, false), 0) << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("XDG_RUNTIME_DIR")) << stderrText.toStdString();
    const QStringList made = QDir(dir.path()).entryList({"runtime-*"}, QDir::Dirs);
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    const QFileInfo runtime(dir.filePath(made[0]));
    EXPECT_TRUE(runtime.isDir());
    EXPECT_EQ(runtime.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The shipped configuration names its site relative to itself ("site/index.html"), as does the
// minimal configuration of docs/configuration.md: both run from any folder and index the whole
// site, and the address stays as written in the project (so a save keeps it).
// A page past the size at which visitors wait is named once in the summary, with its size and
// the ways to make it smaller; a smaller page gets no such line.
TEST_F(QuillappRun, SaysOnceWhenThePageWillBeSlowForVisitors) {
    ASSERT_EQ(run({"/O", config, "/S", output}), 0) << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("Specify Maximum Size of Search Engine")) << stderrText.toStdString();

    // 24 pages of some 900 KB of distinct words each, linked from the first.
    QDir(dir.path()).mkpath("big");
    QByteArray links;
    for (int p = 1; p <= 24; ++p) {
        QByteArray body;
        body.reserve(930000);
        for (int w = 0; body.size() < 900000; ++w) body += "w" + QByteArray::number(p * 1000000 + w) + ' ';
        write(dir.filePath(QStringLiteral("big/p%1.html").arg(p)), "<html><body><p>" + body + "</p></body></html>");
        links += "<a href=\"p" + QByteArray::number(p) + ".html\">p</a>";
    }
    write(dir.filePath("big/index.html"), "<html><body>" + links + "</body></html>");
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", dir.filePath("big/index.html").toUtf8());
    write(config, text);
    ASSERT_EQ(run({"/O", config, "/S", output}), 0) << stderrText.toStdString();
    const qint64 size = QFileInfo(output).size();
    ASSERT_GT(size, script::SlowPageBytes);
    const QString notice = script::SlowPageNotice(size);
    EXPECT_TRUE(notice.contains(QString::number(double(size) / (1024.0 * 1024.0), 'f', 1) + " MB"));
    for (const char *name : {"/M2", "/M3", "Specify Maximum Size of Search Engine"}) EXPECT_TRUE(notice.contains(name)) << name;
    EXPECT_EQ(stderrText.count(notice), 1) << stderrText.toStdString();
    EXPECT_EQ(stderrText.count("Specify Maximum Size of Search Engine"), 1);
    EXPECT_TRUE(script::SlowPageNotice(script::SlowPageBytes).isEmpty());
    EXPECT_FALSE(script::SlowPageNotice(script::SlowPageBytes + 1).isEmpty());
}

TEST_F(QuillappRun, RelativeStartAddressIsTakenFromTheConfigurationsFolder) {
    const QString shipped = QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc");
    const QByteArray before = read(shipped);
    QFile doc(QStringLiteral(QUILL_SOURCE_DIR "/docs/configuration.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray docText = doc.readAll();
    const QByteArray start = "<!-- minimal example -->\n```\n";
    const qsizetype from = docText.indexOf(start) + start.size();
    const qsizetype to = docText.indexOf("```\n<!-- end of minimal example -->");
    ASSERT_TRUE(from > start.size() && to > from);
    QDir(dir.path()).mkpath("docs");
    write(dir.filePath("docs/minimal.qmc"), docText.mid(from, to - from));
    ASSERT_TRUE(QFile::link(QStringLiteral(QUILL_SOURCE_DIR "/examples/site"), dir.filePath("docs/site")));

    for (const QString &configuration : {shipped, dir.filePath("docs/minimal.qmc")}) {
        SCOPED_TRACE(configuration.toStdString());
        QFile::remove(output);
        ASSERT_EQ(run({"/O", configuration, "/S", output}), 0) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("error")) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains("Done in ") && stderrText.contains(": 4 pages indexed, 0 not indexed"))
            << stderrText.toStdString();
        const QByteArray page = read(output);
        for (const char *t : {"caraway", "orange juice", "visit/hours.html", "Harbour Lane Bakery"})
            EXPECT_TRUE(page.contains(t)) << t;
    }
    EXPECT_EQ(read(shipped), before);

    resetGlobals();
    ASSERT_TRUE(config::LoadConfig(shipped));
    EXPECT_EQ(g().wizard.startAddress, "site/index.html");
    EXPECT_EQ(config::StartAddressToCrawl(), QUILL_SOURCE_DIR "/examples/site/index.html");
    EXPECT_TRUE(config::ConfigText().contains("\r\n[SiteToIndex]\r\nsite/index.html\r\n"));
    // Addresses that are not relative paths are crawled as written, the Windows forms of old
    // files among them; a name beginning with "www." or holding a colon is a relative path like
    // any other. A new project takes a relative path from the current folder.
    for (const QString kept : {"http://example.org/a b.html", "file:///srv/site/", "/srv/site/", "C:\\site\\a.htm",
                               "C:/site/", "\\\\server\\share\\a.htm", "file:///C|/site/a.htm", "ftp://127.0.0.1/site/"}) {
        g().wizard.setStartAddress(kept, g().flags);
        EXPECT_EQ(config::StartAddressToCrawl(), kept);
    }
    for (const QString relative : {"www.example.org/index.html", "localhost:8000/git/index.html", "a:b/c.html"}) {
        g().wizard.setStartAddress(relative, g().flags);
        EXPECT_EQ(config::StartAddressToCrawl(), QUILL_SOURCE_DIR "/examples/" + relative);
    }
    // A fresh program state, like a new project, forgets the configuration's folder.
    resetGlobals();
    g().wizard.setStartAddress("site/", g().flags);
    EXPECT_EQ(config::StartAddressToCrawl(), QDir::currentPath() + "/site/");
    ASSERT_TRUE(config::LoadConfig(shipped));
    config::ResetConfig();
    g().wizard.setStartAddress("site/", g().flags);
    EXPECT_EQ(config::StartAddressToCrawl(), QDir::currentPath() + "/site/");
}

// "wget -m" names a mirror's folder after its host. A start page in such a folder, written
// relative, is read beside the configuration like any other relative path: never from the
// folder the run is started in, which here holds a "www.example.com" of its own.
TEST_F(QuillappRun, AStartPathBeginningWithWwwIsReadBesideTheConfiguration) {
    const QString mirror = dir.filePath("conf/www.example.com");
    ASSERT_TRUE(QDir().mkpath(mirror + "/visit") && QDir().mkpath(dir.filePath("www.example.com")));
    write(mirror + "/index.html",
          "<html><title>Mirror</title><body>caraway <a href=\"visit/hours.html\">hours</a> "
          "<a href=\"visit/../\">home</a></body></html>");
    write(mirror + "/visit/hours.html",
          "<html><title>Hours</title><body>orange juice <a href=\"../\">home</a></body></html>");
    write(dir.filePath("www.example.com/index.html"), "<html><title>Elsewhere</title><body>nutmeg</body></html>");
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "www.example.com/index.html");
    const QString mirrored = dir.filePath("conf/wwwrel.qmc");
    for (const QByteArray scope : {"ThisDomain", "AllPages"}) {
        SCOPED_TRACE(scope.toStdString());
        QByteArray scoped = text;
        scoped.replace("[HowManyPages]\r\nThisDomain\r\n", "[HowManyPages]\r\n" + scope + "\r\n");
        write(mirrored, scoped);
        ASSERT_EQ(run({"/O", mirrored, "/S", output}), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.startsWith("Indexing " + mirror + "/index.html (")) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(": 2 pages indexed, 0 not indexed")) << stderrText.toStdString();
        const QByteArray page = read(output);
        EXPECT_TRUE(page.contains("caraway") && page.contains("orange juice"));
        EXPECT_FALSE(page.contains("nutmeg"));
    }
}

// A path of the configuration that names a file or folder as written is that file, whatever "%"
// or "?" it holds: "curl -O" saves "Annual%20Report.pdf" under that name, and the wizard stores a
// picked file's path as it is. A path that names nothing so has its escapes read as a link's
// are ("My%20Site/" for the folder "My Site"). Relative or full, as the start page or in the
// page list, run from another folder.
TEST_F(QuillappRun, ConfiguredPathsNameTheirFilesAsWritten) {
    const QString conf = dir.filePath("conf") + '/';
    for (const char *folder : {"docs", "site", "p%41", "My Site"}) ASSERT_TRUE(QDir().mkpath(conf + folder));
    const auto page = [](const QByteArray &word, const QByteArray &body = {}) {
        return "<html><head><title>" + word + "</title></head><body>" + word + "word " + body + "</body></html>";
    };
    write(conf + "docs/meeting%20notes.html", page("minutes"));
    ASSERT_TRUE(QFile::copy(QUILL_SOURCE_DIR "/tests/indexer/fixtures/docs/paper.pdf", conf + "docs/Annual%20Report.pdf"));
    write(conf + "site/st%41rt.html", page("literal", "<a href=\"next.html\">next</a>"));
    write(conf + "site/stArt.html", page("decoded"));
    write(conf + "site/next.html", page("next"));
    write(conf + "p%41/start.html", page("folder"));
    write(conf + "a%25.html", page("percent"));
    write(conf + "a%.html", page("unescaped"));
    write(conf + "why?.html", page("question"));
    write(conf + "My Site/index.html", page("space"));
    const QByteArray full = QFile::encodeName(conf);
    struct Case {
        QByteArray start;        // the start page; empty: the page list is indexed
        QList<QByteArray> list;  // the page list
        QList<QByteArray> found, notFound;
    };
    const Case cases[] = {
        {"site/st%41rt.html", {}, {"literalword", "nextword"}, {"decodedword"}},
        {full + "site/st%41rt.html", {}, {"literalword", "nextword"}, {"decodedword"}},
        {"p%41/start.html", {}, {"folderword"}, {}},
        {"a%25.html", {}, {"percentword"}, {"unescapedword"}},
        {"why?.html", {}, {"questionword"}, {}},
        {"My%20Site/index.html", {}, {"spaceword"}, {}},
        {{},
         {"docs/Annual%20Report.pdf", "docs/meeting%20notes.html", full + "a%25.html", full + "p%41/start.html",
          full + "My%20Site/index.html"},
         {"Hello PDF world", "minutesword", "percentword", "folderword", "spaceword"},
         {"unescapedword"}},
    };
    const QString configuration = conf + "paths.qmc";
    for (const Case &c : cases) {
        SCOPED_TRACE((c.start.isEmpty() ? c.list.join(", ") : c.start).toStdString());
        QByteArray text = read(config);
        if (c.start.isEmpty()) {
            text.replace("[IndexType]\r\nWholeSite\r\n", "[IndexType]\r\nPagesSpecified\r\n");
            text += "[PagesToIndex]\r\n" + c.list.join("\r\n") + "\r\n";
        } else {
            text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", c.start);
        }
        write(configuration, text);
        QFile::remove(output);
        ASSERT_EQ(run({"/O", configuration, "/S", output}), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QStringLiteral(" indexed, 0 not indexed"))) << stderrText.toStdString();
        const QByteArray written = read(output);
        for (const QByteArray &word : c.found) EXPECT_TRUE(written.contains(word)) << word.toStdString();
        for (const QByteArray &word : c.notFound) EXPECT_FALSE(written.contains(word)) << word.toStdString();
    }
}

// "wget -m http://localhost:8000/" names the mirror's folder "localhost:8000/". A start page in
// such a folder, written relative, is read beside the configuration like any other relative
// path, never from the folder the run is started in (which here holds one of its own), and the
// links under it are followed in every scope.
TEST_F(QuillappRun, AStartPathThroughAHostAndPortIsReadBesideTheConfiguration) {
    const QString conf = dir.filePath("conf") + '/';
    const auto page = [](const QByteArray &word, const QByteArray &body) {
        return "<html><head><title>" + word + "</title></head><body>" + word + "word " + body + "</body></html>";
    };
    for (const QString folder : {"localhost:8000/git/", "127.0.0.1:18402/", "example.org:8080/x/"}) {
        ASSERT_TRUE(QDir().mkpath(conf + folder + "sub"));
        write(conf + folder + "index.html", page("home", "<a href=\"sub/page.html\">page</a>"));
        write(conf + folder + "sub/page.html", page("page", "<a href=\"../other.html\">other</a>"));
        write(conf + folder + "other.html", page("other", "<a href=\"./\">home</a>"));
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath("localhost:8000/git")));
    write(dir.filePath("localhost:8000/git/index.html"), page("nutmeg", {}));
    const QString configuration = conf + "mirror.qmc";
    const struct {
        QByteArray start, scope;
    } cases[] = {
        {"localhost:8000/git/index.html", "ThisDomain"},
        {"localhost:8000/git/index.html", "ForwardOnly"},
        {"127.0.0.1:18402/index.html", "AllPages"},
        {"example.org:8080/x/", "ThisDomain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.start + " " + c.scope).toStdString());
        QByteArray text = read(config);
        text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", c.start);
        text.replace("[HowManyPages]\r\nThisDomain\r\n", "[HowManyPages]\r\n" + c.scope + "\r\n");
        write(configuration, text);
        QFile::remove(output);
        ASSERT_EQ(run({"/O", configuration, "/S", output}), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.startsWith("Indexing " + conf + c.start)) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(": 3 pages indexed, 0 not indexed")) << stderrText.toStdString();
        const QByteArray written = read(output);
        for (const char *word : {"homeword", "pageword", "otherword"}) EXPECT_TRUE(written.contains(word)) << word;
        EXPECT_FALSE(written.contains("nutmeg"));
    }
}

// A start page or listed page that names nothing and reads as a web address written without its
// "http://" says how one begins: one whose first name is a host. One whose host-named folder is
// there, or that names no host, is only missing.
TEST_F(QuillappRun, AMissingPathThatReadsAsAWebAddressSaysHowOneBegins) {
    const QString conf = dir.filePath("conf") + '/';
    ASSERT_TRUE(QDir().mkpath(conf + "localhost:8000"));
    const QString configuration = conf + "web.qmc";
    const QByteArray hint = "a web address begins with http://";
    const struct {
        QByteArray start;  // empty: the page list holds `listed`
        QByteArray listed;
        bool hinted;
    } cases[] = {
        {"www.example.com/", {}, true},
        {"example.com/index.html", {}, true},
        {"localhost:8080", {}, true},
        {"example.com", {}, true},
        {{}, "www.example.com/index.html", true},
        {{}, "example.org:8080/report.pdf", true},
        {"localhost:8000/missing.html", {}, false},
        {"site/missing.html", {}, false},
        {{}, "missing.html", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.start + c.listed).toStdString());
        QByteArray text = read(config);
        if (c.start.isEmpty()) {
            text.replace("[IndexType]\r\nWholeSite\r\n", "[IndexType]\r\nPagesSpecified\r\n");
            text += "[PagesToIndex]\r\n" + c.listed + "\r\n";
        } else {
            text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", c.start);
        }
        write(configuration, text);
        EXPECT_EQ(run({"/O", configuration, "/S", output}), ExitNothingBuilt) << stderrText.toStdString();
        EXPECT_EQ(stderrText.contains(hint), c.hinted) << stderrText.toStdString();
    }
    EXPECT_FALSE(QFile::exists(output));
}

// A page list of the files wget -m saved under their queries is indexed whole, each file by its
// extension before the "?". A start page's extension no file-type list holds joins the stored
// HTML list only as the crawl reads it and once the page was read: never one made from a query,
// from a host name written without "http://", or from a page that could not be read. Each run
// starts from a fresh settings file.
TEST_F(QuillappRun, OnlyAStartPageReadAddsItsExtensionToTheHtmlList) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("m")));
    const struct {
        const char *file, *word;
    } saved[] = {{"a.php?x=1", "aphpone"}, {"p.html?x=1", "phtmlone"}, {"p.html?x=2", "phtmltwo"}, {"start.page", "startpage"}};
    for (const auto &f : saved)
        write(dir.filePath("m/") + f.file,
              QByteArray("<html><head><title>") + f.file + "</title></head><body>" + f.word + "</body></html>");
    const QString settings = dir.filePath("config/Quillmaze/Quillmaze.ini");
    const QByteArray fresh = "[Options]\nMaxPages=32767\n";
    const struct {
        QByteArray start;  // empty: the page list holds `listed`
        QList<QByteArray> listed;
        int status;
        QList<QByteArray> words;
        QByteArray added;  // to the stored HTML list
    } cases[] = {
        {{}, {"m/a.php?x=1", "m/p.html?x=1", "m/p.html?x=2"}, ExitOk, {"aphpone", "phtmlone", "phtmltwo"}, {}},
        {{}, {"m/p.html?x=2", "m/a.php?x=1"}, ExitOk, {"phtmltwo", "aphpone"}, {}},
        {"www.example.com", {}, ExitNothingBuilt, {}, {}},
        {"example.com", {}, ExitNothingBuilt, {}, {}},
        {"m/missing.xyz", {}, ExitNothingBuilt, {}, {}},
        {"m/start.page", {}, ExitOk, {"startpage"}, "page"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.start + c.listed.value(0)).toStdString());
        QDir(dir.filePath("config")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Quillmaze")));
        write(settings, fresh);
        QByteArray text = read(config);
        if (c.start.isEmpty()) {
            text.replace("[IndexType]\r\nWholeSite\r\n", "[IndexType]\r\nPagesSpecified\r\n");
            text += "[PagesToIndex]\r\n";
            for (const QByteArray &page : c.listed) text += page + "\r\n";
        } else {
            text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", c.start);
        }
        const QString configuration = dir.filePath("run.qmc");
        write(configuration, text);
        QFile::remove(output);
        EXPECT_EQ(run({"/O", configuration, "/S", output}), c.status) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Not indexed: file:")) << stderrText.toStdString();
        const QByteArray page = QFile::exists(output) ? read(output) : QByteArray();
        for (const QByteArray &word : c.words) EXPECT_TRUE(page.contains(word)) << word.toStdString();
        if (c.start.startsWith("www") || c.start == "example.com")
            EXPECT_TRUE(stderrText.contains("a web address begins with http://")) << stderrText.toStdString();
        if (c.added.isEmpty()) {
            EXPECT_EQ(read(settings).toStdString(), fresh.toStdString());
        } else {
            const QSettings stored(settings, QSettings::IniFormat);
            EXPECT_EQ(stored.value("Options/HTML Files").toString(),
                      QString::fromLatin1(userSettings::defaults::HtmlFiles) + ' ' + c.added);
        }
    }
}

// The same run with a start address on the loopback fixture server: the pages come over HTTP.
class QuillappHttpRun : public QuillappRun {
protected:
    void SetUp() override {
        QuillappRun::SetUp();
        ASSERT_TRUE(server.running());
        writeServedConfig(config, server);
    }
    // The slow page answers at once: this run is about the command line, not about timeouts.
    test::FixtureServer server{test::FixtureServer::Options{0, 0}};
};

// A start address that answers with a redirect into a folder ("/" to "/en/", as multilingual sites
// do): the summary says which folder the results' links are written for, where the page belongs;
// /Q keeps that back with the rest of the summary. A start that answers where it was asked says
// nothing of it.
TEST_F(QuillappRun, AStartRedirectedIntoAFolderSaysWhereThePageBelongs) {
    test::NginxServer site{test::NginxServer::Tls::None, QStringLiteral("location = / { return 302 /en/; }")};
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(site.put("en/index.html", "<html><title>English</title><a href=\"docs/\">docs</a></html>"));
    ASSERT_TRUE(site.put("en/docs/index.html", "<html><title>Docs</title><body>caraway</body></html>"));
    const QByteArray shipped = read(config);
    const QString notice = "Result links are relative to " + site.url("/en/") + ": place the search page there\n";
    const struct {
        QString start;
        QStringList extra;
        bool said;
    } cases[] = {
        {site.url("/"), {}, true},
        {site.url("/"), {"/Q"}, false},
        {site.url("/en/"), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.start + ' ' + c.extra.join(' ')).toStdString());
        write(config, QByteArray(shipped).replace(QUILL_SOURCE_DIR "/examples/site/index.html", c.start.toUtf8()));
        ASSERT_EQ(run(QStringList{"/O", config, "/S", output} + c.extra), 0) << stderrText.toStdString();
        EXPECT_EQ(stderrText.contains(notice), c.said) << stderrText.toStdString();
        EXPECT_TRUE(read(output).contains("caraway"));
    }
}

TEST_F(QuillappHttpRun, WritesTheServedSiteWithEachReduction) {
    struct Case {
        QStringList extra;
        QStringList present, absent;
    };
    const QList<Case> cases{
        {{}, {"Welcome to the fixture site", "About the fixture site", "moved/target.html",
              "Reached only through the link of an error page", "Grüße aus Köln"}, {}},
        {{"/M1"}, {"about.html", "Moved Target"}, {"Welcome to the fixture site", "About the fixture site"}},
        {{"/M2", "10"}, {"Welcome to", "about.html"}, {"Welcome to the fixture site"}},
        // The page (13.1 KB) fits 14 KB as it is: nothing is cut.
        {{"/M3", "14"}, {"Welcome to the fixture site", "Japanese Unicode Western", "Grüße aus Köln"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        QFile::remove(output);
        const qsizetype requestsBefore = server.requests().size();
        ASSERT_EQ(run(QStringList{"/O", config, "/S", output} + c.extra), 0) << stderrText.toStdString();
        const QByteArray page = read(output);
        EXPECT_TRUE(page.endsWith("</html>\r\n")) << page.right(40).toStdString();
        for (const QString &t : c.present) EXPECT_TRUE(page.contains(t.toUtf8())) << t.toStdString();
        for (const QString &t : c.absent) EXPECT_FALSE(page.contains(t.toUtf8())) << t.toStdString();
        EXPECT_TRUE(stdoutText.contains(output)) << "says where the page went";

        // Each run fetched the site afresh from the server.
        QStringList paths;
        for (const QStringList &r : server.requests().mid(requestsBefore)) paths << r.value(0);
        for (const char *path : {"/", "/about.html", "/moved/target.html"})
            EXPECT_TRUE(paths.contains(path)) << path << " in " << paths.join(' ').toStdString();
    }
}

// Runs on the fixture server whose PDF converter is a script of the test's own, found first on
// PATH. The runtime folder is the test's folder: the work folder is its "qmz".
class QuillappConverterRun : public QuillappHttpRun {
protected:
    void SetUp() override {
        QuillappHttpRun::SetUp();
        ASSERT_TRUE(QDir().mkpath(tools));
        environment << "PATH=" + tools + ":" + qEnvironmentVariable("PATH");
    }
    void TearDown() override {
        for (qint64 group : groups) ::kill(-pid_t(group), SIGKILL);  // should a fault leave one
    }
    void converter(const QByteArray &script) {
        write(tools + "/pdftotext", "#!/bin/sh\n" + script);
        ASSERT_TRUE(QFile::setPermissions(tools + "/pdftotext", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // A converter that never ends, nor does the process it starts. Once both run, it writes the
    // program's id, its own (its group's) and that of the process it started to `pids`.
    void endlessConverter() {
        const QByteArray to = QFile::encodeName(pids);
        converter("sleep 300 &\necho \"$PPID $$ $!\" > " + to + ".part\nmv " + to + ".part " + to + "\nwait\n");
    }
    // Starts quillapp through a shell, which says on stdout how the program ended, and waits
    // until the endless converter runs. The ids it wrote, empty when it never ran.
    QStringList startConverting(QProcess &p) {
        QFile::remove(pids);
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        for (const QString &setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("/bin/sh", {"-c", "ulimit -c 0; \"$0\" \"$@\"; echo \"status $?\"", QStringLiteral(QUILLAPP_PATH),
                            "/O", config, "/S", output});
        if (!p.waitForStarted() || !waitFor([&] { return QFileInfo::exists(pids); }, 90000)) return {};
        const QStringList ids = QString::fromLatin1(read(pids)).simplified().split(' ');
        if (ids.size() == 3) groups << ids[1].toLongLong();
        return ids;
    }
    static bool waitFor(const std::function<bool()> &done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QThread::msleep(50);
        return done();
    }
    // A process ended but not yet reaped by its new parent counts as ended.
    static bool ended(qint64 pid) {
        if (::kill(pid_t(pid), 0) != 0) return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    }
    // The live processes of a process group.
    static QStringList groupMembers(qint64 group) {
        QStringList alive;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + pid + "/stat");
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            // After the name: state, parent, group.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z") alive << pid;
        }
        return alive;
    }
    QStringList workFiles() const {
        return QDir(dir.filePath("qmz")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    const QString tools = dir.filePath("tools"), pids = dir.filePath("converter.pids");
    QList<qint64> groups;  // of the converters the test started
};

// Ctrl-C, SIGTERM or SIGHUP (a closed terminal or SSH connection) while a downloaded document is
// converted: the converter's process group (its own, which the signal does not reach) ends with
// the program, the downloaded document is removed with the work folder, and the program ends as
// the signal ends a program.
TEST_F(QuillappConverterRun, ASignalEndsTheConverterAndRemovesTheDownload) {
    endlessConverter();
    for (const auto &[signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        QProcess p;
        const QStringList ids = startConverting(p);
        ASSERT_EQ(ids.size(), 3) << "the converter never ran";
        const qint64 program = ids[0].toLongLong(), group = ids[1].toLongLong();
        ASSERT_GE(groupMembers(group).size(), 2) << "the converter and the process it started";
        EXPECT_EQ(QDir(dir.filePath("qmz")).entryList({"VBN*.pdf"}, QDir::Files).size(), 1)
            << "the document waits in the work folder while it is converted";

        ASSERT_EQ(::kill(pid_t(program), signal), 0);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_TRUE(p.readAllStandardOutput().contains("status " + QByteArray::number(status)));
        EXPECT_TRUE(waitFor([&] { return groupMembers(group).isEmpty(); }, 10000))
            << "left running: " << groupMembers(group).join(' ').toStdString();
        EXPECT_EQ(workFiles().join(' '), "");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("qmz"))) << "the empty work folder goes as well";
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("quillmaze.lock"))) << "and the one-copy lock";
    }
}

// However the program ends, also where no handler of its own runs (Ctrl-\ at a terminal sends
// SIGQUIT; SIGKILL cannot be caught), the converter it started ends with it, and so does the
// process the converter started, without waiting for the converter's time limit.
TEST_F(QuillappConverterRun, TheConverterEndsWithTheProgramHoweverItEnds) {
    endlessConverter();
    for (const auto &[signal, status] : {std::pair{SIGQUIT, 131}, std::pair{SIGKILL, 137}}) {
        SCOPED_TRACE(signal);
        QProcess p;
        const QStringList ids = startConverting(p);
        ASSERT_EQ(ids.size(), 3) << "the converter never ran";
        const qint64 group = ids[1].toLongLong();
        ASSERT_GE(groupMembers(group).size(), 2) << "the converter and the process it started";
        ASSERT_EQ(::kill(pid_t(ids[0].toLongLong()), signal), 0);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_TRUE(p.readAllStandardOutput().contains("status " + QByteArray::number(status)));
        EXPECT_TRUE(waitFor([&] { return groupMembers(group).isEmpty(); }, 10000))
            << "left running: " << groupMembers(group).join(' ').toStdString();
    }
}

// A kill by the program's name, as `pkill -9 quillapp` or `killall -9 quillapp` sends it, or by
// its command line (`pkill -9 -f quillapp`): every process of the run that it matches gets SIGKILL
// at once. The converter ends with the program, and the watcher, whose name is its own and which
// such a kill does not reach, ends what the converter started.
TEST_F(QuillappConverterRun, AKillByTheProgramsNameStillEndsWhatTheConverterStarted) {
    endlessConverter();
    const struct {
        const char *what, *file;
    } kills[] = {{"by name", "comm"}, {"by command line", "cmdline"}};
    for (const auto &kill : kills) {
        SCOPED_TRACE(kill.what);
        QProcess p;
        const QStringList ids = startConverting(p);
        ASSERT_EQ(ids.size(), 3) << "the converter never ran";
        const qint64 group = ids[1].toLongLong();
        ASSERT_GE(groupMembers(group).size(), 2) << "the converter and the process it started";
        // The run's processes: those descending from the shell that started it.
        QHash<qint64, qint64> parents;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            const QByteArray stat = read("/proc/" + pid + "/stat");
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1) parents.insert(pid.toLongLong(), fields[1].toLongLong());
        }
        const auto ofTheRun = [&](qint64 pid) {
            for (qint64 at = parents.value(pid); at > 1; at = parents.value(at))
                if (at == p.processId()) return true;
            return false;
        };
        QList<pid_t> matched;
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (ofTheRun(it.key()) && read(QStringLiteral("/proc/%1/%2").arg(it.key()).arg(kill.file)).contains("quillapp"))
                matched << pid_t(it.key());
        ASSERT_TRUE(matched.contains(pid_t(ids[0].toLongLong()))) << "the program itself";
        for (const pid_t pid : matched) ::kill(pid, SIGKILL);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_TRUE(p.readAllStandardOutput().contains("status 137"));
        EXPECT_TRUE(waitFor([&] { return groupMembers(group).isEmpty(); }, 10000))
            << "left running: " << groupMembers(group).join(' ').toStdString();
    }
}

// What nothing can clean up at once, a run killed outright, the next run does as soon as it holds
// the one-copy lock. A converter that ends well but leaves a process running in the background
// does not leave it behind.
TEST_F(QuillappConverterRun, TheNextRunClearsWhatAKilledRunLeftAndConvertersLeaveNothingRunning) {
    endlessConverter();
    QProcess p;
    const QStringList ids = startConverting(p);
    ASSERT_EQ(ids.size(), 3) << "the converter never ran";
    ASSERT_EQ(::kill(pid_t(ids[0].toLongLong()), SIGKILL), 0);
    EXPECT_TRUE(p.waitForFinished(30000));
    ::kill(-pid_t(ids[1].toLongLong()), SIGKILL);
    const QStringList left = workFiles();
    ASSERT_EQ(left.size(), 1) << "the killed run's download";
    EXPECT_TRUE(left[0].startsWith("VBN") && left[0].endsWith(".pdf")) << left[0].toStdString();

    // Each run of this converter notes the process it leaves in the background.
    const QString started = dir.filePath("started.pids");
    converter("sleep 300 &\necho \"$!\" >> " + QFile::encodeName(started) + "\necho 'Zanzibar quokka text'\n");
    ASSERT_EQ(run({"/O", config, "/S", output}), 0) << stderrText.toStdString();
    EXPECT_TRUE(read(output).contains("Zanzibar quokka")) << "the converter's text was indexed";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("qmz"))) << "left: " << workFiles().join(' ').toStdString();
    const QStringList background = QString::fromLatin1(read(started)).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(background.isEmpty()) << "the converter never ran";
    for (const QString &pid : background) {
        EXPECT_TRUE(waitFor([&] { return ended(pid.toLongLong()); }, 10000)) << pid.toStdString();
        ::kill(pid_t(pid.toLongLong()), SIGKILL);  // should a fault leave it
    }
}

// A document of a web crawl that cannot be saved to the work folder says why, naming the
// folder, instead of blaming the document: the work folder is no folder of the user's own (a
// file, a symbolic link), or writing to it fails, here at a file size limit as it would on a full
// disk, with the system's reason.
TEST_F(QuillappHttpRun, ADocumentThatCannotBeSavedInTheWorkFolderSaysWhy) {
    const QString work = dir.filePath("qmz"), elsewhere = dir.filePath("elsewhere");
    struct Case {
        const char *name;
        std::function<bool()> make;  // what is at "qmz"
        rlim_t sizeLimit;
        QString failure;
    };
    QList<Case> cases{
        {"a file", [&] { return QFile(work).open(QIODevice::WriteOnly); }, RLIM_INFINITY,
         "the work folder " + work + " cannot be used: it is not a folder"},
        {"a link", [&] { return QDir().mkpath(elsewhere) && QFile::link(elsewhere, work); }, RLIM_INFINITY,
         "the work folder " + work + " cannot be used: it is a symbolic link"},
        // The document has more bytes than the limit; the lock file has fewer.
        {"a full folder", [] { return true; }, 200, "the document cannot be saved in " + work + ": File too large"},
    };
    // Only the superuser can give a folder away.
    if (::geteuid() == 0)
        cases.append({"another user's folder",
                      [&] {
                          return QDir().mkdir(work) &&
                                 ::chown(QFile::encodeName(work).constData(), 65534, 65534) == 0;
                      },
                      RLIM_INFINITY, "the work folder " + work + " cannot be used: it belongs to another user"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(work);
        QDir().rmdir(work);
        ASSERT_TRUE(c.make());
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        const rlim_t limit = c.sizeLimit;
        p.setChildProcessModifier([limit] {
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails as on a full disk
        });
        p.start(QStringLiteral(QUILLAPP_PATH), {"/O", config, "/S", output});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains("Not indexed: " + server.url("/report.pdf?x=1") + " (Error Opening Page (" +
                                 c.failure + "))\n"))
            << err.toStdString();
    }
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), QStringList()) << "nothing written through the link";
}

TEST_F(QuillappHttpRun, ReportsEachPageNotIndexedAndASummaryUnlessQuiet) {
    ASSERT_EQ(run({"/O", config, "/S", output}), 0) << stderrText.toStdString();
    const QStringList lines = stderrText.split('\n');
    for (const QString &expected :
         {"Indexing " + server.url("/index.html") + " (every linked page on this domain)",
          "Not indexed: " + server.url("/status/404") + " (404 Not Found)",
          "Not indexed: " + server.url("/status/403") + " (403 Forbidden)",
          "Not indexed: " + server.url("/status/401") + " (Error Opening Page: 401 Unauthorized)",
          "Not indexed: " + server.url("/status/503") + " (Error Opening Page: 503 Service Unavailable)"})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << stderrText.toStdString();
    static const QRegularExpression summary(
        "^Done in \\d+\\.\\d s: (\\d+) pages indexed, (\\d+) not indexed, search page \\d+\\.\\d KB$");
    const QRegularExpressionMatch m = summary.match(lines.value(lines.size() - 2));
    ASSERT_TRUE(m.hasMatch()) << stderrText.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 10);
    EXPECT_EQ(m.captured(2).toInt(), stderrText.count("Not indexed: "));
    EXPECT_FALSE(stderrText.contains("Indexing: ")) << "no progress line before 100 pages off a terminal";

    // Quiet: nothing at all when it goes well.
    ASSERT_EQ(run({"/O", config, "/S", output, "-q"}), 0);
    EXPECT_EQ(stderrText, "");
    EXPECT_EQ(stdoutText, "");

    // A start address nobody answers: the reason comes with the failure, quiet or not.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QString("http://127.0.0.1:%1/index.html").arg(closed.serverPort());
    closed.close();
    QByteArray text = read(config);
    text.replace(server.url("/index.html").toUtf8(), refused.toUtf8());
    write(config, text);
    for (const QString quiet : {"", "/Q"}) {
        write(output, "old");
        EXPECT_EQ(run(QStringList{"/O", config, "/S", output} + (quiet.isEmpty() ? QStringList() : QStringList{quiet})),
                  ExitNothingBuilt);
        EXPECT_TRUE(stderrText.contains("No page was indexed: the start address " + refused +
                                        " could not be indexed (Error Opening Page: Connection refused)"))
            << stderrText.toStdString();
        EXPECT_EQ(stderrText.contains("Not indexed: "), quiet.isEmpty());
        EXPECT_EQ(read(output), "old");
    }
}

// A crawl whose list fills says so in its summary, with how many addresses were left
// waiting, and still writes the page of what it indexed.
TEST_F(QuillappHttpRun, AFullListIsNamedInTheSummary) {
    QByteArray text = read(config);
    text.replace(server.url("/index.html").toUtf8(), server.url("/calendar/0.html").toUtf8());
    write(config, text);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Quillmaze")));
    write(dir.filePath("config/Quillmaze/Quillmaze.ini"), "[Options]\nMaxPages=40\n");
    ASSERT_EQ(run({"/O", config, "/S", output}), 0) << stderrText.toStdString();
    const QStringList lines = stderrText.split('\n');
    static const QRegularExpression full("^Index full: 40 pages; (\\d+) addresses left waiting$");
    const QRegularExpressionMatch m = full.match(lines.value(lines.size() - 3));
    ASSERT_TRUE(m.hasMatch()) << stderrText.toStdString();
    EXPECT_GT(m.captured(1).toInt(), 0);
    EXPECT_TRUE(lines.value(lines.size() - 2).startsWith("Done in ")) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(": 40 pages indexed, ")) << stderrText.toStdString();
    EXPECT_EQ(stdoutText, output + "\n");

    // With room to spare nothing is said of it.
    write(dir.filePath("config/Quillmaze/Quillmaze.ini"), "[Options]\nMaxPages=32767\n");
    text.replace(server.url("/calendar/0.html").toUtf8(), server.url("/index.html").toUtf8());
    write(config, text);
    ASSERT_EQ(run({"/O", config, "/S", output}), 0) << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("Index full")) << stderrText.toStdString();
}

// The progress lines as a terminal and as a log file get them, on a made-up crawl and clock.
TEST(CommandLineProgress, OneUpdatingLineOnATerminalPlainLinesElsewhere) {
    CrawlQueue queue;
    QByteArray out;
    qint64 now = 0;
    auto progress = std::make_unique<RunProgress>(false, true, [&](const QByteArray &b) { out += b; },
                                                  [&] { return now; });
    auto rows = queue.onChanged.connect([&](int n) { progress->rowChanged(queue, n); });
    for (const char *address : {"http://s/a", "http://s/b", "http://u:pw@s/c"})
        queue.append({address, CrawlState::ToBeIndexed, false, "internet", {}});
    queue.setState(1, CrawlState::Retrieving);
    queue.setState(1, CrawlState::Indexing);
    queue.setState(1, CrawlState::Indexed);
    queue.setIconKey(1, "tick");
    EXPECT_EQ(out, "\rIndexing: 1 indexed, 0 not indexed, 2 waiting\x1b[K");
    out.clear();
    now = 500;
    queue.setState(2, CrawlState::Indexed);
    queue.setReason(3, "Connection refused");
    queue.setState(3, CrawlState::ErrorOpeningPage);
    queue.setIconKey(3, "cross");
    EXPECT_EQ(out, "\r\x1b[KNot indexed: http://s/c (Error Opening Page: Connection refused)\n")
        << "no password shown, and no progress within the second";
    out.clear();
    now = 1500;
    queue.append({"http://s/d", CrawlState::ToBeIndexed, false, "internet", {}});
    queue.setState(4, CrawlState::NotFound);
    EXPECT_EQ(out, "Not indexed: http://s/d (404 Not Found)\n\rIndexing: 2 indexed, 2 not indexed, 0 waiting\x1b[K");
    out.clear();
    progress->finish();
    EXPECT_EQ(out, "\r\x1b[K");
    EXPECT_EQ(progress->indexed(), 2);
    EXPECT_EQ(progress->failed(), 2);

    // Off a terminal: a plain line every 100 pages, whatever the clock says; quiet: nothing.
    for (const bool quiet : {false, true}) {
        out.clear();
        queue.clear();
        progress = std::make_unique<RunProgress>(quiet, false, [&](const QByteArray &b) { out += b; },
                                                 [&] { return now; });
        for (int n = 1; n <= 250; ++n) {
            queue.append({QString("/p%1").arg(n), CrawlState::ToBeIndexed, false, "", {}});
            now += 5000;
            queue.setState(n, n % 50 ? CrawlState::Indexed : CrawlState::SkippedNoindex);
        }
        EXPECT_EQ(out, quiet ? QByteArray()
                             : "Not indexed: /p50 (Skipped - noindex Tag)\n"
                               "Not indexed: /p100 (Skipped - noindex Tag)\n"
                               "Indexing: 98 indexed, 2 not indexed, 0 waiting\n"
                               "Not indexed: /p150 (Skipped - noindex Tag)\n"
                               "Not indexed: /p200 (Skipped - noindex Tag)\n"
                               "Indexing: 196 indexed, 4 not indexed, 0 waiting\n"
                               "Not indexed: /p250 (Skipped - noindex Tag)\n")
            << out.toStdString();
    }
    rows.disconnect();
}

TEST_F(QuillappRun, FailuresLeaveTheOldFileAndSayWhy) {
    write(dir.filePath("corrupt.qmc"), QByteArray("\x01\x02 not a configuration\r\n[Sit"));
    QByteArray emptySite = read(config);
    emptySite.replace(QUILL_SOURCE_DIR "/examples/site/index.html",
                      (dir.filePath("nowhere") + "/index.html").toUtf8());
    write(dir.filePath("empty.qmc"), emptySite);
    QByteArray ftpSite = read(config);
    ftpSite.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "ftp://127.0.0.1/site/index.html");
    write(dir.filePath("ftp.qmc"), ftpSite);
    write(dir.filePath("afile"), "a file, not a folder");
    // Output paths that are no regular file: replacing them would put a file where a pipe (or,
    // as /dev/null, a device) was.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("to-pipe.html")));
    QByteArray badNumber = read(config);
    badNumber.replace("[MaxQuotes]\r\n3\r\n", "[MaxQuotes]\r\n100\r\n");
    write(dir.filePath("bad number.qmc"), badNumber);

    struct Case {
        QStringList args;
        int exitCode;
        QString stderrHas;
    };
    const QList<Case> cases{
        {{"/S", output}, ExitBadArguments,
         "/O and a configuration file are required\nTry \"quillapp --help\" for the list of switches.\n"},
        {{"/O", config, "/S", output, "/X"}, ExitBadArguments, "Unknown argument: /X"},
        {{"/O", dir.filePath("missing.qmc"), "/S", output}, ExitConfigUnusable,
         "Could not open file " + dir.filePath("missing.qmc") + ": there is no such file"},
        {{"/O", dir.filePath("corrupt.qmc"), "/S", output}, ExitConfigUnusable, "[SiteToIndex] is missing"},
        {{"/O", dir.filePath("bad number.qmc"), "/S", output}, ExitConfigUnusable,
         "bad number.qmc: line 24: [MaxQuotes] has a value that cannot be used: 100; it must be a number from 1 to 99"},
        {{"/O", dir.filePath("empty.qmc"), "/S", output}, ExitNothingBuilt,
         "No page was indexed: the start address " + dir.filePath("nowhere") +
             "/index.html could not be indexed (Error Opening Page: No such file or directory)"},
        {{"/O", dir.filePath("ftp.qmc"), "/S", output}, ExitNothingBuilt,
         "No page was indexed: the start address ftp://127.0.0.1/site/index.html uses the scheme ftp://, "
         "which is not supported (http://, https:// or a file on disk)"},
        // A switch without its value, or with a value that cannot be used, writes nothing,
        // not even the default search.html or a file named after the next switch.
        {{"/O", config, "/S"}, ExitBadArguments, "/S needs a value"},
        {{"/O", config, "/S", "-q"}, ExitBadArguments, "/S needs a value before the next switch -q"},
        {{"/O", config, "/S", output, "/M2", "1.5"}, ExitBadArguments, "/M2 needs a whole number"},
        {{"/O", config, "/S", output, "/M2", "0"}, ExitBadArguments, "/M2 0 would keep no characters"},
        {{"/O", config, "/S", output, "/M3", "5"}, ExitBadArguments, "/M3 5 cannot be reached"},
        {{"/O", config, "/S", dir.filePath("afile/out.html")}, ExitWriteFailed, "Could not write"},
        {{"/O", config, "/S", fifo}, ExitWriteFailed, fifo + " is a pipe, not a regular file"},
        {{"/O", config, "/S", dir.filePath("to-pipe.html")}, ExitWriteFailed, "is a pipe, not a regular file"},
        {{"/O", config, "/S", dir.path()}, ExitWriteFailed, dir.path() + " is a folder"},
        // The kernel's files look regular; the temporary file beside one cannot be made, for a
        // reason that would not say why.
        {{"/O", config, "/S", "/proc/self/environ"}, ExitWriteFailed,
         "Could not write /proc/self/environ: /proc/self/environ is a file of the kernel's proc file system, "
         "not a file on a disk; nothing was written."},
        {{"/O", config, "/S", "/proc/self/search.html"}, ExitWriteFailed,
         "/proc/self/search.html would be a file of the kernel's proc file system"},
    };
    const QByteArray old = "<html>the page of last week</html>\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        write(output, old);
        EXPECT_EQ(run(c.args), c.exitCode) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(c.stderrHas)) << stderrText.toStdString();
        EXPECT_EQ(read(output), old);
    }
    EXPECT_EQ(read(dir.filePath("afile")), "a file, not a folder");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("search.html")));
    // An argument error names what is wrong and where the switches are listed, not the whole list.
    EXPECT_EQ(run({"/O", config, "/X"}), ExitBadArguments);
    EXPECT_EQ(stderrText, "Unknown argument: /X\nTry \"quillapp --help\" for the list of switches.\n"
                          "Quillmaze: Invalid command line arguments.\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("-q")));
    struct stat st {};
    EXPECT_TRUE(::stat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(dir.filePath("to-pipe.html")).isSymLink());

    // A second copy for the same user says so and leaves the file alone.
    InstanceLock other(dir.path());
    ASSERT_TRUE(other.tryLock());
    write(output, old);
    EXPECT_EQ(run({"/O", config, "/S", output}), ExitAlreadyRunning);
    EXPECT_TRUE(stderrText.contains("already running")) << stderrText.toStdString();
    EXPECT_EQ(read(output), old);
}

// The page is written under a temporary name beside the old one, which it replaces at the end.
// SIGTERM while it is written under that name: the old page stays as it was and nothing else is
// left beside it. SIGKILL leaves the temporary file (nothing runs to remove it), and the next run
// that writes the same page removes it. The site is large enough that writing its page takes a
// while; the signal goes as soon as the temporary file appears. Should it come too late all the
// same (the new page in place), the run is made again, a bounded number of times.
TEST_F(QuillappRun, ASignalWhileThePageIsWrittenLeavesTheOldPageAlone) {
    // 24 pages of 1 MB of distinct words, linked from the start page.
    const QString site = dir.filePath("big");
    ASSERT_TRUE(QDir().mkpath(site));
    QByteArray index = "<html><body>";
    quint32 seed = 12345;
    for (int page = 0; page < 24; ++page) {
        QByteArray text = "<html><head><title>Page " + QByteArray::number(page) + "</title></head><body><p>";
        while (text.size() < 1024 * 1024) {
            seed = seed * 1103515245u + 12345u;
            text += "w" + QByteArray::number(seed >> 8, 36) + ' ';
        }
        write(site + QString("/p%1.html").arg(page), text + "</p></body></html>");
        index += "<a href=\"p" + QByteArray::number(page) + ".html\">p</a> ";
    }
    write(site + "/index.html", index + "</body></html>");
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", (site + "/index.html").toUtf8());
    write(config, text);
    const QString folder = dir.filePath("out"), page = folder + "/search.html";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto entries = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); };

    const QByteArray old = "<html>the page of last week</html>\r\n";
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        bool caught = false;
        for (int attempt = 0; attempt < 4 && !caught; ++attempt) {
            SCOPED_TRACE(attempt);
            write(page, old);
            const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE), 0);
            QProcess p;
            QProcessEnvironment env = test::QuillappEnvironment(dir.path());
            env.insert("XDG_RUNTIME_DIR", dir.path());
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(dir.path());
            p.start(QStringLiteral(QUILLAPP_PATH), {"/O", config, "/S", page});
            ASSERT_TRUE(p.waitForStarted());
            // Waits for the temporary file, and sends the signal the moment it is there.
            bool signalled = false;
            QElapsedTimer clock;
            clock.start();
            while (!signalled && clock.elapsed() < 120000 && !p.waitForFinished(0)) {
                pollfd ready{watch, POLLIN, 0};
                if (::poll(&ready, 1, 50) <= 0) continue;
                alignas(inotify_event) char events[4096];
                const ssize_t n = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n && !signalled;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                    if (event->len > 0 && QByteArray(event->name).startsWith("search.html."))
                        signalled = ::kill(pid_t(p.processId()), signal) == 0;
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            ::close(watch);
            if (!p.waitForFinished(60000)) p.kill();
            // The old page, or the new one whole when the signal came after it was in place.
            const QByteArray now = read(page);
            EXPECT_TRUE(now == old || now.endsWith("</html>\r\n")) << now.right(40).toStdString();
            caught = signalled && p.exitStatus() == QProcess::CrashExit && now == old;
            if (signalled && p.exitStatus() == QProcess::CrashExit) {
                EXPECT_EQ(p.exitCode(), signal);
            }
            if (signal == SIGTERM || !caught) {
                EXPECT_EQ(entries().join(' '), "search.html");
                continue;
            }
            // Killed outright: its temporary file stays until the next run that writes the page.
            const QStringList left = entries();
            ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
            EXPECT_TRUE(QRegularExpression("^search\\.html\\.quillmaze-[A-Za-z0-9]{6}$").match(left[1]).hasMatch())
                << left[1].toStdString();
            ASSERT_EQ(run({"/O", config, "/S", page}), ExitOk) << stderrText.toStdString();
            EXPECT_EQ(entries().join(' '), "search.html");
            EXPECT_TRUE(read(page).endsWith("</html>\r\n"));
        }
        EXPECT_TRUE(caught) << "no signal came while the page was written under its temporary name";
    }
}

// A reader that has gone changes nothing of the run: with stdout or stderr on a pipe no one
// reads (`quillapp /O site.qmc | true`), the run still writes the page, removes its lock and ends
// with status 0, whether the first write to go nowhere is the path at the end or the start line.
TEST_F(QuillappRun, AClosedPipeOnStdoutOrStderrChangesNothing) {
    const QByteArray old = "<html>the page of last week</html>\r\n";
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(stream);
        write(output, old);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);  // no reader
        const int writer = ends[1];
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setChildProcessModifier([writer, stream] { ::dup2(writer, stream); });
        p.start(QStringLiteral(QUILLAPP_PATH), {"/O", config, "/S", output});
        ::close(writer);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by signal " << p.exitCode();
        EXPECT_EQ(p.exitCode(), ExitOk);
        EXPECT_TRUE(read(output).contains("caraway"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("quillmaze.lock")));
    }
}

// Once the new page is in place the run's work is done: Ctrl-C, SIGTERM or SIGHUP then ends it
// no more early, and it finishes as it would have: the path printed, the lock removed, status 0.
// strace holds back the removal of the lock, the run's last step, so that the signal comes
// after the page has been put in place.
TEST_F(QuillappRun, ASignalOnceThePageIsInPlaceChangesNothing) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh --tests installs it)";
    const QByteArray old = "<html>the page of last week</html>\r\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        write(output, old);
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink,unlinkat", "-e",
                         "inject=unlink,unlinkat:delay_enter=3000000", QUILLAPP_PATH, "/O", config, "/S", output});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (read(output) == old && clock.elapsed() < 120000 && p.state() == QProcess::Running) QThread::msleep(10);
        ASSERT_TRUE(read(output).contains("caraway")) << "the new page never came";
        // The program is the process strace started.
        qint64 program = 0;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            const QByteArray stat = read("/proc/" + pid + "/stat");
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == p.processId()) program = pid.toLongLong();
        }
        ASSERT_GT(program, 0);
        ASSERT_EQ(::kill(pid_t(program), signal), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by signal " << p.exitCode();
        EXPECT_EQ(p.exitCode(), ExitOk);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), output + "\n");
        EXPECT_TRUE(read(output).endsWith("</html>\r\n"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("quillmaze.lock")));
    }
}

TEST_F(QuillappRun, MissingKeysWithDefaultsAreNamedAndThePageIsBuilt) {
    // A hand-written file with the version, the index type and the site, nothing else.
    const QString minimal = dir.filePath("minimal.qmc");
    write(minimal, "[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n[IndexType]\r\nWholeSite\r\n"
                   "[SiteToIndex]\r\n" QUILL_SOURCE_DIR "/examples/site/index.html\r\n");
    ASSERT_EQ(run({"/O", minimal, "/S", output}), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(read(output).contains("caraway"));
    for (const char *key : {"[MaxQuotes]", "[Font Title Link]", "[Font Background]"})
        EXPECT_TRUE(stderrText.contains(minimal + ": " + key + " is missing; its default is used"))
            << key << "\n" << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("There were some errors")) << "each key is named instead";
}

// What is wrong with a configuration is said with the key and its line: a key before the one it
// must follow, a custom order of another length than four, a font value of none of the forms, a
// NUL in a value; a file in UTF-16 is named as such. A key written twice is a note, and the run
// goes on with the first.
TEST_F(QuillappRun, ConfigurationProblemsNameTheKeyAndTheLine) {
    const QByteArray base = read(config);
    using Edits = QList<std::pair<QByteArray, QByteArray>>;
    struct Case {
        const char *name;
        Edits edits;
        int exitCode;
        QStringList said;  // each after "<config>: "
    };
    const QByteArray fontUrl = "[Font URL]\r\nPreset\r\n", background = "[Font Background]\r\nPreset\r\n";
    const auto badFont = [&](const QByteArray &value, const QString &allowed) {
        return Case{"font", {{fontUrl, "[Font URL]\r\n" + value + "\r\n"}}, ExitConfigUnusable,
                    {"line 30: [Font URL] has a value that cannot be used: " + value + "; it must be " + allowed}};
    };
    const QString colour = "Color=#rrggbb, with six hexadecimal digits";
    const QString font = "Font=face,style,Size=n, the style Regular, Bold, Italic or Bold Italic and n from 1 to 7, "
                         "then optionally a blank and " + colour;
    const QString image = "Image=picture, then optionally ,Watermark and ," + colour;
    const QList<Case> cases{
        {"minor version first",
         {{"[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n", "[MinorVersion]\r\n2\r\n[MajorVersion]\r\n3\r\n"}},
         ExitConfigUnusable, {"line 1: [MinorVersion] comes before [MajorVersion] (line 3); it must come after it"}},
        {"index type first",
         {{"[IndexType]\r\nWholeSite\r\n", ""}, {"[MajorVersion]", "[IndexType]\r\nWholeSite\r\n[MajorVersion]"}},
         ExitConfigUnusable, {"line 1: [IndexType] comes before [MinorVersion] (line 5); it must come after it"}},
        {"frame name first",
         {{"[NewWindow]\r\n0\r\n", "[FrameName]\r\nresults\r\n[NewWindow]\r\n2\r\n"}},
         ExitConfigUnusable, {"line 15: [FrameName] comes before [NewWindow] 2 (line 17); it must come after it"}},
        {"clicked frame name first",
         {{"[ClickedLink]\r\n0\r\n", "[ClickedFrameName]\r\nw\r\n[ClickedLink]\r\n3\r\n"}},
         ExitConfigUnusable, {"line 17: [ClickedFrameName] comes before [ClickedLink] 3 (line 19); it must come after it"}},
        {"custom order of three",
         {{"[SortOrder]\r\n 0 \r\n", "[SortOrder]\r\n2\r\n[CustomSortOrder]\r\n3\r\n2\r\n1\r\n"}},
         ExitConfigUnusable,
         {"line 153: [CustomSortOrder] needs four lines, the ranks of title, description, URL and content; it has 3"}},
        {"custom order of five",
         {{"[SortOrder]\r\n 0 \r\n", "[SortOrder]\r\n2\r\n[CustomSortOrder]\r\n3\r\n2\r\n1\r\n0\r\n0\r\n"}},
         ExitConfigUnusable,
         {"line 153: [CustomSortOrder] needs four lines, the ranks of title, description, URL and content; it has 5"}},
        {"custom order of four", {{"[SortOrder]\r\n 0 \r\n", "[SortOrder]\r\n2\r\n[CustomSortOrder]\r\n3\r\n2\r\n1\r\n0\r\n"}},
         ExitOk, {}},
        badFont("Color=red", colour),
        badFont("Color=#12", colour),
        badFont("Color=#12345G", colour),
        badFont("Font=", font),
        badFont("Font=Arial,Bold,Size=abc", font),
        badFont("Font=Arial,Heavy,Size=2", font),
        badFont("Font=Arial,Bold,Size=2 Color=blue", colour),
        badFont("Style=", "Style=name, with a class name"),
        badFont("Image=back.gif", "Preset, None, Style=name, Font=face,style,Size=n or Color=#rrggbb"),
        {"empty picture", {{background, "[Font Background]\r\nImage=\r\n"}}, ExitConfigUnusable,
         {"line 42: [Font Background] has a value that cannot be used: Image=; it must be " + image}},
        {"picture and more", {{background, "[Font Background]\r\nImage=a.gif,Tiled\r\n"}}, ExitConfigUnusable,
         {"line 42: [Font Background] has a value that cannot be used: Image=a.gif,Tiled; it must be " + image}},
        {"picture and a colour name", {{background, "[Font Background]\r\nImage=a.gif,Color=red\r\n"}},
         ExitConfigUnusable, {"line 42: [Font Background] has a value that cannot be used: Image=a.gif,Color=red; "
                              "it must be " + colour}},
        // The forms the formatting dialogs write, older saves' empty boxes among them.
        {"the dialogs' forms",
         {{fontUrl, "[Font URL]\r\nfont=Times New Roman,bold italic,size=2 color=#00aa00\r\n"},
          {"[Font Quoted Text]\r\nPreset", "[Font Quoted Text]\r\nColor=#AA0000"},
          {"[Font Numbering]\r\nPreset", "[Font Numbering]\r\nFont=Verdana,Regular,Size=7"},
          {background, "[Font Background]\r\nImage=,Color=#FFFFEE\r\n"}},
         ExitOk, {}},
        {"picture with an empty colour", {{background, "[Font Background]\r\nimage=back.gif,watermark,color=\r\n"}},
         ExitOk, {}},
        {"NUL in a value", {{"[DefaultFile]\r\nindex.html", "[DefaultFile]\r\nindex" + QByteArray(1, '\0') + ".html"}},
         ExitConfigUnusable, {"line 12: [DefaultFile] has a NUL character in its value"}},
        {"a key twice", {{"[SearchMode]", "[MaxQuotes]\r\n100\r\n[SearchMode]"}}, ExitOk,
         {"line 153: [MaxQuotes] is written again and ignored here; the one on line 23 is used"}},
    };
    for (const Case &c : cases) {
        QByteArray text = base;
        for (const auto &[from, to] : c.edits) {
            ASSERT_TRUE(text.contains(from)) << c.name << ": " << from.toStdString();
            text.replace(from, to);
        }
        SCOPED_TRACE(c.name + (" " + text.mid(text.indexOf("[Font URL]"), 40).toStdString()));
        write(config, text);
        QFile::remove(output);
        EXPECT_EQ(run({"/O", config, "/S", output}), c.exitCode) << stderrText.toStdString();
        for (const QString &said : c.said)
            EXPECT_TRUE(stderrText.contains(config + ": " + said + "\n")) << stderrText.toStdString();
        // Each problem is named once, as itself.
        EXPECT_FALSE(stderrText.contains("is missing")) << stderrText.toStdString();
        EXPECT_EQ(stderrText.count(config + ": "), c.said.size()) << stderrText.toStdString();
        EXPECT_EQ(QFileInfo::exists(output), c.exitCode == ExitOk);
        if (QLatin1String(c.name) == QLatin1String("the dialogs' forms")) {
            const QByteArray page = read(output);
            for (const char *tag : {"face=\\\"Times New Roman\\\" size=\\\"2\\\" color=\\\"#00aa00\\\"><b><i>",
                                    "color=\\\"#AA0000\\\">", "bgcolor=\\\"#FFFFEE\\\""})
                EXPECT_TRUE(page.contains(tag)) << tag;
        }
    }

    // A file in UTF-16 is named as such, with the encodings that are read, and nothing else.
    QByteArray wide("\xFF\xFE");
    for (const char c : base) wide.append(c).append('\0');
    write(config, wide);
    EXPECT_EQ(run({"/O", config, "/S", output}), ExitConfigUnusable);
    EXPECT_TRUE(stderrText.contains("Could not open file " + config +
                                    ": it is encoded as UTF-16; a configuration is read as UTF-8 or Windows-1252 "
                                    "(save it as UTF-8)\n"))
        << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("is missing")) << stderrText.toStdString();
}

// The run inside one process, with a recording port: no box ever waits for an answer, and a
// configuration that cannot be opened is named with the reason, and nothing unrelated is said.
TEST(CommandLineRun, UnreadableConfigurationIsNamedWithItsReasonOnly) {
    resetGlobals();
    auto messages = std::make_shared<test::RecordingMessages>();
    g().ports.messages = messages;
    test::FakeEngine engine;
    WizardServices services = engine.services();
    services.loadConfig = [](const QString &path) { return config::LoadConfig(path); };
    MainController main(services);
    const CommandLineArgs args = ParseCommandLine({"/O", "/nowhere/site.qmc"});
    EXPECT_EQ(RunCommandLine(args, main), ExitConfigUnusable);
    ASSERT_EQ(messages->shown.size(), 1) << messages->texts().join('|').toStdString();
    EXPECT_EQ(messages->shown[0].text, "Could not open file /nowhere/site.qmc: there is no such file");
}

// The program hands the run a controller whose builds keep the page as a frame around the index;
// the wizard's builds make the whole page, and a fresh state holds no frame.
TEST(CommandLineRun, TheRunsBuildsKeepAFrameTheWizardsTheWholePage) {
    resetGlobals();
    g().flags.batchRun = true;
    g().index.append({"1", "http://example.org/a.html", "Alpha", "About alpha", "alpha text"});
    engineServices(PageForm::Framed).buildSearchPage();
    ASSERT_TRUE(g().engineFrame);
    EXPECT_TRUE(g().engineText.isEmpty());
    EXPECT_TRUE(g().engineFrame->head.contains(QStringLiteral("<html>")));
    EXPECT_TRUE(g().engineFrame->tail.endsWith(QStringLiteral("</html>")));
    engineServices().buildSearchPage();
    EXPECT_FALSE(g().engineFrame);
    EXPECT_TRUE(g().engineText.contains(QStringLiteral("alpha text")));
    engineServices(PageForm::Framed).buildSearchPage();
    resetGlobals();
    EXPECT_FALSE(g().engineFrame);
}

TEST(CommandLineRun, NoBoxNoPasswordAndEachReductionOnce) {
    resetGlobals();
    auto messages = std::make_shared<test::RecordingMessages>();
    g().ports.messages = messages;
    test::FakeEngine engine;
    engine.crawl.addresses = {"http://me:secret@example.org/index.html", "http://example.org/a.html"};
    engine.loadableConfigs << "/cfg/site.qmc";
    engine.onLoad = [] {
        g().wizard.setMethod(IndexMethod::WholeSite, g().flags);
        g().wizard.setStartAddress("www.example.org", g().flags);
        g().advanced[AdvancedSettings::AbsoluteLinks] = "Yes";
        g().wizard.scope = CrawlScope::AllPages;
    };
    MainController main(engine.services());
    QTemporaryDir dir;
    const QString out = dir.filePath("out.html");
    EXPECT_EQ(RunCommandLine(ParseCommandLine({"/O", "/cfg/site.qmc", "/S", out, "/M2", "9"}), main),
              ExitOk);
    EXPECT_TRUE(messages->shown.isEmpty()) << messages->texts().join('|').toStdString();
    EXPECT_EQ(engine.crawl.runs, 1);
    EXPECT_EQ(engine.builds, 2) << "the page, then the page of the reduced indexes";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray page = f.readAll();
    EXPECT_FALSE(page.contains("secret"));
    EXPECT_TRUE(page.contains("content o"));
    EXPECT_FALSE(page.contains("content of"));
    EXPECT_TRUE(page.endsWith("</html>\r\n"));
}

// The page never replaces a file the run reads: not the configuration, the start page, a page
// of the page list nor a template, whether /S names it by its own path, a relative one, a
// symbolic link or a hard link. Each is refused before anything is crawled, and stays as it was.
TEST_F(QuillappRun, TheOutputNeverReplacesAnInput) {
    for (const char *page : {"index.html", "about.html", "menu.html", "visit/hours.html"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(QString("site/") + page)).path()));
        write(dir.filePath(QString("site/") + page), read(QString(QUILL_SOURCE_DIR "/examples/site/") + page));
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath("tpl")));
    write(dir.filePath("tpl/search.html"), "<html><body><h1>Find</h1><!--QMZ--></body></html>\r\n");
    write(dir.filePath("tpl/results.html"), "<html><body><h1>Found</h1><!--QMZ--></body></html>\r\n");
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "site/index.html");
    text += "[SearchTemplate]\r\ntpl/search.html\r\n[ResultsTemplate]\r\n" + dir.filePath("tpl/results.html").toUtf8() +
            "\r\n";
    write(config, text);
    QByteArray list = text;
    list.replace("[IndexType]\r\nWholeSite\r\n", "[IndexType]\r\nPagesSpecified\r\n");
    list += "[PagesToIndex]\r\nsite/about.html\r\nfile://" + dir.filePath("site/menu.html").toUtf8() + "\r\n";
    const QString pages = dir.filePath("pages.qmc");
    write(pages, list);
    ASSERT_TRUE(QFile::link(config, dir.filePath("to-config.html")));
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("site/index.html")).constData(),
                     QFile::encodeName(dir.filePath("same-as-start.html")).constData()),
              0);

    const QStringList inputs{config, pages, dir.filePath("site/index.html"), dir.filePath("site/about.html"),
                             dir.filePath("site/menu.html"), dir.filePath("tpl/search.html"),
                             dir.filePath("tpl/results.html")};
    QList<QByteArray> before;
    for (const QString &f : inputs) before << read(f);
    struct Case {
        QString configuration, output, named;
    };
    const QList<Case> cases{
        {config, config, "the configuration " + config},
        {config, "site.qmc", "the configuration " + config},
        {config, dir.filePath("to-config.html"), "the configuration " + config},
        {config, dir.filePath("site/index.html"), "the start page " + dir.filePath("site/index.html")},
        {config, dir.filePath("same-as-start.html"), "the start page " + dir.filePath("site/index.html")},
        {config, dir.filePath("tpl/search.html"), "the search template " + dir.filePath("tpl/search.html")},
        {config, "tpl/results.html", "the results template " + dir.filePath("tpl/results.html")},
        {pages, pages, "the configuration " + pages},
        {pages, dir.filePath("site/about.html"), "a page of the page list " + dir.filePath("site/about.html")},
        {pages, dir.filePath("site/menu.html"), "a page of the page list " + dir.filePath("site/menu.html")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_EQ(run({"/O", c.configuration, "/S", c.output}), ExitBadArguments) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains("/S " + c.output + " is " + c.named +
                                        ": the search page would replace it; name another file."))
            << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Indexing ")) << "refused before the crawl";
        for (qsizetype i = 0; i < inputs.size(); ++i) EXPECT_EQ(read(inputs[i]), before[i]) << inputs[i].toStdString();
    }

    // Beside the start page, where it belongs, the page is written with both templates.
    ASSERT_EQ(run({"/O", config, "/S", dir.filePath("site/search.html")}), ExitOk) << stderrText.toStdString();
    const QByteArray page = read(dir.filePath("site/search.html"));
    EXPECT_TRUE(page.contains("<h1>Find</h1>") && page.contains("caraway"));
    ASSERT_EQ(run({"/O", pages, "/S", output}), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.startsWith("Indexing 2 chosen pages\n")) << stderrText.toStdString();
    list.replace("site/about.html\r\n", "");
    write(pages, list);
    ASSERT_EQ(run({"/O", pages, "/S", output}), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.startsWith("Indexing 1 chosen page\n")) << stderrText.toStdString();
}

// Nor does it replace a page the crawl read, which only the crawl finds: by its own path, another
// spelling, a symbolic link or a hard link, the run ends with status 5 naming the page, and every
// page stays as it was.
TEST_F(QuillappRun, TheOutputNeverReplacesAPageTheCrawlRead) {
    const QStringList pages{"index.html", "about.html", "menu.html", "visit/hours.html"};
    for (const QString &page : pages) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath("site/" + page)).path()));
        write(dir.filePath("site/" + page), read(QString(QUILL_SOURCE_DIR "/examples/site/") + page));
    }
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "site/index.html");
    write(config, text);
    ASSERT_TRUE(QFile::link(dir.filePath("site/menu.html"), dir.filePath("to-menu.html")));
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("site/visit/hours.html")).constData(),
                     QFile::encodeName(dir.filePath("same-as-hours.html")).constData()),
              0);
    QList<QByteArray> before;
    for (const QString &page : pages) before << read(dir.filePath("site/" + page));

    const struct {
        QString output, page;
    } cases[] = {
        {dir.filePath("site/about.html"), "site/about.html"},
        {"site/visit/../about.html", "site/about.html"},
        {dir.filePath("to-menu.html"), "site/menu.html"},
        {dir.filePath("same-as-hours.html"), "site/visit/hours.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_EQ(run({"/O", config, "/S", c.output}), ExitWriteFailed) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains("/S " + c.output + " is " + dir.filePath(c.page) +
                                        ", a page the crawl read: the search page would replace it; "
                                        "nothing was written."))
            << stderrText.toStdString();
        EXPECT_TRUE(stdoutText.isEmpty()) << stdoutText.toStdString();
        for (qsizetype i = 0; i < pages.size(); ++i) EXPECT_EQ(read(dir.filePath("site/" + pages[i])), before[i]) << i;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("to-menu.html")).isSymLink());
    // A file beside the pages that the crawl did not read is written.
    ASSERT_EQ(run({"/O", config, "/S", dir.filePath("site/search.html")}), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(read(dir.filePath("site/search.html")).contains("caraway"));
}

// Nor does it go where the run's own end would take it away: the one-copy lock file, which the
// run removes, or the work folder, which it empties, whatever spelling or link leads there. Each
// is refused before the crawl, with status 2; a name merely like theirs is written.
TEST_F(QuillappRun, TheOutputIsNeverWhatTheRunRemovesAtItsEnd) {
    // The runs below keep their lock and work folder in dir.
    const QString lock = dir.filePath("quillmaze.lock"), work = dir.filePath("qmz");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub")));
    ASSERT_TRUE(QFile::link(lock, dir.filePath("to-lock.html")));
    ASSERT_TRUE(QFile::link(work, dir.filePath("to-work")));  // the folder is made only when needed
    ASSERT_TRUE(QFile::link("../qmz/x", dir.filePath("sub/twisted")));
    const QString lockWhy = " is the lock file " + lock +
                            " that keeps a second copy from running: it is removed when the run ends; name another file.";
    const QString workWhy = " is in the program's work folder " + work +
                            ", which is emptied when the run ends; name another file.";
    const struct {
        QString output, why;
    } cases[] = {
        {lock, lockWhy},
        {"quillmaze.lock", lockWhy},
        {"sub/../quillmaze.lock", lockWhy},
        {dir.filePath("to-lock.html"), lockWhy},
        {dir.filePath("qmz/search.html"), workWhy},
        {"qmz/deeper/search.html", workWhy},
        {dir.filePath("to-work/search.html"), workWhy},
        {dir.filePath("sub/twisted/search.html"), workWhy},
    };
    // The work folder is made when the run first needs it and removed at its start when empty:
    // the links lead nowhere yet. Then again with a folder in it, which keeps it there.
    for (const bool made : {false, true}) {
        if (made) {
            ASSERT_TRUE(QDir().mkpath(work + "/keep"));
        }
        for (const auto &c : cases) {
            if (made && c.why == lockWhy) continue;
            SCOPED_TRACE(c.output.toStdString() + (made ? " (folder made)" : ""));
            EXPECT_EQ(run({"/O", config, "/S", c.output}), ExitBadArguments) << stderrText.toStdString();
            EXPECT_TRUE(stderrText.contains("/S " + c.output + c.why)) << stderrText.toStdString();
            EXPECT_FALSE(stderrText.contains("Indexing ")) << "refused before the crawl";
            EXPECT_TRUE(stdoutText.isEmpty()) << stdoutText.toStdString();
        }
    }
    ASSERT_EQ(run({"/O", config, "/S", dir.filePath("qmz.html")}), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(read(dir.filePath("qmz.html")).contains("caraway"));

    // A "qmz" that is a symbolic link is neither written into nor emptied: the folder it leads to
    // is no work folder, and a page written there, by either name, stays with what it held.
    ASSERT_TRUE(QDir(work).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("linked")));
    write(dir.filePath("linked/keep.txt"), "kept");
    ASSERT_TRUE(QFile::link(dir.filePath("linked"), work));
    for (const QString &page : {dir.filePath("linked/search.html"), work + "/search.html"}) {
        SCOPED_TRACE(page.toStdString());
        QFile::remove(dir.filePath("linked/search.html"));
        ASSERT_EQ(run({"/O", config, "/S", page}), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(read(dir.filePath("linked/search.html")).contains("caraway"));
        EXPECT_EQ(read(dir.filePath("linked/keep.txt")), "kept");
    }
}

// A runtime folder that is full or read-only cannot hold the one-copy lock: the run names the
// folder and the system's reason and ends with status 8, not as if another copy ran. Each case
// mounts a small file system of its own as the runtime folder, in a namespace of the run's own.
TEST_F(QuillappRun, ARuntimeFolderThatCannotHoldTheLockIsNamed) {
    const QString runtime = dir.filePath("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    const QByteArray old = "<html>the page of last week</html>\r\n";
    // A lock left by a copy that has ended: a process number that no longer runs.
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForStarted());
    const QString deadPid = QString::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished());
    const QString mount = "mount -t tmpfs -o size=16k,mode=0700 tmpfs \"$r\" || exit 99; ";
    const struct {
        QString setup, reason;
    } cases[] = {
        {mount + "cat /dev/zero > \"$r/fill\" 2>/dev/null; ", "No space left on device"},
        {"mount -t tmpfs -o ro,mode=0700 tmpfs \"$r\" || exit 99; ", "Read-only file system"},
        {mount + "printf '" + deadPid + "\\nquillapp\\n%s\\n' \"$(hostname)\" > \"$r/quillmaze.lock\"; " +
             "mount -o remount,ro \"$r\" || exit 99; ",
         "Read-only file system"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        write(output, old);
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", runtime);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("unshare", {"-rm", "sh", "-c", "r=$1; shift; " + c.setup + "exec \"$@\"", "sh", runtime,
                            QUILLAPP_PATH, "/O", config, "/S", output});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (NoMountNamespace(p, err)) GTEST_SKIP() << "no mount namespace of our own here: " << err.toStdString();
        EXPECT_EQ(p.exitCode(), ExitRuntimeFolderUnusable) << err.toStdString();
        EXPECT_TRUE(err.contains("Quillmaze cannot start: the runtime folder " + runtime +
                                 " cannot hold the lock file quillmaze.lock: " + c.reason + "."))
            << err.toStdString();
        EXPECT_FALSE(err.contains("already running")) << err.toStdString();
        EXPECT_EQ(read(output), old);
    }
}

// The runtime folder XDG_RUNTIME_DIR names holds the lock and the work folder only when it is an
// absolute path to a folder of this user's that others cannot use; anything else is named with
// status 8, and neither the lock nor the work folder goes anywhere else (Qt's own fall-back
// folder in the temporary folder, say).
TEST_F(QuillappRun, ARuntimeFolderThatIsNoPrivateFolderOfTheUserIsNamed) {
    const QString tmp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(tmp));
    write(dir.filePath("afile"), "a file, not a folder");
    struct Case {
        QString folder, reason;
        QFile::Permissions mode;
        bool otherOwner = false;
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                       QFile::ExeUser;
    QList<Case> cases{
        {dir.filePath("afile"), "it is not a folder", {}},
        {"rel", "it is not an absolute path", owner},
        {dir.filePath("missing"), "No such file or directory", {}},
        {dir.filePath("open"), "other users may use it (mode 0777)",
         owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
             QFile::ExeOther},
        {dir.filePath("readable"), "other users may use it (mode 0750)", owner | QFile::ReadGroup | QFile::ExeGroup},
    };
    // Only the superuser can give a folder to another user.
    if (::geteuid() == 0) cases.append({dir.filePath("theirs"), "it belongs to another user", owner, true});
    const QByteArray old = "<html>the page of last week</html>\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        if (c.mode) {
            const QString made = QDir(dir.path()).filePath(c.folder);
            ASSERT_TRUE(QDir().mkpath(made));
            ASSERT_TRUE(QFile::setPermissions(made, c.mode));
            if (c.otherOwner) {
                ASSERT_EQ(::chown(QFile::encodeName(made).constData(), 65534, 65534), 0);
            }
        }
        write(output, old);
        environment = {"XDG_RUNTIME_DIR=" + c.folder, "TMPDIR=" + tmp};
        EXPECT_EQ(run({"/O", config, "/S", output}), ExitRuntimeFolderUnusable) << stderrText.toStdString();
        EXPECT_EQ(stderrText.toStdString(), ("Quillmaze cannot start: the runtime folder " + c.folder +
                                             " cannot hold the lock file quillmaze.lock: " + c.reason +
                                             ". Set XDG_RUNTIME_DIR to the absolute path of a folder of your own "
                                             "that only you can use (mode 0700), or leave it unset.\n")
                                                .toStdString());
        EXPECT_EQ(read(output), old);
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
        if (c.mode) {
            EXPECT_EQ(QDir(QDir(dir.path()).filePath(c.folder))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                          .join(' ')
                          .toStdString(),
                      "");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("quillmaze.lock")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("qmz")));
    // The help needs no runtime folder.
    EXPECT_EQ(run({"--help"}), ExitOk);

    // Without XDG_RUNTIME_DIR, a "runtime-USER" of another user's in the temporary folder is
    // not used: the run makes a private folder of its own beside it.
    if (::geteuid() != 0) return;
    const QString theirs = tmp + "/runtime-root";
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    environment = {"TMPDIR=" + tmp};
    ASSERT_EQ(run({"/O", config, "/S", output}, false), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(read(output).contains("caraway"));
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
    const QStringList own = QDir(tmp).entryList({"quillmaze-runtime-*"}, QDir::Dirs);
    ASSERT_EQ(own.size(), 1) << QDir(tmp).entryList().join(' ').toStdString();
    EXPECT_EQ(QFileInfo(tmp + "/" + own[0]).permissions(), owner);
}

// A file or folder name is bytes, which need not be UTF-8. Given on the command line or in the
// environment, a name that is not is refused with status 2 (a file) or 8 (the runtime folder),
// naming it as printf writes it; it is never read as another name, with the bytes it cannot hold
// replaced, nor exchanged for another folder. The names are made by the shell, as a user types
// them.
TEST_F(QuillappRun, NamesThatAreNotUtf8AreRefusedNeverReadAsOthers) {
    const QByteArray old = "<html>the page of last week</html>\r\n";
    const QByteArray d = QFile::encodeName(dir.path());
    write(QFile::decodeName(d + "/conf\xc3\xa9.qmc"), read(config));  // a name in UTF-8, to be copied
    ASSERT_EQ(::rename((d + "/conf\xc3\xa9.qmc").constData(), (d + "/conf\xe9.qmc").constData()), 0);
    ASSERT_EQ(::mkdir((d + "/run\xe9").constData(), 0700), 0);
    ASSERT_EQ(::mkdir((d + "/tmp\xe9").constData(), 0700), 0);
    const struct {
        QString line;  // what the shell runs, "$Q" being quillapp
        int status;
        QString said;
    } cases[] = {
        {"\"$Q\" /O \"$C\" /S \"$(printf 'out\\351.html')\"", ExitBadArguments,
         "/S out\\xE9.html: the name is not UTF-8, which Quillmaze cannot use; rename the file or name another\n"},
        {"\"$Q\" /O \"$(printf 'conf\\351.qmc')\" /S \"$O\"", ExitBadArguments,
         "/O conf\\xE9.qmc: the name is not UTF-8, which Quillmaze cannot use; rename the file or name another\n"},
        {"\"$Q\" \"$(printf 'conf\\351.qmc')\"", ExitBadArguments,
         "The configuration conf\\xE9.qmc: the name is not UTF-8, which Quillmaze cannot use; rename the file or "
         "name another.\n"},
        {"XDG_RUNTIME_DIR=\"$(printf \"$PWD/run\\351\")\" \"$Q\" /O \"$C\" /S \"$O\"", ExitRuntimeFolderUnusable,
         "the runtime folder " + dir.path() + "/run\\xE9 cannot hold the lock file quillmaze.lock: its name is not "
         "UTF-8, which Quillmaze cannot use. Set XDG_RUNTIME_DIR"},
        {"unset XDG_RUNTIME_DIR; TMPDIR=\"$(printf \"$PWD/tmp\\351\")\" \"$Q\" /O \"$C\" /S \"$O\"",
         ExitRuntimeFolderUnusable,
         "the temporary folder TMPDIR names, " + dir.path() + "/tmp\\xE9, has a name that is not UTF-8, which "
         "Quillmaze cannot use (name one in UTF-8 in TMPDIR)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        write(output, old);
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("Q", QUILLAPP_PATH);
        env.insert("C", config);
        env.insert("O", output);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("sh", {"-c", c.line});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
        EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
        EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(read(output), old);
    }
    // Nothing was made under a name with the replacement character, nor in the folders named.
    QByteArrayList names;
    if (DIR *folder = ::opendir(d.constData())) {
        while (const dirent *entry = ::readdir(folder)) names << entry->d_name;
        ::closedir(folder);
    }
    for (const QByteArray &name : names) EXPECT_FALSE(name.contains("\xef\xbf\xbd")) << name.toStdString();
    for (const char *folder : {"/run\xe9", "/tmp\xe9"}) {
        EXPECT_EQ(::rmdir((d + folder).constData()), 0) << "not empty: " << folder;
    }
    ::unlink((d + "/conf\xe9.qmc").constData());  // a name Qt cannot remove
}

// Runs on the fixture site served with a pause before every answer, so that a run still crawls
// while the test acts on it. Its runtime folder is a folder of its own, "run"; `config` still
// names the site on disk, `slowConfig` the served one.
class QuillappSlowRun : public QuillappRun {
protected:
    void SetUp() override {
        QuillappRun::SetUp();
        ASSERT_TRUE(server.running());
        writeServedConfig(slowConfig, server);
        ASSERT_TRUE(QDir().mkdir(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        environment << "XDG_RUNTIME_DIR=" + runtime;
    }
    // Starts a run of the served site, and waits until it fetches (it holds the lock by then);
    // false when it never did.
    bool startCrawling(QProcess &p, const QStringList &more = {}) {
        const qsizetype before = server.requests().size();
        readyRun(p, more);
        p.start(QStringLiteral(QUILLAPP_PATH), {"/O", slowConfig, "/S", output});
        if (!p.waitForStarted()) return false;
        QElapsedTimer clock;
        clock.start();
        while (server.requests().size() == before && clock.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(20);
        return server.requests().size() > before && p.state() == QProcess::Running;
    }
    // Gives a run the test's environment, with `more` NAME=value settings, and its folder.
    void readyRun(QProcess &p, const QStringList &more = {}) {
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        for (const QString &setting : environment + more) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
    }
    QStringList runtimeEntries() const {
        return QDir(runtime).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    const QString runtime = dir.filePath("run"), slowConfig = dir.filePath("slow.qmc");
    const QString lockFile = runtime + "/quillmaze.lock";
    test::FixtureServer server{test::FixtureServer::Options{0, 0, false, 1.0}};
};

// Ctrl-C, SIGTERM or SIGHUP during a crawl: the run ends as the signal ends a program and leaves
// its runtime folder as it found it, without the lock file or the work folder.
TEST_F(QuillappSlowRun, ASignalDuringACrawlLeavesTheRuntimeFolderEmpty) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess p;
        ASSERT_TRUE(startCrawling(p)) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(lockFile));
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), signal);
        EXPECT_EQ(runtimeEntries().join(' ').toStdString(), "");
    }
}

// Started with its standard input, output and error closed, the run has each on /dev/null: its
// lock file and its connections take other numbers, and nothing it prints goes into them. It
// still writes the page and leaves its runtime folder empty.
TEST_F(QuillappSlowRun, ClosedStandardStreamsAreOpenedOnDevNull) {
    QProcess p;
    readyRun(p);
    const qsizetype before = server.requests().size();
    p.start("/bin/sh", {"-c", "exec \"$0\" \"$@\" <&- >&- 2>&-", QUILLAPP_PATH, "/O", slowConfig, "/S", output});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (server.requests().size() == before && clock.elapsed() < 60000 && p.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_GT(server.requests().size(), before) << "the run never fetched";
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    for (const int fd : {0, 1, 2}) {
        SCOPED_TRACE(fd);
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(p.processId()).arg(fd)).symLinkTarget().toStdString(),
                  "/dev/null");
    }
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), ExitOk);
    EXPECT_TRUE(read(output).endsWith("</html>\r\n"));
    EXPECT_EQ(runtimeEntries().join(' ').toStdString(), "");
}

// A lock file that no running copy holds is taken over, whatever it holds; one that a running
// copy holds is not, and the second run says so as it always did. One that names a live process
// of the program it names, without its lock held, might be such a copy: the message names the
// file to remove.
TEST_F(QuillappSlowRun, ALockLeftBehindIsTakenOverAndOneARunningCopyHoldsIsNot) {
    const QByteArray old = "<html>the page of last week</html>\r\n";
    {
        QProcess holder;
        ASSERT_TRUE(startCrawling(holder)) << holder.readAllStandardError().toStdString();
        const QByteArray held = read(lockFile);
        write(output, old);
        EXPECT_EQ(run({"/O", config, "/S", output}), ExitAlreadyRunning);
        EXPECT_EQ(stderrText.toStdString(), std::string(startup::AlreadyRunningMessage) + "\n");
        EXPECT_EQ(read(output), old);
        EXPECT_EQ(read(lockFile), held) << "the running copy's lock is left alone";
        holder.kill();
        holder.waitForFinished();
    }
    // What a copy killed outright left stays until the next run takes it over.
    ASSERT_TRUE(QFileInfo::exists(lockFile));

    QProcess sleeper;  // a live process, of a program other than quillapp
    sleeper.start("sleep", {"60"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const QByteArray live = QByteArray::number(sleeper.processId());
    const struct {
        const char *what;
        QByteArray text;
    } leftBehind[] = {
        {"empty", ""},
        {"no lock", "garbage\x01\xfe\n"},
        {"another machine", live + "\nquillapp\nelsewhere.example\n"},
        {"a number another program has now", live + "\nquillapp\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
    };
    for (const auto &c : leftBehind) {
        SCOPED_TRACE(c.what);
        write(lockFile, c.text);
        QFile::remove(output);
        EXPECT_EQ(run({"/O", config, "/S", output}), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(read(output).contains("caraway"));
        EXPECT_EQ(runtimeEntries().join(' ').toStdString(), "");
    }

    const QByteArray named = live + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    write(lockFile, named);
    write(output, old);
    EXPECT_EQ(run({"/O", config, "/S", output}), ExitAlreadyRunning);
    EXPECT_EQ(stderrText.toStdString(), startup::AlreadyRunningMessage +
                                            (" If no copy is running, remove its lock file " + lockFile + ".\n").toStdString());
    EXPECT_EQ(read(output), old);
    EXPECT_EQ(read(lockFile), named);
    ASSERT_TRUE(QFile::remove(lockFile));
    EXPECT_EQ(run({"/O", config, "/S", output}), ExitOk) << stderrText.toStdString();
    sleeper.kill();
    sleeper.waitForFinished();
}

// A run whose settings cannot be saved (here the start page's unknown extension is added to the
// stored HTML list) says so once on stderr, with the file and the reason, and writes the page all
// the same. Root writes whatever a folder's mode says: a settings folder under a file, or on a
// read-only mount in a mount namespace of the run's own, is closed to root as well.
TEST_F(QuillappRun, SettingsThatCannotBeSavedAreNamedOnStderr) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("site")));
    write(dir.filePath("site/start.page"), "<html><head><title>Start</title></head><body>Alpha "
                                           "<a href=\"next.html\">next</a></body></html>");
    write(dir.filePath("site/next.html"), "<html><head><title>Next</title></head><body>Beta</body></html>");
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", QFile::encodeName(dir.filePath("site/start.page")));
    write(config, text);
    write(dir.filePath("afile"), "a file, not a folder");
    const QString readOnly = dir.filePath("read-only"), closed = dir.filePath("closed");
    ASSERT_TRUE(QDir().mkpath(readOnly + "/Quillmaze"));
    ASSERT_TRUE(QDir().mkpath(closed + "/Quillmaze"));
    ASSERT_EQ(::chmod(QFile::encodeName(closed + "/Quillmaze").constData(), 0555), 0);
    struct Case {
        QString configHome, reason;
        QStringList wrapper;  // what the program is started under, if anything
    };
    QList<Case> cases{{dir.filePath("afile/config"), "Not a directory", {}}};
    if (::geteuid() != 0) cases.append({closed, "Permission denied", {}});
    cases.append({readOnly, "Read-only file system", ReadOnlyMountWrapper(readOnly)});
    QString skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configHome.toStdString());
        QFile::remove(output);
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("XDG_CONFIG_HOME", c.configHome);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        const QStringList args{QUILLAPP_PATH, "/O", config, "/S", output};
        StartUnder(p, c.wrapper, args);
        if (!p.waitForFinished(120000)) p.kill();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (!c.wrapper.isEmpty() && NoMountNamespace(p, err)) {
            skipped = "no mount namespace of our own here, so no read-only folder: " + err;
            continue;
        }
        EXPECT_EQ(p.exitCode(), ExitOk) << err.toStdString();
        const QString said = "Quillmaze: The settings could not be saved to " + c.configHome +
                             "/Quillmaze/Quillmaze.ini: " + c.reason;
        EXPECT_EQ(err.split('\n').count(said), 1) << err.toStdString();
        EXPECT_TRUE(read(output).contains("Beta")) << "the page was written";
    }
    if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

// An output whose folder is missing, is no folder or cannot be written is refused before the
// crawl, with the status and the reason the save would give after it: the slow site is never
// asked for a page, and nothing is written. Root writes whatever a folder's mode says; a folder
// on a read-only mount, in a mount namespace of the run's own, is closed to root as well.
TEST_F(QuillappSlowRun, AnOutputFolderThatCannotBeWrittenIsRefusedBeforeTheCrawl) {
    write(dir.filePath("afile"), "a file, not a folder");
    const QString closed = dir.filePath("closed"), readOnly = dir.filePath("read-only");
    ASSERT_TRUE(QDir().mkdir(closed));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
    struct Case {
        QString output, reason;
        QStringList wrapper;  // what the program is started under, if anything
    };
    QList<Case> cases{
        {dir.filePath("nodir/out.html"), "No such file or directory", {}},
        {dir.filePath("afile/out.html"), "Not a directory", {}},
    };
    if (::geteuid() != 0) cases.append({closed + "/out.html", "Permission denied", {}});
    cases.append({readOnly + "/out.html", "Read-only file system", ReadOnlyMountWrapper(readOnly)});
    QString skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        QProcess p;
        readyRun(p);
        const qsizetype before = server.requests().size();
        const QStringList args{QUILLAPP_PATH, "/O", slowConfig, "/S", c.output};
        StartUnder(p, c.wrapper, args);
        if (!p.waitForFinished(120000)) p.kill();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (!c.wrapper.isEmpty() && NoMountNamespace(p, err)) {
            skipped = "no mount namespace of our own here, so no read-only folder: " + err;
            continue;
        }
        EXPECT_EQ(p.exitCode(), ExitWriteFailed);
        EXPECT_EQ(err.toStdString(),
                  ("Error: Could not write " + c.output + ": " + c.reason + "; nothing was written.\n").toStdString());
        EXPECT_EQ(server.requests().size(), before) << "the site was crawled first";
        EXPECT_FALSE(QFileInfo::exists(c.output));
    }
    if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

// A copy of this user's program runs as this user: a lock file that names a live process of
// another user's names no copy, whatever program that process runs, and is taken over. As any
// user but root, one that names root's PID 1, whose program that user cannot see; as root, one
// that names a process of another user's running the program it names. A run as another user
// takes a folder of that user's in /tmp, with the program and the site copied into it.
TEST_F(QuillappRun, ALockNamingAnotherUsersProcessIsTakenOver) {
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    const bool root = ::geteuid() == 0;
    if (root && setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed: no run as another user";
    const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    QProcess sleeper;  // another user's process, of a program the lock then names
    if (root) {
        sleeper.start(setpriv, asNobody + QStringList{"sleep", "60"});
        ASSERT_TRUE(sleeper.waitForStarted());
        const QString name = QStringLiteral("/proc/%1/comm").arg(sleeper.processId());
        for (int i = 0; i < 500 && read(name) != "sleep\n"; ++i) QThread::msleep(10);  // setpriv becomes sleep
        ASSERT_EQ(read(name), "sleep\n");
    }
    struct Case {
        const char *what;
        QByteArray lock;
        bool asAnotherUser;  // only root runs as another user; everyone else is another user to root
    };
    QList<Case> cases{{"root's PID 1, as another user", "1\nquillapp\n" + host + "\n", root}};
    if (root)
        cases.append({"another user's process, as root",
                      QByteArray::number(sleeper.processId()) + "\nsleep\n" + host + "\n", false});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir theirs(QStringLiteral("/tmp/quillmaze-test-XXXXXX"));
        ASSERT_TRUE(theirs.isValid());
        const QString folder = c.asAnotherUser ? theirs.path() : dir.path();
        QString program = QStringLiteral(QUILLAPP_PATH), configuration = config;
        if (c.asAnotherUser) {
            program = folder + "/quillapp";
            ASSERT_TRUE(QFile::copy(QUILLAPP_PATH, program));
            for (const QString page : {"index.html", "about.html", "menu.html", "visit/hours.html"}) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + "/site/" + page).path()));
                write(folder + "/site/" + page, read(QString(QUILL_SOURCE_DIR "/examples/site/") + page));
            }
            configuration = folder + "/site.qmc";
            QByteArray text = read(config);
            text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "site/index.html");
            write(configuration, text);
        }
        const QString lock = folder + "/quillmaze.lock", page = folder + "/out.html";
        write(lock, c.lock);
        if (c.asAnotherUser) {
            for (const QString &mine : {folder, lock})
                ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), 65534, 65534), 0);
        }
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(folder);
        env.insert("XDG_RUNTIME_DIR", folder);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        const QStringList args{"/O", configuration, "/S", page};
        if (c.asAnotherUser) p.start(setpriv, asNobody + QStringList{program} + args);
        else p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), ExitOk) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(read(page).contains("caraway"));
        EXPECT_FALSE(QFileInfo::exists(lock));
    }
    sleeper.kill();
    sleeper.waitForFinished();
}

// Without XDG_RUNTIME_DIR the runtime folder lies in the temporary folder, the one TMPDIR names
// when that is the absolute path of a folder and /tmp otherwise (never the root of the file
// system): "runtime-USER" there, or "quillmaze-runtime-UID" beside it when "runtime-USER" is no
// folder of the user's. Either way every copy finds the same lock, and nothing piles up in the
// temporary folder. Each case runs in a mount namespace of its own, on a fresh /tmp; the test's
// folder, which may lie in the old one, is reached from the working folder, and so is the program,
// copied there. The checkout and the build tree may lie in the old /tmp as well, and the run
// names a page from disk by its absolute path: the site is served, slowly or at once.
TEST_F(QuillappSlowRun, WithoutXdgRuntimeDirEveryCopyFindsOneLockInTheTemporaryFolder) {
    ASSERT_TRUE(QFile::copy(QUILLAPP_PATH, dir.filePath("quillapp")));
    test::FixtureServer site{test::FixtureServer::Options{0, 0}};
    ASSERT_TRUE(site.running());
    writeServedConfig(config, site);
    QString out, err;
    const auto inFreshTmp = [&](const QString &tmpdir, const QString &script) {
        QProcess p;
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", tmpdir);
        env.insert("Q", "./quillapp");
        env.insert("CONFIG", QFileInfo(config).fileName());
        env.insert("SLOW", QFileInfo(slowConfig).fileName());
        env.insert("OUT", QFileInfo(output).fileName());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 99; " + script});
        if (!p.waitForFinished(180000)) p.kill();
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    if (const int status = inFreshTmp("/tmp", "true"); status != 0)
        GTEST_SKIP() << "no mount namespace of our own here: " << err.toStdString();
    ASSERT_EQ(inFreshTmp("/tmp", "test -x \"$Q\""), 0) << "the program cannot be reached on a fresh /tmp";
    // In the namespace the user is root, whatever it is outside.
    const QString ownFolder = "/tmp/quillmaze-runtime-0";

    // A TMPDIR that is missing, relative (even to a folder that exists) or no folder is not used.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("rel")));
    const QString listing = "ls -d /tmp/*runtime* /runtime-* 2>/dev/null; ls -A /tmp/*runtime*/ 2>/dev/null; true";
    for (const QString &tmpdir : {QString("/no/such/folder"), QString("rel"), QString("rel-missing"), QString("/dev/null")}) {
        SCOPED_TRACE(tmpdir.toStdString());
        ASSERT_EQ(inFreshTmp(tmpdir, "\"$Q\" /O \"$CONFIG\" /S \"$OUT\" >/dev/null; echo \"status $?\"; " + listing), 0)
            << err.toStdString();
        EXPECT_EQ(out.toStdString(), "status 0\n/tmp/runtime-root\n") << err.toStdString();
        EXPECT_EQ(QDir(dir.filePath("rel")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
    }

    // "runtime-root" is no folder of this user's: a copy that crawls holds the lock in the other
    // folder, and a copy started meanwhile finds it there.
    for (const QString &blocker : {QString(": > /tmp/runtime-root"), QString("ln -s /tmp/elsewhere /tmp/runtime-root")}) {
        SCOPED_TRACE(blocker.toStdString());
        ASSERT_EQ(inFreshTmp("/tmp", blocker + "; \"$Q\" /O \"$SLOW\" /S \"$OUT\" >/dev/null 2>&1 & first=$!; "
                                              "i=0; while [ ! -s " + ownFolder + "/quillmaze.lock ] && [ $i -lt 600 ]; "
                                              "do sleep 0.1; i=$((i+1)); done; "
                                              "\"$Q\" /O \"$CONFIG\" /S \"$OUT.2\" >/dev/null 2>&1; echo \"second $?\"; "
                                              "wait $first; echo \"first $?\"; "
                                              "\"$Q\" /O \"$CONFIG\" /S \"$OUT.3\" >/dev/null 2>&1; echo \"third $?\"; "
                                              + listing),
                  0)
            << err.toStdString();
        EXPECT_EQ(out.toStdString(), "second 6\nfirst 0\nthird 0\n" + ownFolder.toStdString() + "\n/tmp/runtime-root\n");
    }

    // Neither can be used: the run names both folders and why, with status 8, and advises no
    // unset XDG_RUNTIME_DIR, which is unset already.
    EXPECT_EQ(inFreshTmp("/tmp", ": > /tmp/runtime-root; : > " + ownFolder + "; \"$Q\" /O \"$CONFIG\" /S \"$OUT\""),
              ExitRuntimeFolderUnusable);
    EXPECT_EQ(err.toStdString(), ("Quillmaze cannot start: the runtime folder /tmp/runtime-root cannot hold the lock "
                                  "file quillmaze.lock: it is not a folder, nor can " + ownFolder +
                                  " in its place: it is not a folder. Set XDG_RUNTIME_DIR to the absolute path of a "
                                  "folder of your own that only you can use (mode 0700).\n")
                                     .toStdString());

    // Two first starts at once, neither finding "runtime-root" yet: each makes it, strace holding
    // back every mkdir for a second so that both look before either makes it. The one whose mkdir
    // comes second takes the folder the other made, as if it had been there, and either runs or
    // is the second copy.
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh --tests installs it): two first starts not run";
    ASSERT_EQ(inFreshTmp("/tmp", "for i in 1 2; do (ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null "
                                 "-e trace=mkdir,mkdirat -e inject=mkdir,mkdirat:delay_enter=1000000 "
                                 "\"$Q\" /O \"$CONFIG\" /S \"$OUT.$i\" >/dev/null; echo \"status $?\") & done; wait; " +
                                 listing),
              0)
        << err.toStdString();
    EXPECT_TRUE(out == "status 0\nstatus 0\n/tmp/runtime-root\n" || out == "status 0\nstatus 6\n/tmp/runtime-root\n" ||
                out == "status 6\nstatus 0\n/tmp/runtime-root\n")
        << out.toStdString() << err.toStdString();
}

// The window takes the same runtime folder and lock as the command-line run: an unfit folder is
// named with status 8, a running window keeps a run out, and SIGTERM to the window leaves the
// runtime folder empty.
TEST_F(QuillappSlowRun, TheWindowHoldsTheSameLockAndLeavesNothingOnASignal) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --tests installs it)";
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
    ASSERT_TRUE(number.trimmed().size() > 0) << server.readAllStandardError().toStdString();
    QProcessEnvironment env = test::QuillappEnvironment(dir.path());
    env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    QProcess window;
    window.setWorkingDirectory(dir.path());

    const QString open = dir.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::Permissions(0x7777)));
    env.insert("XDG_RUNTIME_DIR", open);
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(QUILLAPP_PATH), QStringList{});
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitCode(), int(ExitRuntimeFolderUnusable));
    EXPECT_TRUE(QString::fromUtf8(window.readAllStandardError())
                    .contains("Quillmaze cannot start: the runtime folder " + open +
                              " cannot hold the lock file quillmaze.lock: other users may use it (mode 0777)."));

    env.insert("XDG_RUNTIME_DIR", runtime);
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(QUILLAPP_PATH), QStringList{});
    ASSERT_TRUE(window.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(lockFile) && clock.elapsed() < 60000 && window.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(lockFile)) << window.readAllStandardError().toStdString();
    EXPECT_EQ(run({"/O", config, "/S", output}), ExitAlreadyRunning);
    EXPECT_EQ(stderrText.toStdString(), std::string(startup::AlreadyRunningMessage) + "\n");
    ASSERT_EQ(::kill(pid_t(window.processId()), SIGTERM), 0);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(window.exitCode(), SIGTERM);
    EXPECT_EQ(runtimeEntries().join(' ').toStdString(), "");
    server.kill();
    server.waitForFinished();
}

// A site on disk whose pages link its own search page (in its top folder, where the README puts
// it) is rebuilt run after run: the page written before is crawled but not indexed, says so, and
// is replaced by the same page again. Any other page the crawl read is still refused.
TEST_F(QuillappRun, ASiteThatLinksItsOwnSearchPageIsRebuilt) {
    for (const QString page : {"index.html", "about.html", "menu.html", "visit/hours.html"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath("site/" + page)).path()));
        write(dir.filePath("site/" + page), read(QString(QUILL_SOURCE_DIR "/examples/site/") + page));
    }
    QByteArray home = read(dir.filePath("site/index.html"));
    home.replace("</body>", "<a href=\"search.html\">Search this site</a></body>");
    write(dir.filePath("site/index.html"), home);
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "site/index.html");
    write(config, text);
    const QString searchPage = dir.filePath("site/search.html");

    ASSERT_EQ(run({"/O", config, "/S", searchPage}), ExitOk) << stderrText.toStdString();
    const QByteArray first = read(searchPage);
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(run({"/O", config, "/S", searchPage}), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains("Not indexed: " + searchPage +
                                        " (search page written by Quillmaze, not indexed)"))
            << stderrText.toStdString();
        EXPECT_EQ(read(searchPage), first) << "the old page's index became no page of the new one";
    }
    EXPECT_EQ(run({"/O", config, "/S", dir.filePath("site/about.html")}), ExitWriteFailed) << stderrText.toStdString();
}

// A page list that names the site's own search page, as Add Folder lists it on a second run, is
// rebuilt from the command line, with /S naming that page or without /S: the page is skipped with
// its row, as in a crawl of the site, and written over. A page of the user's in the list is still
// refused as the output before anything is read.
TEST_F(QuillappRun, APageListNamingItsOwnSearchPageIsRebuilt) {
    for (const QString page : {"index.html", "about.html"})
        write(dir.filePath(page), read(QString(QUILL_SOURCE_DIR "/examples/site/") + page));
    QByteArray text = read(config);
    text.replace("[IndexType]\r\nWholeSite\r\n", "[IndexType]\r\nPagesSpecified\r\n");
    text += "[PagesToIndex]\r\nindex.html\r\nabout.html\r\nsearch.html\r\n";
    const QString again = dir.filePath("again.qmc"), searchPage = dir.filePath("search.html");
    write(again, text);

    ASSERT_EQ(run({"/O", again, "/S", searchPage}), ExitOk) << stderrText.toStdString();  // not there yet
    const QByteArray first = read(searchPage);
    ASSERT_TRUE(first.contains("harbour"));
    for (const QStringList &args : {QStringList{"/O", again, "/S", "search.html"}, QStringList{"/O", "again.qmc"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        ASSERT_EQ(run(args), ExitOk) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains("Not indexed: file://" + searchPage +
                                        " (search page written by Quillmaze, not indexed)"))
            << stderrText.toStdString();
        EXPECT_EQ(read(searchPage), first) << "the old page's index became no page of the new one";
    }

    const QByteArray about = read(dir.filePath("about.html"));
    EXPECT_EQ(run({"/O", again, "/S", "about.html"}), ExitBadArguments) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains("/S about.html is a page of the page list " + dir.filePath("about.html") +
                                    ": the search page would replace it; name another file."))
        << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("Indexing ")) << "refused before the crawl";
    EXPECT_EQ(read(dir.filePath("about.html")), about);
}

// A folder's page from disk is linked by its default file, so the result opens the page over
// file:// as from a web server; without relative links every page gets its file URL, in the
// page written as in the window.
TEST_F(QuillappRun, PagesFromDiskAreLinkedByFileNameAndFileUrl) {
    for (const QString page : {"index.html", "about.html", "menu.html", "visit/hours.html"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath("site/" + page)).path()));
        write(dir.filePath("site/" + page), read(QString(QUILL_SOURCE_DIR "/examples/site/") + page));
    }
    write(dir.filePath("site/visit/index.html"), "<html><head><title>Visit us</title></head><body>Opening times "
                                                 "<a href=\"../about.html\">about</a></body></html>");
    QByteArray home = read(dir.filePath("site/index.html"));
    home.replace("</body>", "<a href=\"visit/\">Visit</a></body>");
    write(dir.filePath("site/index.html"), home);
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "site/index.html");
    const QByteArray site = "file://" + QFile::encodeName(dir.filePath("site")) + "/";
    const struct {
        QByteArray relative;
        QList<QByteArray> links;
    } cases[] = {
        {"true", {"index.html", "visit/index.html", "about.html"}},
        {"false", {site + "index.html", site + "visit/index.html", site + "about.html"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        QByteArray withSetting = text;
        withSetting.replace("[UseRelativeLinks]\r\ntrue", "[UseRelativeLinks]\r\n" + c.relative);
        write(config, withSetting);
        ASSERT_EQ(run({"/O", config, "/S", output}), ExitOk) << stderrText.toStdString();
        const QByteArray page = read(output);
        for (const QByteArray &link : c.links)
            EXPECT_TRUE(page.contains("new Array(\"" + link + "\"")) << link.toStdString();
        EXPECT_FALSE(page.contains("new Array(\"visit/\"") || page.contains("new Array(\"/")) << page.left(2000).toStdString();
    }
}

// The kernel's own files are never pages, however a site on disk reaches them: a file:// link, a
// symbolic link in the site, or a path through /proc/self/root. The run's environment (with its
// secrets) never lands in the page, in the default scope nor in every scope.
TEST_F(QuillappRun, KernelFilesAreNeverReadAsPages) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("site")));
    ASSERT_TRUE(QFile::link("/proc/self/environ", dir.filePath("site/env.html")));
    ASSERT_TRUE(QFile::link("/proc/self/cmdline", dir.filePath("site/cmdline.txt")));
    const QStringList links{"file:///proc/self/environ", "env.html", "cmdline.txt", "file:///proc/self/cmdline",
                            "file:///proc/self/root/proc/self/environ", "file:///proc/self/root/sys/kernel/notes",
                            "file:///sys/kernel/notes", "file:///proc/self/root/proc/version"};
    QByteArray index = "<html><head><title>Home</title></head><body>HOMEPAGE\n";
    for (const QString &link : links) index += "<a href=\"" + link.toUtf8() + "\">x</a>\n";
    write(dir.filePath("site/index.html"), index + "</body></html>\n");
    environment << "SECRET_TOKEN=hunter2";
    QByteArray text = read(config);
    text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", "site/index.html");
    for (const QByteArray scope : {"ThisDomain", "AllPages"}) {
        SCOPED_TRACE(scope.constData());
        QByteArray scoped = text;
        scoped.replace("[HowManyPages]\r\nThisDomain\r\n", "[HowManyPages]\r\n" + scope + "\r\n");
        write(config, scoped);
        QFile::remove(output);
        ASSERT_EQ(run({"/O", config, "/S", output}), ExitOk) << stderrText.toStdString();
        const QByteArray page = read(output);
        EXPECT_TRUE(page.contains("HOMEPAGE"));
        for (const char *secret : {"hunter2", "SECRET_TOKEN", "XDG_CONFIG_HOME", "Linux version", "site.qmc"})
            EXPECT_FALSE(page.contains(secret)) << secret;
        // Each is a row not indexed, with the reason.
        for (const char *reason : {"a file of the kernel's proc file system, not a page",
                                   "a file of the kernel's sysfs file system, not a page"})
            EXPECT_TRUE(stderrText.contains(reason)) << reason << "\n" << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(": 1 page indexed, ")) << stderrText.toStdString();
    }
}

// /M3 cuts every page's text to the most characters for which the page written fits the target.
// Pages of different lengths: a target the page meets uncut loses nothing; one that needs a cut
// gets the largest limit that fits (the page within the target, and one character more would not
// be), with shorter pages whole; one that even no page text meets is said with the true smallest
// size, and the page is written with its text as it was. And one page is "1 page".
TEST_F(QuillappRun, SizeTargetsCutToTheLargestLimitThatFits) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("many")));
    QString links;
    const int count = 8;
    for (int n = 1; n <= count; ++n) {
        links += QString("<a href=\"p%1.html\">page %1</a> ").arg(n);
        write(dir.filePath(QString("many/p%1.html").arg(n)),
              QString("<html><head><title>Page %1</title></head><body>Lavender start%1 %2 end%1</body></html>")
                  .arg(n)
                  .arg(QString("filler%1 ").arg(n).repeated(50 * n))
                  .toUtf8());
    }
    write(dir.filePath("many/index.html"), ("<html><body>Lavender fields " + links + "</body></html>").toUtf8());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("one")));
    write(dir.filePath("one/index.html"), "<html><head><title>Alone</title></head><body>Solitary</body></html>");
    const QByteArray text = read(config);
    for (const char *site : {"many", "one"}) {
        QByteArray t = text;
        t.replace(QUILL_SOURCE_DIR "/examples/site/index.html", dir.filePath(QString(site) + "/index.html").toUtf8());
        write(dir.filePath(QString(site) + ".qmc"), t);
    }
    const QString many = dir.filePath("many.qmc");
    const auto runMany = [&](const QStringList &extra) {
        EXPECT_EQ(run(QStringList{"/O", many, "/S", output} + extra), ExitOk) << stderrText.toStdString();
        return read(output);
    };
    const QByteArray plain = runMany({});
    const QByteArray noText = runMany({"/M1"});  // every page's text a single blank
    const qint64 pages = count + 1;
    ASSERT_GT(plain.size(), noText.size() + 4 * 1024);

    // Nothing reaches 12 KB: the warning names the page without any text, to the byte as written.
    const QByteArray unreached = runMany({"/M3", "12"});
    static const QRegularExpression warning(
        "Warning: /M3 12 cannot be reached: with 9 pages the search page takes (\\d+\\.\\d) KB even without any "
        "page text \\(/M3 (\\d+) is the smallest target it meets\\); its page text was not reduced to reach it.\n");
    const QRegularExpressionMatch m = warning.match(stderrText);
    ASSERT_TRUE(m.hasMatch()) << stderrText.toStdString();
    const qint64 smallest = noText.size() - pages;
    EXPECT_EQ(m.captured(1), QString::number(double(smallest) / 1024.0, 'f', 1));
    EXPECT_EQ(m.captured(2).toLongLong(), (smallest + 1023) / 1024);
    EXPECT_EQ(unreached, plain) << "the text as it was";

    // Targets the page meets uncut, at its own size and above, lose nothing.
    for (const qint64 kb : {(plain.size() + 1023) / 1024, qint64(9999999)}) {
        SCOPED_TRACE(kb);
        EXPECT_EQ(runMany({"/M3", QString::number(kb)}), plain);
        EXPECT_TRUE(stderrText.contains(QString("/M3 %1: the page fits %1 KB with all its text").arg(kb)))
            << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Warning")) << stderrText.toStdString();
    }

    // Targets that need a cut, from the smallest that leaves room for some text (a few hundred
    // bytes over the page without any) to one just under the page.
    static const QRegularExpression note("/M3 (\\d+): each page keeps at most (\\d+) characters of its text, the "
                                         "most for which the page fits \\1 KB\n");
    for (const qint64 kb : {(smallest + 256 + 1023) / 1024, (smallest + plain.size()) / 2048, plain.size() / 1024}) {
        SCOPED_TRACE(kb);
        const QByteArray page = runMany({"/M3", QString::number(kb)});
        const QRegularExpressionMatch cut = note.match(stderrText);
        ASSERT_TRUE(cut.hasMatch()) << stderrText.toStdString();
        EXPECT_EQ(cut.captured(1).toLongLong(), kb);
        const int limit = cut.captured(2).toInt();
        EXPECT_LE(page.size(), kb * 1024);
        EXPECT_LT(page.size(), plain.size());
        // The same cut as that many characters per page, and one more would not fit.
        ASSERT_GT(limit, 0) << "the site leaves room for some text at each target";
        EXPECT_EQ(runMany({"/M2", QString::number(limit)}), page);
        EXPECT_GT(runMany({"/M2", QString::number(limit + 1)}).size(), kb * 1024);
        // A page no longer than the limit keeps all its text, a longer one is cut.
        for (int n = 1; n <= count; ++n) {
            const bool whole = QString("filler%1 ").arg(n).size() * 50 * n + 20 < limit;
            if (whole) {
                EXPECT_TRUE(page.contains(QString("end%1").arg(n).toUtf8())) << n;
            }
            const bool cut = QString("filler%1 ").arg(n).size() * 50 * n > limit;
            if (cut) {
                EXPECT_FALSE(page.contains(QString("end%1").arg(n).toUtf8())) << n;
            }
        }
    }

    ASSERT_EQ(run({"/O", dir.filePath("one.qmc"), "/S", output}), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QRegularExpression("Done in \\d+\\.\\d s: 1 page indexed, 0 not indexed")))
        << stderrText.toStdString();
    EXPECT_EQ(stdoutText, output + "\n");
}

// The wizard opens only on a display that answers. Without one, with one that cannot be
// reached, or on a platform that shows no window, the run says why, names the run without the
// window and ends at once with the usage; on a display the window's module opens the window,
// and without the module the program says what is missing.
TEST_F(QuillappRun, TheWizardOpensOnlyOnADisplayThatAnswers) {
    struct Case {
        QStringList environment, args;
        QString says;
    };
    const QString none = "No display is set (neither DISPLAY nor WAYLAND_DISPLAY), so the wizard cannot be shown.\n";
    const QString unreachable = "The display :97531 cannot be opened, so the wizard cannot be shown.\n";
    const QString spaced = dir.filePath("my site.qmc");
    const QList<Case> cases{
        {{}, {}, none},
        {{}, {config}, none},
        {{}, {spaced}, none},
        {{"DISPLAY=:97531"}, {}, unreachable},
        {{"DISPLAY=:97531"}, {config}, unreachable},
        {{"WAYLAND_DISPLAY=nowhere"}, {}, "The display nowhere cannot be opened, so the wizard cannot be shown.\n"},
        {{"QT_QPA_PLATFORM=xcb", "DISPLAY=:97531"}, {}, unreachable},
        {{"QT_QPA_PLATFORM=offscreen"}, {}, "The platform offscreen shows no window, so the wizard is not opened.\n"},
        {{"QT_QPA_PLATFORM=minimal"}, {config}, "The platform minimal shows no window, so the wizard is not opened.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.environment + c.args).join(' ').toStdString());
        environment = c.environment;
        EXPECT_EQ(run(c.args), ExitBadArguments) << stderrText.toStdString();
        const QString named = c.args.isEmpty() ? "configuration.qmc"
                              : c.args[0] == spaced ? '"' + spaced + '"' : c.args[0];
        EXPECT_TRUE(stderrText.startsWith(c.says + "To build the search page without the window: quillapp /O " +
                                          named + "\nUsage: quillapp /O"))
            << stderrText.toStdString();
        EXPECT_EQ(stdoutText, "");
    }

    // A copy of the program alone, without the window's module beside it, still runs a
    // configuration.
    const QString alone = dir.filePath("alone/quillapp");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("alone")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLAPP_PATH), alone));
    QProcess p;
    QProcessEnvironment env = test::QuillappEnvironment(dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(alone, {"/O", config, "/S", output, "/Q"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(read(output).contains("caraway"));

    // A real X server for the window.
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --tests installs it)";
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
    ASSERT_TRUE(number.trimmed().size() > 0) << server.readAllStandardError().toStdString();
    env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    p.setProcessEnvironment(env);

    p.start(alone, QStringList{});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), int(ExitWindowUnavailable));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("The window cannot be opened: "));

    // Beside the program the module opens the window, which stays until it is closed; so it
    // does for a configuration after the program's name repeated.
    for (const QStringList &args : QList<QStringList>{{}, {"quillapp", config}}) {
        p.start(QStringLiteral(QUILLAPP_PATH), args);
        ASSERT_TRUE(p.waitForStarted());
        EXPECT_FALSE(p.waitForFinished(3000)) << args.join(' ').toStdString() << p.readAllStandardError().toStdString();
        p.kill();
        p.waitForFinished();
    }
    server.kill();
    server.waitForFinished();
}

}  // namespace
}  // namespace quill
