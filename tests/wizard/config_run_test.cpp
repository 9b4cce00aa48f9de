// Configuration files as the command-line run reads them: the files docs/configuration.md
// describes, written out and run through quillapp itself, with the page it writes (or does not).
#include <gtest/gtest.h>

#include "QuillappProcess.h"
#include "TestFiles.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "wizard/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quill {
namespace {

// A folder holding "docs/" beside a link to the example site, as the docs' examples expect
// (`site/index.html` next to the configuration); quillapp is run from the folder above it, so a
// path taken from the current folder would miss.
class ConfigRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("docs"));
        ASSERT_TRUE(QFile::link(QStringLiteral(QUILL_SOURCE_DIR "/examples/site"), dir.filePath("docs/site")));
        output = dir.filePath("out.html");
    }
    static void write(const QString &path, const QByteArray &bytes) { test::writeFile(path, bytes); }
    static QByteArray read(const QString &path) { return test::readFile(path); }
    // The example between "<!-- name -->" and "<!-- end of name -->" in docs/configuration.md.
    static QByteArray docExample(const char *name) {
        const QByteArray doc = read(QStringLiteral(QUILL_SOURCE_DIR "/docs/configuration.md"));
        const QByteArray start = "<!-- " + QByteArray(name) + " -->\n```\n";
        const qsizetype from = doc.indexOf(start);
        const qsizetype to = doc.indexOf("```\n<!-- end of " + QByteArray(name) + " -->");
        EXPECT_TRUE(from >= 0 && to > from) << name;
        return from < 0 || to < from ? QByteArray() : doc.mid(from + start.size(), to - from - start.size());
    }
    int run(const QStringList &args) {
        QProcessEnvironment env = test::QuillappEnvironment(dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        return test::RunQuillapp(env, dir.path(), args, &stdoutText, &stderrText);
    }
    // Runs `text` as docs/<name>; the exit status.
    int runConfig(const QByteArray &text, const QString &name = QStringLiteral("docs/site.qmc")) {
        write(dir.filePath(name), text);
        return run({"/O", dir.filePath(name), "/S", output});
    }

    QTemporaryDir dir;
    QString output, stdoutText, stderrText;
};

// The minimal example names the required keys and the default file as the wizard writes it; the
// example that writes out other keys with their documented defaults builds the very same page.
// So every left-out key takes the default the docs give it (three quotes per page among them).
TEST_F(ConfigRun, TheDocumentedExamplesBuildTheSamePage) {
    const QByteArray minimal = docExample("minimal example"), defaults = docExample("defaults example");
    ASSERT_TRUE(minimal.startsWith("[MajorVersion]") && defaults.size() > minimal.size());
    ASSERT_EQ(runConfig(minimal), ExitOk) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(": 4 pages indexed, 0 not indexed")) << stderrText.toStdString();
    const QByteArray fromMinimal = read(output);
    QFile::remove(output);
    ASSERT_EQ(runConfig(defaults), ExitOk) << stderrText.toStdString();
    const QByteArray fromDefaults = read(output);
    EXPECT_TRUE(fromMinimal.contains("caraway"));
    EXPECT_TRUE(fromMinimal == fromDefaults) << "a left-out key takes another value than its documented default";
    // The notes of keys left out for their defaults are not errors: a quiet run prints none.
    ASSERT_EQ(run({"/O", dir.filePath("docs/site.qmc"), "/S", output, "/Q"}), ExitOk);
    EXPECT_EQ(stderrText, "");
}

