// The list editors, the address and stylesheet inputs, the template check and the page outputs,
// driven without a window through the same calls the window makes.
#include <gtest/gtest.h>

#include "settings/Config.h"

#include "DescriptorLister.h"
#include "RecordingShell.h"
#include "generator/ExportSplit.h"
#include "ScriptedFiles.h"
#include "WizardFakes.h"
#include "indexer/CrawlQueue.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"
#include "wizard/PageCommands.h"
#include "wizard/PageLists.h"
#include "wizard/SearchOutputs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quill {
namespace {

using test::FakeEngine;
using test::RecordingMessages;

using ScriptedFiles = test::ScriptedFileDialogPort;

using RecordingShell = test::RecordingShellPort;

QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

class WindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<RecordingMessages>();
        files = std::make_shared<ScriptedFiles>();
        shell = std::make_shared<RecordingShell>();
        g().ports.messages = messages;
        g().ports.files = files;
        g().ports.shell = shell;
        g().fileTypes.htmlExtensions = QStringLiteral("htm html");
        main = std::make_unique<MainController>(engine.services());
    }
    FakeEngine engine;
    std::shared_ptr<RecordingMessages> messages;
    std::shared_ptr<ScriptedFiles> files;
    std::shared_ptr<RecordingShell> shell;
    std::unique_ptr<MainController> main;
};

TEST_F(WindowCommandsTest, PageListAddsUniquelyMovesAndRemoves) {
    main->selectMethod(1);
    main->pressNext();
    ASSERT_EQ(main->page(), WizardPage::PageList);
    PageList list(*main);
    files->open = {"/site/a.html", "/site/b.html"};
    list.addFiles();
    EXPECT_EQ(files->filters().value(0), "All Files|*.*|HTML Files|*.htm; *.html; ");
    list.AddPage("/site/a.html");   // same text: ignored
    list.AddPage("/SITE/A.html");   // other capitals: a second entry
    list.AddPage("");
    EXPECT_EQ(g().wizard.pageList, QStringList({"/site/a.html", "/site/b.html", "/SITE/A.html"}));
    EXPECT_EQ(list.selectedRows(), QList<int>({0, 1, 2}));  // each added entry joins the selection
    EXPECT_TRUE(main->buttons.next);
    EXPECT_TRUE(main->viewMenu.enabled[3]);

    // Up and Down need exactly one selected entry and a neighbour; they still make the indexes stale.
    list.clearSelection();
    list.setSelected(2, true);
    list.current = 2;
    g().flags.indexesStale = false;
    list.down();
    EXPECT_TRUE(g().flags.indexesStale);
    list.up();
    EXPECT_EQ(g().wizard.pageList[1], "/SITE/A.html");
    EXPECT_EQ(list.selectedRows(), QList<int>({1}));
    list.setSelected(0, true);
    list.up();  // two selected: nothing moves
    EXPECT_EQ(g().wizard.pageList[0], "/site/a.html");

    list.remove();
    EXPECT_EQ(g().wizard.pageList, QStringList({"/site/b.html"}));
    EXPECT_TRUE(list.selectedRows().isEmpty());
    list.setSelected(0, true);
    list.remove();
    EXPECT_FALSE(main->buttons.next);
    EXPECT_FALSE(main->buttons.remove);
    EXPECT_FALSE(main->viewMenu.enabled[3]);

    // A folder scan's answer, then the address dialog (its cancel adds nothing).
    list.addFolderResult({"/d/one.htm", "/d/two.htm"});
    list.addInternetPage("cancel");
    list.addInternetPage("http://");
    EXPECT_EQ(g().wizard.pageList, QStringList({"/d/one.htm", "/d/two.htm", "http://"}));
    // A pasted address with a line break is one entry, one line.
    list.addInternetPage("http://a.org/\r\n[SiteToIndex]");
    EXPECT_EQ(g().wizard.pageList.value(3), "http://a.org/ [SiteToIndex]");
}

