// The export commands the main window runs itself: the unindexed-pages report and the advanced
// search page built after its dialog.
#include <gtest/gtest.h>

#include "RecordingShell.h"
#include "WizardFakes.h"
#include "generator/SearchPage.h"
#include "indexer/CrawlQueue.h"
#include "settings/OsWrappers.h"
#include "wizard/ExportCommands.h"

#include <QFile>

namespace quill {
namespace {

using test::FakeEngine;
using test::RecordingMessages;

using RecordingShell = test::RecordingShellPort;

// Each test starts from reset globals with recording message and shell ports installed. Any report
// an earlier test left in the work folder is deleted first, so file-existence checks see only this
// test's output.
class ExportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<RecordingMessages>();
        shell = std::make_shared<RecordingShell>();
        g().ports.messages = messages;
        g().ports.shell = shell;
        // NoReportWithoutUnindexedRows asserts the report file is absent, which holds only because
        // it is removed here.
        QFile::remove(os::WorkFolder() + "conversionreport.html");
    }
    // The same recorder objects are installed in g().ports, so tests read back here what was shown
    // or opened.
    std::shared_ptr<RecordingMessages> messages;
    std::shared_ptr<RecordingShell> shell;
};

// Rows in the Indexed state are left out; the other three appear in queue order. Each URL is
// written twice, as the href and as the link text, and both copies are HTML-escaped. A row's
// reason comes from its state. ErrorOpeningPage also adds the row's fifth field in parentheses,
// escaped as well.
TEST_F(ExportCommandsTest, ReportListsEveryRowNotIndexedAsText) {
    CrawlQueue rows;
    rows.append({"/site/a.htm", CrawlState::Indexed, false, "", {}});
    // This URL carries each character the report escapes (<, >, & and the double quote), so one
    // row checks all four replacements.
    rows.append({"http://x.example/?a=<b>&c=\"d\"", CrawlState::NotFound, false, "", {}});
    rows.append({"/site/c.htm", CrawlState::ToBeIndexed, false, "", {}});
    // The fifth field is the detail that follows the reason text.
    rows.append({"/site/d.htm", CrawlState::ErrorOpeningPage, false, "", "no <file>"});

    const QString path = exportCommands::ListUnindexedPages(rows);
    ASSERT_EQ(path, os::WorkFolder() + "conversionreport.html");
    // On success the written path is handed to the shell exactly once, and no message is shown.
    EXPECT_EQ(shell->opened, QStringList{path});
    EXPECT_TRUE(messages->shown.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    const QString expected = QStringList{
        "<html>", "<head>", "<style>", "<!--", "a:link { TEXT-DECORATION: none; }", "",
        "a:visited { TEXT-DECORATION: none; }a:hover { TEXT-DECORATION: underline; }", "tr", "{",
        "FONT-SIZE: 11px; FONT-FAMILY: Verdana, Arial, Helvetica, sans-serif", "}", "//-->", "</style>",
        "</head>", "<body>",
        "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" bordercolor=\"#EAEAEA\">", "<tr>",
        "<td><b>Unindexed Page</b></td>", "<td><b>Reason</b></td>", "</tr>",
        "<tr>",
        "<td><a href=\"http://x.example/?a=&lt;b&gt;&amp;c=&quot;d&quot;\">http://x.example/?a=&lt;b&gt;&amp;c=&quot;d&quot;</a></td>",
        "<td>404 Not Found</td>", "</tr>",
        "<tr>", "<td><a href=\"/site/c.htm\">/site/c.htm</a></td>", "<td>To Be Indexed</td>", "</tr>",
        "<tr>", "<td><a href=\"/site/d.htm\">/site/d.htm</a></td>", "<td>Error Opening Page (no &lt;file&gt;)</td>", "</tr>",
        "</table>", "</body>", "</html>"}.join("\r\n") + "\r\n";
    // The whole file is compared character for character, including CRLF after every line and
    // after the last one, so any change to the template must change this expected text too.
    EXPECT_EQ(written, expected);
}

// A browser that does not start for the report is said, with what the shell port tells of it:
// at once, or when the opener ends in failure later.
TEST_F(ExportCommandsTest, AReportNoBrowserShowsIsSaid) {
    CrawlQueue rows;
    rows.append({"/site/d.htm", CrawlState::ErrorOpeningPage, false, "", {}});
    const QString path = os::WorkFolder() + "conversionreport.html";
    const QString failed = "The browser could not be started to show the list of unindexed pages:\r\n\r\n";
    // With succeed false the shell fails at once. The report is still written and its path
    // returned, and only the message reports the failure.
    shell->succeed = false;
    shell->failure = "xdg-open " + path + "\r\nended with exit code 3";
    EXPECT_EQ(exportCommands::ListUnindexedPages(rows), path);
    EXPECT_TRUE(QFile::exists(path));
    // The message is a fixed lead-in followed verbatim by the failure text the shell port gave,
    // shown with the exclamation icon.
    EXPECT_EQ(messages->texts(), QStringList{failed + shell->failure});
    EXPECT_EQ(messages->shown.value(0).icon, MessagePort::Icon::Exclamation);

    // Now the opener starts. No message is shown yet, but the shell keeps a callback that the test
    // later fires with a failure.
    shell->succeed = true;
    messages->shown.clear();
    EXPECT_EQ(exportCommands::ListUnindexedPages(rows), path);
    EXPECT_TRUE(messages->shown.isEmpty());
    // Asserted first because the next line calls the stored callback.
    ASSERT_TRUE(shell->later);
    shell->later("xdg-open " + path + "\r\nended with exit code 4: gone");
    EXPECT_EQ(messages->texts(), QStringList{failed + "xdg-open " + path + "\r\nended with exit code 4: gone"});
}

TEST_F(ExportCommandsTest, NoReportWithoutUnindexedRows) {
    CrawlQueue rows;
    // A queue with no rows returns an empty path and shows nothing.
    EXPECT_EQ(exportCommands::ListUnindexedPages(rows), "");  // an empty list does nothing
    EXPECT_TRUE(messages->shown.isEmpty());

    rows.append({"/site/a.htm", CrawlState::Indexed, false, "", {}});
    rows.append({"/site/b.htm", CrawlState::Indexed, false, "", {}});
    EXPECT_EQ(exportCommands::ListUnindexedPages(rows), "");
    // A queue whose rows are all Indexed also returns an empty path, but shows one information
    // message titled Quillmaze. It opens nothing and writes no file.
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, "There are no unindexed pages. All links were indexed correctly.");
    EXPECT_EQ(messages->shown[0].title, "Quillmaze");
    EXPECT_EQ(messages->shown[0].icon, MessagePort::Icon::Information);
    EXPECT_TRUE(shell->opened.isEmpty());
    EXPECT_FALSE(QFile::exists(os::WorkFolder() + "conversionreport.html"));
}