// Each required key, each key another value needs, and values outside what a key takes: the run
// names the key (with its line and what it takes), writes no page and stops before the crawl.
TEST_F(ConfigRun, RequiredKeysAndBadValuesStopTheRunBeforeAnythingIsCrawled) {
    const QByteArray minimal = docExample("minimal example");
    ASSERT_FALSE(minimal.isEmpty());
    const auto without = [&](const QByteArray &lines) {
        QByteArray t = minimal;
        EXPECT_TRUE(t.contains(lines)) << lines.constData();
        return t.replace(lines, "");
    };
    // Appended keys start on line 11 (the example has ten lines), their values on line 12.
    const struct {
        QByteArray text;
        QString said;
    } cases[] = {
        {without("[MajorVersion]\n3\n"), "site.qmc: [MajorVersion] is missing"},
        {without("[MinorVersion]\n2\n"), "site.qmc: [MinorVersion] is missing"},
        {without("[IndexType]\nWholeSite\n"), "site.qmc: [IndexType] is missing"},
        {without("[SiteToIndex]\nsite/index.html\n"), "site.qmc: [SiteToIndex] is missing"},
        {QByteArray(minimal).replace("WholeSite", "PagesSpecified"), "site.qmc: [PagesToIndex] is missing"},
        {minimal + "[NewWindow]\n2\n", "[FrameName] is missing; [NewWindow] 2 needs it"},
        {minimal + "[ClickedLink]\n3\n", "[ClickedFrameName] is missing; [ClickedLink] 3 needs it"},
        {minimal + "[SortOrder]\n2\n", "[CustomSortOrder] is missing; [SortOrder] 2 needs it"},
        {minimal + "[AdvancedSetting:3]\n-5\n",
         "line 12: [AdvancedSetting:3] has a value that cannot be used: -5; it must be a number from 0 to 10000"},
        {minimal + "[AdvancedSetting:3]\n0x10\n", "line 12: [AdvancedSetting:3] has a value that cannot be used: 0x10"},
        {minimal + "[AdvancedSetting:3]\n2147483648\n", "[AdvancedSetting:3] has a value that cannot be used: 2147483648"},
        {minimal + "[AdvancedSetting:25]\nwide\n", "line 12: [AdvancedSetting:25] has a value that cannot be used: wide"},
        {minimal + "[AdvancedSetting:49]\n99999999999\n",
         "[AdvancedSetting:49] has a value that cannot be used: 99999999999; it must be <unlimited> or a number from 1 to 1000000"},
        {minimal + "[AdvancedSetting:42]\n" + QByteArray(100000, 'w') + "\n",
         "; it must be a word of at most 32 characters"},
        {minimal + "[SortOrder]\n9\n", "line 12: [SortOrder] has a value that cannot be used: 9; it must be 0, 1 or 2"},
        {minimal + "[SearchMode]\n7\n", "line 12: [SearchMode] has a value that cannot be used: 7; it must be 0, 1 or 2"},
        {minimal + "[MaxQuotes]\n0\n", "line 12: [MaxQuotes] has a value that cannot be used: 0; it must be a number from 1 to 99"},
        {minimal + "[Font URL]\nBogus\n", "line 12: [Font URL] has a value that cannot be used: Bogus; it must be Preset, None"},
        {minimal + "[AdvancedSetting:1]\nyes\n", "line 12: [AdvancedSetting:1] has a value that cannot be used: yes; it must be Yes or No"},
        {minimal + QByteArray("[MaxQuotes]\n3\0\n", 15), "line 12: [MaxQuotes] has a NUL character in its value"},
        {minimal + QByteArray("[NewWindow]\n2\n[FrameName]\nf\0\n", 29), "line 14: [FrameName] has a NUL character in its value"},
    };
    const QByteArray old = "<html>the page of last week</html>\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        write(output, old);
        EXPECT_EQ(runConfig(c.text), ExitConfigUnusable) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(c.said)) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QRegularExpression("(^|\n)Error: [^\n]*" + QRegularExpression::escape(c.said))))
            << "an error is said to be one";
        EXPECT_TRUE(stderrText.contains("has errors; no search page was written.")) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Indexing ")) << "nothing is crawled";
        EXPECT_LT(stderrText.size(), 5000) << "a long value is not repeated back whole";
        EXPECT_EQ(read(output), old);
    }
    // A value the run does not read is not looked at: the frame name of results that go to no
    // frame, a key written again.
    for (const QByteArray &unread : {QByteArray("[NewWindow]\n0\n[FrameName]\nf\0\n", 29),
                                     QByteArray("[MaxQuotes]\n3\n[MaxQuotes]\n\0\n", 28)}) {
        QFile::remove(output);
        EXPECT_EQ(runConfig(minimal + unread), ExitOk) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("NUL")) << stderrText.toStdString();
    }
}