// A folder scan's answer is added in one pass, as adding its entries one by one would add them:
// the same entries (text already listed, empty or repeated in the answer skipped; a line break
// made a blank), the same selection and current entry, the same buttons. An empty answer (a
// cancelled scan) changes nothing, not even the stale flag.
TEST_F(WindowCommandsTest, AFolderAnswerAddsAsEntryByEntry) {
    const QStringList answer{"/d/a.htm", "/d/new.htm", "", "/d/new.htm", "/d/two\nlines.htm", "/D/A.htm"};
    struct State {
        QStringList entries;
        QList<int> selected;
        int current;
        bool next;
    };
    const auto run = [&](bool byEntry, bool exclude) {
        resetGlobals();
        main = std::make_unique<MainController>(engine.services());
        main->selectMethod(1);
        main->pressNext();
        const auto add = [&](auto &list) {
            if (byEntry)
                for (const QString &p : answer) list.AddPage(p);
            else
                list.addFolderResult(answer);
            return State{list.entries(), list.selectedRows(), list.current, main->buttons.next};
        };
        if (exclude) {
            ExcludeList list(*main);
            list.AddPage("/d/a.htm");
            return add(list);
        }
        // Started empty, so the buttons follow the list from its first entry on.
        PageList list(*main);
        return add(list);
    };
    for (bool exclude : {false, true}) {
        SCOPED_TRACE(exclude ? "exclude list" : "page list");
        const State one = run(true, exclude), all = run(false, exclude);
        EXPECT_EQ(all.entries, one.entries);
        EXPECT_EQ(all.selected, one.selected);
        EXPECT_EQ(all.current, one.current);
        EXPECT_EQ(all.next, one.next);
        EXPECT_EQ(all.entries.size(), 4) << all.entries.join('|').toStdString();
    }

    PageList pages(*main);
    ExcludeList excluded(*main);
    const QStringList pagesBefore = g().wizard.pageList, excludedBefore = g().wizard.excludeList;
    g().flags.indexesStale = false;
    pages.addFolderResult({});
    excluded.addFolderResult({});
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_EQ(g().wizard.pageList, pagesBefore);
    EXPECT_EQ(g().wizard.excludeList, excludedBefore);
}

TEST_F(WindowCommandsTest, ExcludeListMarkEditAndButtons) {
    ExcludeList list(*main);
    EXPECT_FALSE(list.buttonsEnabled());
    list.addFolderResult({"/d/x.htm", "/d/y.htm"});
    EXPECT_EQ(list.selectedRows(), QList<int>({1}));  // only the last added entry is selected
    EXPECT_TRUE(list.buttonsEnabled());

    struct Case { QString entry, toggled; };
    for (const Case &c : {Case{"abc", "*abc*"}, Case{"*abc*", "abc"}, Case{"*abc", "ab"},
                          Case{"**", ""}, Case{"*", "*"}}) {
        g().wizard.excludeList = {c.entry};
        list.setSelected(0, true);
        list.markToggle();
        EXPECT_EQ(g().wizard.excludeList.value(0), c.toggled) << c.entry.toStdString();
    }

    g().wizard.excludeList = {"a", "b"};
    list.clearSelection();
    g().flags.indexesStale = false;
    list.markToggle();  // nothing selected: no change, indexes still valid
    EXPECT_FALSE(g().flags.indexesStale);
    list.current = 1;
    list.editCurrent("");
    EXPECT_FALSE(g().flags.indexesStale);
    list.editCurrent("c");
    EXPECT_EQ(g().wizard.excludeList, QStringList({"a", "c"}));
    list.editCurrent("c\nd");
    EXPECT_EQ(g().wizard.excludeList, QStringList({"a", "c d"}));
    list.editCurrent("c");
    EXPECT_TRUE(g().flags.indexesStale);

    list.addAddress("cancel");
    list.addAddress("http://x.org/*");
    list.setSelected(0, true);
    list.remove();
    EXPECT_EQ(g().wizard.excludeList, QStringList({"c"}));
}

