// The command-line run: argument parsing, and quillapp itself run with no display on the example
// site and on the fixture site served over HTTP, checking the page it writes and the file it
// must leave alone.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "indexer/CrawlQueue.h"
#include "WizardFakes.h"
#include "generator/SearchScript.h"
#include "settings/Config.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace quill {
namespace {

TEST(CommandLineParse, SwitchesInAnyCaseAndFormTakeTheNextArgument) {
    CommandLineArgs a = ParseCommandLine(
        {"/m3", "500", "-M1", "/o", "/my sites/a b.qmc", "-S", "/out dir/x.htm", "/M2", "1a2"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.configPath, "/my sites/a b.qmc");
    EXPECT_EQ(a.outputPath, "/out dir/x.htm");
    EXPECT_TRUE(a.removeAllText);
    EXPECT_EQ(a.charsPerPage.value_or(""), "1a2");
    EXPECT_EQ(a.maximumSizeKB.value_or(""), "500");

    // A value may itself begin with "/": it is a path on this system.
    a = ParseCommandLine({"/O", "/srv/site.qmc", "/S"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.configPath, "/srv/site.qmc");
    EXPECT_EQ(a.outputPath, "search.html") << "/S with nothing after it keeps the default";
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

    for (const QStringList &bad : {QStringList{"/S", "out.html"}, QStringList{"/O"},
                                   QStringList{"/O", "a.qmc", "/X"}, QStringList{"/O", "a.qmc", "/M2", "many"},
                                   QStringList{"site.qmc", "extra"}})
        EXPECT_FALSE(ParseCommandLine(bad).error.isEmpty()) << bad.join(' ').toStdString();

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
    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int run(const QStringList &args, bool withRuntimeFolder = true) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        if (withRuntimeFolder) {
            env.insert("XDG_RUNTIME_DIR", dir.path());
        } else {
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", dir.path());
        }
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(QUILLAPP_PATH), args);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            return -1;
        }
        stdoutText = QString::fromUtf8(p.readAllStandardOutput());
        stderrText = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir dir;
    QString config, output, stdoutText, stderrText;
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
        {{"-m3", "12"}, {"cinnamon"}, {"orange juice"}},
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
        EXPECT_TRUE(stdoutText.contains(output)) << "says where the page went";
        if (c.extra.isEmpty()) fullSize = page.size();
        else EXPECT_LT(page.size(), fullSize);
    }
    // Without /S the page goes to search.html in the current folder.
    ASSERT_EQ(run({"-o", config}), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("search.html")));
    // A command-line run registers no file type on the desktop.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/applications")));
}

TEST_F(QuillappRun, HelpAndVersionOnStdoutAndNoRuntimeFolderWarning) {
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"/O", config, "/?"}}) {
        ASSERT_EQ(run(args), 0) << args.join(' ').toStdString();
        EXPECT_TRUE(stdoutText.startsWith("Usage: quillapp /O")) << stdoutText.toStdString();
        for (const char *item : {"/S", "/M1", "/M2", "/M3", "/Q", "--version", "Exit status"})
            EXPECT_TRUE(stdoutText.contains(item)) << item;
        EXPECT_EQ(stderrText, "");
        EXPECT_FALSE(QFile::exists(dir.filePath("search.html"))) << "help runs nothing";
    }
    ASSERT_EQ(run({"--version"}), 0);
    EXPECT_EQ(stdoutText, "Quillmaze " QUILL_VERSION "\n");
    EXPECT_EQ(stderrText, "");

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
    EXPECT_FALSE(stderrText.contains("Auto Minimize Size")) << stderrText.toStdString();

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
    for (const char *name : {"/M2", "/M3", "Auto Minimize Size"}) EXPECT_TRUE(notice.contains(name)) << name;
    EXPECT_EQ(stderrText.count(notice), 1) << stderrText.toStdString();
    EXPECT_EQ(stderrText.count("Auto Minimize Size"), 1);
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
    // Addresses that are not relative paths are crawled as written; a new project takes a
    // relative path from the current folder.
    for (const QString kept : {"http://example.org/a b.html", "file:///srv/site/", "/srv/site/", "www.example.org"}) {
        g().wizard.setStartAddress(kept, g().flags);
        EXPECT_EQ(config::StartAddressToCrawl(), kept);
    }
    config::ResetConfig();
    g().wizard.setStartAddress("site/", g().flags);
    EXPECT_EQ(config::StartAddressToCrawl(), QDir::currentPath() + "/site/");
}