// A configuration that cannot be opened is named with the reason, and nothing else is said.
TEST_F(ConfigRun, AConfigurationThatCannotBeOpenedIsNamedWithTheReason) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.qmc"));
    {
        QFile big(dir.filePath("big.qmc"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(16 * 1024 * 1024 + 1));  // sparse
    }
    const std::pair<QString, QString> cases[] = {
        {"missing.qmc", "there is no such file"},
        {"folder.qmc", "it is a folder"},
        {"big.qmc", "it is larger than the 16 MB limit"},
    };
    for (const auto &[name, why] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(run({"/O", dir.filePath(name), "/S", output}), ExitConfigUnusable);
        EXPECT_TRUE(stderrText.contains("Could not open file " + dir.filePath(name) + ": " + why)) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Invalid command line arguments")) << stderrText.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

// Templates and the pages of a page list written as relative paths are taken from the
// configuration's folder, wherever the run starts; a template that cannot be used is named on
// stderr with what is wrong, and the page is built without it.
TEST_F(ConfigRun, RelativePathsComeFromTheConfigurationsFolderAndBadTemplatesAreNamed) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("docs/templates"));
    write(dir.filePath("docs/templates/search.html"),
          "<html><head><title>t</title></head><body>OUR-SEARCH-TEMPLATE <!--QMZ--></body></html>");
    write(dir.filePath("docs/templates/results.html"),
          "<html><head><title>t</title></head><body>OUR-RESULTS-TEMPLATE <!--qmz--></body></html>");
    write(dir.filePath("docs/templates/plain.html"), "<html><body>no marker here</body></html>");
    const QByteArray pages = "[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nPagesSpecified\n"
                             "[PagesToIndex]\nsite/menu.html\nsite/visit/hours.html\n";

    ASSERT_EQ(runConfig(pages + "[SearchTemplate]\ntemplates/search.html\n"
                                "[ResultsTemplate]\ntemplates/results.html\n"), ExitOk)
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(": 2 pages indexed, 0 not indexed")) << stderrText.toStdString();
    EXPECT_FALSE(stderrText.contains("template")) << stderrText.toStdString();
    QByteArray page = read(output);
    for (const char *t : {"OUR-SEARCH-TEMPLATE", "OUR-RESULTS-TEMPLATE", "caraway", "hours.html"})
        EXPECT_TRUE(page.contains(t)) << t;

    QFile::remove(output);
    ASSERT_EQ(runConfig(pages + "[SearchTemplate]\ntemplates/none.html\n"
                                "[ResultsTemplate]\ntemplates/plain.html\n"), ExitOk)
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains("The search template templates/none.html is not used: the file cannot be found"))
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains("The results template templates/plain.html is not used: it holds no <!--QMZ--> marker"))
        << stderrText.toStdString();
    page = read(output);
    EXPECT_TRUE(page.contains("caraway"));
    EXPECT_FALSE(page.contains("no marker here"));
}