TEST_F(WindowCommandsTest, AddressInputsSetTheRelativeLinksBox) {
    WizardSettings &w = g().wizard;
    // Typing: unticked once at "http://", then left alone until a list entry is chosen.
    for (const char *typed : {"h", "http:/", "http://"}) pageCommands::AddressTyped(*main, QString::fromLatin1(typed));
    EXPECT_FALSE(w.useRelativeLinks);
    w.setUseRelativeLinks(true, g().flags);
    pageCommands::AddressTyped(*main, "http://x.org");
    EXPECT_TRUE(w.useRelativeLinks);
    EXPECT_TRUE(main->buttons.next);

    struct Case { QString chosen; bool before, after; };
    for (const Case &c : {Case{"https://x.org/", false, true}, Case{"HTTP://x.org/", true, false},
                          Case{"c:\\a", false, false}, Case{"/site/index.html", false, true}}) {
        w.useRelativeLinks = c.before;
        pageCommands::AddressChosen(*main, c.chosen);
        EXPECT_EQ(w.useRelativeLinks, c.after) << c.chosen.toStdString();
        EXPECT_FALSE(w.relativeLinksAutoSet);
    }

    // The dialog's own test is case-sensitive.
    w.useRelativeLinks = true;
    w.relativeLinksAutoSet = true;
    pageCommands::AddressFromDialog(*main, "HTTPS://X.ORG");
    EXPECT_TRUE(w.useRelativeLinks);
    pageCommands::AddressFromDialog(*main, "cancel");
    EXPECT_EQ(w.startAddress, "HTTPS://X.ORG");
    pageCommands::AddressFromDialog(*main, "http://y.org/");
    EXPECT_FALSE(w.useRelativeLinks);
    pageCommands::AddressFromFile(*main, "/site/index.html");
    EXPECT_TRUE(w.useRelativeLinks);
    EXPECT_EQ(w.startAddress, "/site/index.html");
    EXPECT_EQ(pageCommands::HtmlPagesFilter(), "HTML Pages *.htm; *.html; |*.htm; *.html; |All Files|*.*");
    g().fileTypes.htmlExtensions = "html";  // a single extension is offered too
    EXPECT_EQ(pageCommands::HtmlPagesFilter(), "HTML Pages *.html; |*.html; |All Files|*.*");
}

TEST_F(WindowCommandsTest, StylesheetsKeepTheFullPathOnlyInsideTheStartFolder) {
    WizardSettings &w = g().wizard;
    Globals &gl = g();
    w.startAddress = "/site/index.html";
    pageCommands::StylesheetChosen(2, "/site/css/main.css");
    pageCommands::StylesheetChosen(1, "/site/r.css");
    EXPECT_EQ(w.searchStylesheet, "css/main.css");
    EXPECT_EQ(gl.searchStylesheetPath, "/site/css/main.css");
    EXPECT_EQ(w.resultsStylesheet, "r.css");

    pageCommands::StylesheetKeyPressed(2);
    EXPECT_TRUE(gl.searchStylesheetPath.isEmpty());
    EXPECT_EQ(gl.resultsStylesheetPath, "/site/r.css");

    pageCommands::StylesheetChosen(2, "/elsewhere/x.css");  // outside: both kept paths go
    EXPECT_EQ(w.searchStylesheet, "/elsewhere/x.css");
    EXPECT_TRUE(gl.resultsStylesheetPath.isEmpty());

    w.useRelativeLinks = false;
    pageCommands::StylesheetChosen(1, "/site/r.css");
    EXPECT_EQ(w.resultsStylesheet, "/site/r.css");
    EXPECT_TRUE(gl.resultsStylesheetPath.isEmpty());

    gl.resultsStylesheetPath = "/kept.css";
    pageCommands::StylesheetFromDialog(1, "http://x.org/s.css");
    EXPECT_EQ(w.resultsStylesheet, "http://x.org/s.css");
    EXPECT_TRUE(gl.resultsStylesheetPath.isEmpty());

    for (const auto &[name, relative] : {std::pair{"css\\a.css", true}, std::pair{"c:\\a.css", false},
                                         std::pair{"\\\\server\\a.css", false}})
        EXPECT_EQ(pageCommands::IsRelativePath(name), relative) << name;
}