// The same run with a start address on the loopback fixture server: the pages come over HTTP.
class QuillappHttpRun : public QuillappRun {
protected:
    void SetUp() override {
        QuillappRun::SetUp();
        ASSERT_TRUE(server.running());
        QByteArray text = read(config);
        text.replace(QUILL_SOURCE_DIR "/examples/site/index.html", server.url("/index.html").toUtf8());
        write(config, text);
    }
    // The slow page answers at once: this run is about the command line, not about timeouts.
    test::FixtureServer server{test::FixtureServer::Options{0, 0}};
};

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
        {{"/M3", "13"}, {"Welcome to the fixture"}, {"Japanese Unicode Western"}},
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
        EXPECT_TRUE(stderrText.contains("No page was indexed: the start address " + refused.chopped(10) +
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
    EXPECT_TRUE(stdoutText.contains("(40 pages indexed)")) << stdoutText.toStdString();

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
    queue.onChanged = [&](int n) { progress->rowChanged(queue, n); };
    for (const char *address : {"http://s/a", "http://s/b", "http://u:pw@s/c"})
        queue.append({address, "To Be Indexed", "", "internet"});
    queue.setStatus(1, "Retrieving ...");
    queue.setStatus(1, "Indexing ...");
    queue.setStatus(1, "Indexed");
    queue.setIconKey(1, "tick");
    EXPECT_EQ(out, "\rIndexing: 1 indexed, 0 not indexed, 2 waiting\x1b[K");
    out.clear();
    now = 500;
    queue.setStatus(2, "Indexed");
    queue.setReason(3, "Connection refused");
    queue.setStatus(3, "Error Opening Page");
    queue.setIconKey(3, "cross");
    EXPECT_EQ(out, "\r\x1b[KNot indexed: http://s/c (Error Opening Page: Connection refused)\n")
        << "no password shown, and no progress within the second";
    out.clear();
    now = 1500;
    queue.append({"http://s/d", "To Be Indexed", "", "internet"});
    queue.setStatus(4, "404 Not Found");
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
            queue.append({QString("/p%1").arg(n), "To Be Indexed", "", ""});
            now += 5000;
            queue.setStatus(n, n % 50 ? "Indexed" : "Skipped - noindex Tag");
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
    queue.onChanged = nullptr;
}

TEST_F(QuillappRun, FailuresLeaveTheOldFileAndSayWhy) {
    write(dir.filePath("corrupt.qmc"), QByteArray("\x01\x02 not a configuration\r\n[Sit"));
    QByteArray emptySite = read(config);
    emptySite.replace(QUILL_SOURCE_DIR "/examples/site/index.html",
                      (dir.filePath("nowhere") + "/index.html").toUtf8());
    write(dir.filePath("empty.qmc"), emptySite);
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
        {{"/S", output}, ExitBadArguments, "Usage"},
        {{"/O", config, "/S", output, "/X"}, ExitBadArguments, "Unknown argument: /X"},
        {{"/O", dir.filePath("missing.qmc"), "/S", output}, ExitConfigUnusable,
         "Invalid command line arguments."},
        {{"/O", dir.filePath("corrupt.qmc"), "/S", output}, ExitConfigUnusable, "[SiteToIndex] is missing"},
        {{"/O", dir.filePath("bad number.qmc"), "/S", output}, ExitConfigUnusable,
         "bad number.qmc: line 24: [MaxQuotes] has a value that cannot be used: 100"},
        {{"/O", dir.filePath("empty.qmc"), "/S", output}, ExitNothingBuilt,
         "No page was indexed: the start address " + dir.filePath("nowhere") +
             "/ could not be indexed (Error Opening Page: No such file or directory)"},
        {{"/O", config, "/S", dir.filePath("afile/out.html")}, ExitWriteFailed, "Could not write"},
        {{"/O", config, "/S", fifo}, ExitWriteFailed, fifo + " is a pipe, not a regular file"},
        {{"/O", config, "/S", dir.filePath("to-pipe.html")}, ExitWriteFailed, "is a pipe, not a regular file"},
        {{"/O", config, "/S", dir.path()}, ExitWriteFailed, dir.path() + " is a folder"},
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

// The run inside one process, with a recording port: no box ever waits for an answer, and the
// configuration reader's own message comes before the run's.
TEST(CommandLineRun, UnreadableConfigurationReportsBothMessages) {
    resetGlobals();
    auto messages = std::make_shared<test::RecordingMessages>();
    g().ports.messages = messages;
    test::FakeEngine engine;
    MainController main(engine.services());
    const CommandLineArgs args = ParseCommandLine({"/O", "/nowhere/site.qmc"});
    EXPECT_EQ(RunCommandLine(args, main), ExitConfigUnusable);
    ASSERT_EQ(messages->shown.size(), 2);
    EXPECT_EQ(messages->shown[0].text, "Could not open file /nowhere/site.qmc");
    EXPECT_EQ(messages->shown[1].text, "Invalid command line arguments.");
    EXPECT_EQ(messages->shown[1].title, "Error");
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
        g().advanced[43] = "Yes";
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

TEST_F(QuillappRun, TheWindowIsAModuleLoadedOnlyForTheWizard) {
    // A copy of the program alone, without the window's module beside it, still runs a
    // configuration; asked for the wizard it says what is missing and ends with status 7.
    const QString alone = dir.filePath("alone/quillapp");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("alone")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLAPP_PATH), alone));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(alone, {"/O", config, "/S", output, "/Q"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(read(output).contains("caraway"));
    p.start(alone, QStringList{});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), int(ExitWindowUnavailable));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("The window cannot be opened: "));

    // Beside the program the module opens the window, which stays until it is closed.
    p.start(QStringLiteral(QUILLAPP_PATH), QStringList{});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    p.kill();
    p.waitForFinished();
}

}  // namespace
}  // namespace quill