// A configuration read from one folder and saved into another names the same start page, listed
// pages and templates from there: relative to the new folder while the two share a folder below
// the root, by full path when they share none, as written when the folder is the same. A folder
// reached through a symbolic link gets a relative path only where it leads to the same files
// from the folder as spelled and from the real folder the link leads to. Each copy, run from a
// third folder, by its real path and from a shell inside its folder, finds the site.
TEST_F(ConfigRun, AConfigurationSavedElsewhereStillFindsItsSite) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("docs/templates"));
    write(dir.filePath("docs/templates/search.html"),
          "<html><head><title>t</title></head><body>OUR-SEARCH-TEMPLATE <!--QMZ--></body></html>");
    write(dir.filePath("docs/site.qmc"), read(QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc")));
    const QString hours = dir.filePath("docs/site/visit/hours.html");
    write(dir.filePath("docs/pages.qmc"), "[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nPagesSpecified\n"
                                          "[PagesToIndex]\nsite/menu.html\n" + hours.toUtf8() +
                                              "\n[SearchTemplate]\ntemplates/search.html\n");
    const QString page = dir.filePath("docs/site/index.html");
    // Folders reached through links: "../../docs" from out/dlink leads elsewhere than from the
    // folder it links to, one level deeper, and "../../docs" from out/docslink leads to the docs
    // only by the name spelled.
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere/deeper/still") && QDir(dir.path()).mkpath("out"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/deeper/still"), dir.filePath("out/dlink")));
    ASSERT_TRUE(QFile::link(dir.filePath("docs"), dir.filePath("out/docslink")));
    // A folder that shares no folder below the root with the site, when the build lies apart
    // from the temporary folder.
    QTemporaryDir far(QDir::currentPath() + QStringLiteral("/saved-XXXXXX"));
    ASSERT_TRUE(far.isValid());
    const auto top = [](const QString &path) { return path.section('/', 1, 1, QString::SectionSkipEmpty); };
    struct Case {
        QString folder, start, search;
    };
    QList<Case> cases{{dir.filePath("elsewhere/deeper"), "../../docs/site/index.html", "../../docs/templates/search.html"},
                      {dir.filePath("docs/templates"), "../site/index.html", "search.html"},
                      {dir.filePath("docs"), "site/index.html", "templates/search.html"},
                      {dir.filePath("out/dlink"), page, dir.filePath("docs/templates/search.html")},
                      {dir.filePath("out/docslink"), "site/index.html", "templates/search.html"}};
    if (top(far.path()) != top(dir.path()))
        cases.append({far.path(), page, dir.filePath("docs/templates/search.html")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(c.folder));
        for (const char *name : {"site.qmc", "pages.qmc"}) {
            SCOPED_TRACE(name);
            resetGlobals();
            ASSERT_TRUE(config::LoadConfig(dir.filePath(QStringLiteral("docs/") + name)));
            const QString copy = QStringLiteral("copy-") + name;
            const QString saved = c.folder + u'/' + copy;
            ASSERT_TRUE(config::SaveConfig(saved));
            const QString text = QString::fromUtf8(read(saved));
            if (QString(name) == "site.qmc") {
                EXPECT_TRUE(text.contains("\r\n[SiteToIndex]\r\n" + c.start + "\r\n")) << text.toStdString();
            } else {
                EXPECT_TRUE(text.contains("[PagesToIndex]\r\n" + QString(c.start).replace("index", "menu") + "\r\n" +
                                          hours + "\r\n"))
                    << text.toStdString();
                EXPECT_TRUE(text.contains("[SearchTemplate]\r\n" + c.search + "\r\n")) << text.toStdString();
            }
            // Read back, by the name it was saved under and by its real one, it names the very
            // same files.
            const QString real = QFileInfo(saved).canonicalFilePath();
            for (const QString &readBack : {saved, real}) {
                resetGlobals();
                ASSERT_TRUE(config::LoadConfig(readBack));
                if (QString(name) == "site.qmc")
                    EXPECT_EQ(QFileInfo(config::StartAddressToCrawl()).canonicalFilePath().toStdString(),
                              QFileInfo(page).canonicalFilePath().toStdString());
                else
                    EXPECT_EQ(QFileInfo(config::ProjectAddress(g().wizard.searchTemplate)).canonicalFilePath().toStdString(),
                              QFileInfo(dir.filePath("docs/templates/search.html")).canonicalFilePath().toStdString());
            }

            struct Run {
                QString from, named;
            };
            for (const Run &r : {Run{dir.path(), saved}, Run{dir.path(), real}, Run{c.folder, copy}}) {
                SCOPED_TRACE((r.from + " $ quillapp /O " + r.named).toStdString());
                QFile::remove(output);
                QProcessEnvironment env = test::QuillappEnvironment(dir.path());
                env.insert("XDG_RUNTIME_DIR", dir.path());
                ASSERT_EQ(test::RunQuillapp(env, r.from, {"/O", r.named, "/S", output}, &stdoutText, &stderrText),
                          ExitOk)
                    << stderrText.toStdString();
                EXPECT_TRUE(read(output).contains("caraway")) << stderrText.toStdString();
                if (QString(name) == "pages.qmc") {
                    EXPECT_TRUE(read(output).contains("OUR-SEARCH-TEMPLATE")) << stderrText.toStdString();
                }
            }
        }
    }
}