TEST_F(WindowCommandsTest, TemplateMarkerCheckAndEditCommand) {
    QTemporaryDir dir;
    const QString with = dir.filePath("with.html"), without = dir.filePath("without.html");
    ASSERT_TRUE(searchOutputs::WriteOneLine(with, "<p><!--qmz--></p>"));
    ASSERT_TRUE(searchOutputs::WriteOneLine(without, "<p></p>"));
    WizardSettings &w = g().wizard;
    w.searchTemplate = with;
    w.resultsTemplate = without;
    pageCommands::VerifyTemplateMarker(1);
    pageCommands::VerifyTemplateMarker(2);
    w.searchTemplate = dir.filePath("missing.html");
    pageCommands::VerifyTemplateMarker(1);
    ASSERT_EQ(messages->shown.size(), 3);
    EXPECT_EQ(messages->shown[0].text, "Found: The search page template contains the Quillmaze text marker.");
    EXPECT_EQ(messages->shown[1].text, "Not Found: Couldn't locate the Quillmaze text marker in the results page template:\r\n" +
                                           without + "\r\n\r\n<!--QMZ-->\r\n\r\nUse the \"Edit\" button of the Results Page "
                                           "template to paste the marker into the HTML of the file.");
    EXPECT_EQ(messages->shown[2].title, "File Error");
    EXPECT_EQ(messages->shown[2].text, "Error opening file:\r\n" + w.searchTemplate);
    // A relative template of a loaded configuration is the file beside the configuration.
    ASSERT_TRUE(searchOutputs::WriteOneLine(dir.filePath("site.qmc"),
                                            "[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n[IndexType]\r\nWholeSite\r\n"
                                            "[SiteToIndex]\r\nhttp://x.org/\r\n[SearchTemplate]\r\nwith.html"));
    ASSERT_TRUE(config::LoadConfig(dir.filePath("site.qmc")));
    ASSERT_EQ(w.searchTemplate, "with.html");
    messages->shown.clear();
    pageCommands::VerifyTemplateMarker(1);
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, "Found: The search page template contains the Quillmaze text marker.");

    EXPECT_TRUE(pageCommands::EditCommand("/t/a b.html").isEmpty());
    userSettings::WriteSetting("Options", "HTMLEditor", "editor --file=\"%1\" -n");
    EXPECT_EQ(pageCommands::EditCommand("/t/a b.html"), QStringList({"editor", "--file=/t/a b.html", "-n"}));
    userSettings::WriteSetting("Options", "HTMLEditor", "editor");
    EXPECT_EQ(pageCommands::EditCommand("/t/x; rm y"), QStringList({"editor", "/t/x; rm y"}));
    userSettings::WriteSetting("Options", "HTMLEditor", "");

    // A chosen program is kept quoted: blanks and quotes in its path survive.
    for (const QString program : {"/opt/my editor/run", "/t/a \"b\" c"}) {
        userSettings::WriteSetting("Options", "HTMLEditor", pageCommands::EditorCommandFor(program));
        EXPECT_EQ(pageCommands::EditCommand("/t/a b.html"), QStringList({program, "/t/a b.html"}));
    }
    userSettings::WriteSetting("Options", "HTMLEditor", "");

    // No editor yet: the open dialog asks for the program. Cancelled, nothing opens and the
    // clipboard keeps what it had.
    QString clipboard = "kept";
    int tips = 0;
    const pageCommands::EditTemplateHooks hooks{[&](const QString &t) { clipboard = t; }, [&] { ++tips; }};
    w.resultsTemplate = without;
    files->open.clear();
    pageCommands::EditTemplate(2, hooks);
    EXPECT_EQ(files->filters(), QStringList{"All Files|*.*"});
    EXPECT_EQ(clipboard, "kept");
    EXPECT_EQ(tips, 0);
    EXPECT_TRUE(pageCommands::EditCommand(without).isEmpty());

    // The chosen program is kept as the editor command and opens the template; this one lacks
    // the marker, so the marker goes to the clipboard.
    const QString editor = dir.filePath("my editor.sh"), args = dir.filePath("args.txt");
    {
        QFile script(editor);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + args + ".part\" && mv \"" + args + ".part\" \"" + args +
                      "\"\n").toUtf8());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    auto editedFile = [&] {
        for (int i = 0; i < 200 && !QFile::exists(args); ++i) QThread::msleep(50);
        const QString got = readAll(args);
        QFile::remove(args);
        return got;
    };
    files->open = {editor};
    pageCommands::EditTemplate(2, hooks);
    EXPECT_EQ(userSettings::ReadSetting("Options", "HTMLEditor", ""), pageCommands::EditorCommandFor(editor));
    EXPECT_EQ(clipboard, "<!--QMZ-->");
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(editedFile(), without + "|");

    // A template with the marker leaves the clipboard alone; the kept editor opens it unasked.
    clipboard = "kept";
    w.searchTemplate = with;
    pageCommands::EditTemplate(1, hooks);
    EXPECT_EQ(editedFile(), with + "|");
    EXPECT_EQ(clipboard, "kept");
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(files->filters().size(), 2);  // asked only by the two edits without an editor

    // An editor that cannot be started is reported; the desktop's default program is never used.
    userSettings::WriteSetting("Options", "HTMLEditor", "/no/such/editor %1");
    pageCommands::EditTemplate(1, hooks);
    EXPECT_EQ(messages->shown.last().text, "The HTML editor could not be started:\r\n/no/such/editor");
    EXPECT_TRUE(shell->opened.isEmpty());
    userSettings::WriteSetting("Options", "HTMLEditor", "");
}