TEST_F(ExportCommandsTest, AdvancedSearchPageIsBuiltOnlyAfterOk) {
    FakeEngine engine;
    MainController main(engine.services());
    // The last field's text is looked for in the built page further down.
    g().index.append({"Page 1: /site/a.htm", "/site/a.htm", "Alpha", "First page", "alpha words"});
    g().engineText = QStringLiteral("the ordinary page");
    main.sizeLabel = QStringLiteral("before");

    // Cancelled: the dialog leaves the page as it was.
    exportCommands::CreateAdvancedSearchPage(main, [] {});
    // The dialog callback set nothing, so the engine text, size label and messages keep their
    // prior values.
    EXPECT_EQ(g().engineText, "the ordinary page");
    EXPECT_EQ(main.sizeLabel, "before");
    EXPECT_TRUE(messages->shown.isEmpty());

    // OK marks the page stale: the advanced page is built and its size shown.
    exportCommands::CreateAdvancedSearchPage(main, [] { g().flags.engineStale = true; });
    // After a build both mode flags are false; engineStale, set by the callback, has been cleared.
    EXPECT_FALSE(g().flags.advancedPageMode);
    EXPECT_FALSE(g().flags.engineStale);
    EXPECT_NE(g().engineText, "the ordinary page");
    EXPECT_TRUE(g().engineText.contains("alpha words"));
    // The expected label comes from the same size helper with a CRLF line ending, so the test does
    // not fix a byte count.
    EXPECT_EQ(main.sizeLabel, MainController::sizeLabelText(script::BuiltPageSize(u"\r\n")));
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, "Advanced Search Page has been successfully created");
}

}  // namespace
}  // namespace quill