// A page of a crawl from disk is excluded by its file:// address as by its path.
TEST_F(ConfigRun, AFileAddressInDoNotIndexExcludesAPageOnDisk) {
    const QByteArray site = "[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nWholeSite\n[SiteToIndex]\n" +
                            QFile::encodeName(dir.filePath("docs/site/index.html")) + "\n[DoNotIndex]\n";
    for (const QByteArray &entry : {"file://" + QFile::encodeName(dir.filePath("docs/site/menu.html")),
                                    QFile::encodeName(dir.filePath("docs/site/menu.html"))}) {
        SCOPED_TRACE(entry.constData());
        QFile::remove(output);
        ASSERT_EQ(runConfig(site + entry + "\n"), ExitOk) << stderrText.toStdString();
        const QByteArray page = read(output);
        EXPECT_TRUE(page.contains("hours.html"));
        EXPECT_FALSE(page.contains("caraway")) << "the excluded page is not indexed";
    }
}

// Every number that goes into the page's script, at each end of what its key takes: the page's
// scripts parse.
TEST_F(ConfigRun, PagesBuiltWithTheExtremeValuesOfEachSettingParse) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
    const QByteArray minimal = docExample("minimal example");
    const QByteArray word32(32, 'q');
    const QList<QByteArray> extremes{
        "[NewWindow]\n1\n[MaxQuotes]\n1\n[AdvancedSetting:3]\n0\n[AdvancedSetting:25]\n0\n[AdvancedSetting:26]\n0\n"
        "[AdvancedSetting:49]\n1\n[SortOrder]\n0\n[SearchMode]\n0\n",
        "[NewWindow]\n1\n[MaxQuotes]\n99\n[AdvancedSetting:3]\n10000\n[AdvancedSetting:25]\n10000\n"
        "[AdvancedSetting:26]\n10000\n[AdvancedSetting:49]\n1000000\n[SortOrder]\n2\n[CustomSortOrder]\n3\n3\n0\n0\n"
        "[SearchMode]\n2\n[AdvancedSetting:42]\n" + word32 + "\n",
        "[NewWindow]\n2\n[FrameName]\nf\n[ClickedLink]\n3\n[ClickedFrameName]\nw\n[AdvancedSetting:49]\n<unlimited>\n"
        "[SortOrder]\n1\n[SearchMode]\n1\n[AdvancedSetting:41]\nNo\n[AdvancedSetting:3]\n 35.4 \n",
    };
    static const QRegularExpression scripts(QStringLiteral("<script[^>]*>(.*?)</script>"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (const QByteArray &extra : extremes) {
        SCOPED_TRACE(extra.constData());
        QFile::remove(output);
        ASSERT_EQ(runConfig(minimal + extra), ExitOk) << stderrText.toStdString();
        const QString page = QString::fromUtf8(read(output));
        int found = 0;
        for (auto it = scripts.globalMatch(page); it.hasNext();) {
            const QString code = it.next().captured(1);
            if (code.trimmed().isEmpty()) continue;
            ++found;
            const QString file = dir.filePath(QStringLiteral("script%1.js").arg(++n));
            write(file, code.toUtf8());
            QProcess check;
            check.start(node, {"--check", file});
            ASSERT_TRUE(check.waitForFinished(60000));
            EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
        }
        EXPECT_GT(found, 0);
    }
}

}  // namespace
}  // namespace quill