// The editor gets this program's standard input, output and error and none of its other
// descriptors (as libcurl's socket pair, a file it has open): it runs on beyond a crawl.
TEST_F(WindowCommandsTest, TheEditorInheritsOnlyTheStandardChannels) {
    QTemporaryDir dir;
    const QString page = dir.filePath("with.html"), editor = dir.filePath("editor"), report = dir.filePath("fds.txt");
    ASSERT_TRUE(searchOutputs::WriteOneLine(page, "<p><!--QMZ--></p>"));
    test::writeDescriptorLister(editor, report);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int file = ::open(QFile::encodeName(page).constData(), O_RDONLY);
    ASSERT_GT(file, 2);
    g().wizard.searchTemplate = page;
    userSettings::WriteSetting("Options", "HTMLEditor", pageCommands::EditorCommandFor(editor));
    pageCommands::EditTemplate(1, {});
    userSettings::WriteSetting("Options", "HTMLEditor", "");
    const test::StartedWith got = test::readStartedWith(report);
    ::close(pair[0]);
    ::close(pair[1]);
    ::close(file);
    EXPECT_TRUE(messages->shown.isEmpty());
    EXPECT_EQ(got.arguments, QStringList{page});
    EXPECT_EQ(got.descriptors.keys(), (QList<int>{0, 1, 2})) << got.above2().toStdString();
}

TEST_F(WindowCommandsTest, OnlyAWaitingRowOfARunningCrawlCanBeSkipped) {
    CrawlQueue q;
    q.append({"/s/a.html", CrawlState::Indexed, false, "tick", {}});
    q.append({"/s/b.html", CrawlState::Retrieving, false, "internet", {}});
    q.append({"/s/c.html", CrawlState::ToBeIndexed, false, "internet", {}});
    q.append({"/s/d.html", CrawlState::Skipped, false, "cross", {}});
    q.currentRow = 2;
    g().flags.indexState = IndexState::Indexing;
    for (int row = 0; row <= 5; ++row) EXPECT_EQ(pageCommands::CanSkipProgressRow(q, row), row == 3) << row;
    q.currentRow = 3;  // the row being fetched
    EXPECT_FALSE(pageCommands::CanSkipProgressRow(q, 3));
    q.currentRow = 2;
    g().flags.indexState = IndexState::Finished;  // after the run
    EXPECT_FALSE(pageCommands::CanSkipProgressRow(q, 3));
}

TEST_F(WindowCommandsTest, HelpPagesAndAboutTitle) {
    EXPECT_EQ(pageCommands::HelpPageOfPage(WizardPage::Templates), "w6.html");
    EXPECT_EQ(pageCommands::HelpPageOfPage(WizardPage::Finished), "w10.html");
    EXPECT_EQ(pageCommands::HelpPageOfPage(WizardPage::PageList), "w23.html");
    EXPECT_EQ(pageCommands::AboutTitle(), "Quillmaze 3.2");
    EXPECT_EQ(pageCommands::AboutTitle(3, 2, 5), "Quillmaze 3.2.5");
    pageCommands::OpenSupportPage();
    ASSERT_EQ(shell->opened.size(), 1);
    EXPECT_TRUE(shell->opened[0].endsWith("/support.html"));
}

// Save, Save Configuration and the split export's Select Folder start in the site's folder: the
// start page's for a site on disk, else the configuration's; Save Configuration proposes the
// name of the configuration in use. Without either they start where the dialog likes.
TEST_F(WindowCommandsTest, SaveDialogsStartInTheSitesFolder) {
    QTemporaryDir dir;
    const QString site = dir.filePath("my site"), configs = dir.filePath("configs");
    QDir().mkpath(site + "/sub");
    QDir().mkpath(configs);
    for (const QString &f : {site + "/index.html", site + "/sub/a.html"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char *name;
        IndexMethod method;
        QString start, config;
        QString folder, saveAs, saveConfig;
    };
    const Case cases[] = {
        {"site on disk", IndexMethod::WholeSite, site + "/index.html", {}, site, site + "/search.html", site + "/"},
        {"as a file address", IndexMethod::WholeSite, QUrl::fromLocalFile(site + "/index.html").toString(), {}, site,
         site + "/search.html", site + "/"},
        {"a folder", IndexMethod::WholeSite, site + "/sub", configs + "/old.qmc", site + "/sub",
         site + "/sub/search.html", site + "/sub/old.qmc"},
        {"pages one by one", IndexMethod::IndividualPages, {}, {}, site + "/sub", site + "/sub/search.html", site + "/sub/"},
        {"web site with a configuration", IndexMethod::WholeSite, "http://example.org/", configs + "/site.qmc", configs,
         configs + "/search.html", configs + "/site.qmc"},
        {"a Windows path of an old configuration", IndexMethod::WholeSite, "C:\\site\\index.htm", configs + "/site.qmc",
         configs, configs + "/search.html", configs + "/site.qmc"},
        {"web site alone", IndexMethod::WholeSite, "http://example.org/", {}, {}, "search.html", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Globals &gl = g();
        gl.wizard.method = c.method;
        gl.wizard.startAddress = c.start;
        gl.wizard.pageList = c.method == IndexMethod::IndividualPages ? QStringList{site + "/sub/a.html", site + "/index.html"}
                                                                     : QStringList();
        gl.wizard.configPath = c.config;
        gl.engineText = "<html></html>";
        files->calls.clear();
        files->save.clear();
        files->folder.clear();
        searchOutputs::SaveSearchEngine(nullptr);
        searchOutputs::SaveConfiguration();
        ExportSplitModel split;
        split.setHtmlName("search.html");
        split.setScriptName("search.js");
        split.save();
        ASSERT_EQ(files->calls.size(), 3);
        EXPECT_EQ(files->calls[0].fileName, c.saveAs);
        EXPECT_EQ(files->calls[1].fileName, c.saveConfig);
        EXPECT_EQ(files->calls[2].kind, ScriptedFiles::Kind::Folder);
        EXPECT_EQ(files->calls[2].fileName, c.folder);
    }
}

TEST_F(WindowCommandsTest, SaveViewAndPreviewWriteTheirFiles) {
    Globals &gl = g();
    QTemporaryDir dir;
    gl.engineText = "<link href=\"css/s.css\" type=text/css rel=stylesheet>"
                    "<script>var r=\"<link href=\\\"r.css\\\" type=text/css rel=stylesheet>\";</script>";
    gl.index.append({"k", "index.html", "T", "D", "C"});

    // Save: the relative-links tip first, the dialog offers search.html; a cancel writes nothing.
    QStringList tips;
    auto showTip = [&](const QString &k) { tips << k; };
    files->save = dir.filePath("out.html");
    searchOutputs::SaveSearchEngine(showTip);
    EXPECT_EQ(tips, QStringList({"SaveWarningMessage"}));
    EXPECT_EQ(files->saveNames().value(0), "search.html");
    EXPECT_EQ(readAll(files->save), gl.engineText + "\r\n");
    files->save = dir.filePath("missing-folder/out.html");
    searchOutputs::SaveSearchEngine(nullptr);
    EXPECT_EQ(messages->texts(), QStringList({"File was not saved."}));

    // With a template the template tip replaces the relative-links tip.
    tips.clear();
    gl.wizard.searchTemplate = "/t.html";
    searchOutputs::PreviewSearchEngine(showTip);
    EXPECT_EQ(tips, QStringList({"TemplateWarningMessage"}));
    gl.wizard.searchTemplate.clear();

    // The preview copy names the kept full paths; the saved page keeps the relative ones.
    gl.wizard.searchStylesheet = "css/s.css";
    gl.searchStylesheetPath = "/site/css/s.css";
    gl.wizard.resultsStylesheet = "r.css";
    gl.resultsStylesheetPath = "/site/r.css";
    const QString preview = searchOutputs::PreviewText();
    EXPECT_TRUE(preview.contains("<link href=\"/site/css/s.css\" type=text/css rel=stylesheet>"));
    EXPECT_TRUE(preview.contains("<link href=\\\"/site/r.css\\\""));
    gl.wizard.searchStylesheet = "c:\\s.css";
    EXPECT_EQ(searchOutputs::PreviewText().count("/site/css/s.css"), 0);

    shell->opened.clear();
    searchOutputs::ViewSearchEngineHTML();
    searchOutputs::PreviewSearchEngine(nullptr);
    const QString work = os::WorkFolder();
    EXPECT_EQ(shell->opened, QStringList({work + "search.txt", work + "search.html"}));
    EXPECT_EQ(readAll(work + "search.txt"), gl.engineText + "\r\n");

    // Results in a named frame: a question, then a temporary frameset (No opens nothing).
    gl.wizard.resultsWindow = ResultsWindow::Frame;
    gl.wizard.frameName = "  results ";
    messages->answers = {MessagePort::Answer::No, MessagePort::Answer::Yes};
    shell->opened.clear();
    searchOutputs::PreviewSearchEngine(nullptr);
    EXPECT_TRUE(shell->opened.isEmpty());
    searchOutputs::PreviewSearchEngine(nullptr);
    EXPECT_EQ(shell->opened, QStringList({work + "frameset.html"}));
    const QStringList lines = readAll(work + "frameset.html").split("\r\n");
    EXPECT_EQ(lines.value(4), "<frame src=\"results.html\" name=\"results\" > ");
    EXPECT_EQ(lines.size(), 12);  // eleven lines and the closing line end

    // No program starts: each command says so, with what the shell port tells of the failure,
    // or the file when it cannot tell.
    gl.wizard.resultsWindow = ResultsWindow::Same;
    shell->succeed = false;
    shell->failure = "xdg-open " + work + "search.html\r\nended with exit code 3";
    messages->shown.clear();
    searchOutputs::PreviewSearchEngine(nullptr);
    shell->failure.clear();
    searchOutputs::ViewSearchEngineHTML();
    EXPECT_EQ(messages->texts(),
              QStringList({"The browser could not be started to preview the search engine:\r\n\r\nxdg-open " + work +
                               "search.html\r\nended with exit code 3",
                           "No program could be started to show the HTML of the search engine:\r\n\r\n" + work +
                               "search.txt"}));
    shell->succeed = true;

    // A configuration saved without a suffix gets ".qmc"; one of that name already there is
    // replaced only when the user agrees. A name with a suffix of its own is kept.
    files->save = dir.filePath("site");
    searchOutputs::SaveConfiguration();
    EXPECT_FALSE(QFile::exists(dir.filePath("site")));
    EXPECT_TRUE(readAll(dir.filePath("site.qmc")).startsWith("[MajorVersion]"));
    QFile(dir.filePath("site.qmc")).open(QIODevice::WriteOnly);
    messages->shown.clear();
    messages->answers = {MessagePort::Answer::No, MessagePort::Answer::Yes};
    searchOutputs::SaveConfiguration();
    EXPECT_EQ(readAll(dir.filePath("site.qmc")), "");
    searchOutputs::SaveConfiguration();
    EXPECT_TRUE(readAll(dir.filePath("site.qmc")).startsWith("[MajorVersion]"));
    ASSERT_EQ(messages->shown.size(), 2);
    EXPECT_EQ(messages->shown[0].text, dir.filePath("site.qmc") + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(messages->shown[0].buttons, MessagePort::Buttons::YesNo);
    files->save = dir.filePath("site.conf");
    searchOutputs::SaveConfiguration();
    EXPECT_TRUE(QFile::exists(dir.filePath("site.conf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("site.conf.qmc")));

    // A configuration that cannot be saved: the message names the file and the reason.
    messages->shown.clear();
    files->save = dir.filePath("missing-folder/site.qmc");
    searchOutputs::SaveConfiguration();
    EXPECT_EQ(messages->texts(), QStringList({"The configuration was not saved to " + files->save +
                                              ":\r\nNo such file or directory"}));
    EXPECT_EQ(messages->shown.value(0).icon, MessagePort::Icon::Exclamation);
}

}  // namespace
}  // namespace quill
