// The wizard driven as a user drives it: buttons, View menu, Finish and the indexing run, with
// a scripted crawl and generator, the real routines and the (isolated) per-user store.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "WizardFakes.h"
#include "alter/LinkConversion.h"
#include "alter/LinkToRelative.h"
#include "settings/IndexScans.h"
#include "generator/SearchPage.h"
#include "generator/SearchScript.h"
#include "indexer/Crawler.h"
#include "settings/Config.h"
#include "settings/SettingsStore.h"

namespace quill {
namespace {

using test::FakeEngine;
using test::RecordingMessages;
using Answer = MessagePort::Answer;

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<RecordingMessages>();
        g().ports.messages = messages;
        engine.crawl.addresses = {"http://example.org/index.html", "http://example.org/a.html",
                                  "http://example.org/b.html"};
        main = std::make_unique<MainController>(engine.services());
    }
    void TearDown() override { main.reset(); }

    void setAddress(const QString &a) {
        g().wizard.setStartAddress(a, g().flags);
        main->PageCheck(WizardPage::Address);
    }
    // Whole website with an address, standing on `page`.
    void walkTo(WizardPage page) {
        main->pressNext();
        setAddress("http://example.org/index.html");
        for (int guard = 0; main->page() != page && guard < 12; ++guard) main->pressNext();
        ASSERT_EQ(main->page(), page);
    }
    QString captionOf(WizardPage page) { return g().titlePrefix + WizardSteps::stepName(page); }

    FakeEngine engine;
    std::shared_ptr<RecordingMessages> messages;
    std::unique_ptr<MainController> main;
};

TEST_F(WizardTest, NextAndBackFollowTheMethodsPageOrderWithCaptions) {
    EXPECT_EQ(main->caption, g().titlePrefix + "1 - Index Method");
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::Address);
    EXPECT_FALSE(main->buttons.next) << "no address yet";
    setAddress("http://example.org/index.html");
    const QList<WizardPage> forward{WizardPage::Scope, WizardPage::ResultsWindow, WizardPage::Settings, WizardPage::Templates, WizardPage::Formatting, WizardPage::CreateIndexes, WizardPage::EditIndexes, WizardPage::Finished};
    for (WizardPage expected : forward) {
        ASSERT_TRUE(main->buttons.next) << "on page " << pageNumber(main->page());
        main->pressNext();
        EXPECT_EQ(main->page(), expected);
        EXPECT_EQ(main->caption, captionOf(expected));
    }
    EXPECT_EQ(main->caption, g().titlePrefix + "10 - Finished");
    EXPECT_FALSE(main->buttons.next);
    EXPECT_EQ(main->buttons.finishCaption, "&Restart");
    const QList<WizardPage> backward{WizardPage::EditIndexes, WizardPage::CreateIndexes, WizardPage::Formatting, WizardPage::Templates, WizardPage::Settings, WizardPage::ResultsWindow, WizardPage::Scope, WizardPage::Address, WizardPage::Method, WizardPage::Method};
    for (WizardPage expected : backward) {
        main->pressBack();
        EXPECT_EQ(main->page(), expected);
    }
    EXPECT_EQ(engine.crawl.runs, 1) << "Back never starts a run";

    // Individual pages: 0, 1, 4 ... and Back from 4 to 1.
    main->selectMethod(1);
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::PageList);
    EXPECT_EQ(main->caption, g().titlePrefix + "2,3 - Add Individual Pages");
    EXPECT_FALSE(main->buttons.next);
    g().wizard.pageList << "/site/a.html";
    main->PageCheck(WizardPage::PageList);
    EXPECT_TRUE(main->buttons.next && main->buttons.finish && main->buttons.remove);
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::ResultsWindow);
    main->pressBack();
    EXPECT_EQ(main->page(), WizardPage::PageList);
    for (WizardPage expected : {WizardPage::ResultsWindow, WizardPage::Settings, WizardPage::Templates, WizardPage::Formatting, WizardPage::CreateIndexes, WizardPage::EditIndexes, WizardPage::Finished}) {
        main->pressNext();
        EXPECT_EQ(main->page(), expected);
    }
}

TEST_F(WizardTest, FirstPageOpensAConfigurationOrSaysWhy) {
    engine.loadableConfigs << "/cfg/good.qmc";
    engine.onLoad = [] {
        g().wizard.setMethod(IndexMethod::IndividualPages, g().flags);
        g().flags.individualPages = true;
    };
    main->selectMethod(2);
    EXPECT_FALSE(main->buttons.next);
    EXPECT_FALSE(main->buttons.finish);
    EXPECT_FALSE(main->viewMenu.enabled[1]);

    main->pressNext();  // Next is off, but a keyboard press still reaches the step machine
    EXPECT_EQ(main->page(), WizardPage::Method);
    EXPECT_EQ(messages->texts(), QStringList{"Please choose a configuration file"});

    main->setConfigPath("/cfg/missing.qmc");
    EXPECT_TRUE(main->buttons.next && main->buttons.finish);
    g().flags.navigateActive = true;
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::Method);
    EXPECT_FALSE(g().flags.configOpened);
    EXPECT_FALSE(g().flags.navigateActive);
    EXPECT_EQ(messages->texts().last(), "Could not open file /cfg/missing.qmc");

    messages->shown.clear();
    g().flags.batchRun = true;
    main->pressNext();
    EXPECT_TRUE(messages->shown.isEmpty()) << "a command-line run shows no box";
    g().flags.batchRun = false;

    main->setConfigPath("/cfg/good.qmc");
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::PageList) << "the loaded configuration chose individual pages";
    EXPECT_TRUE(g().flags.configLoaded);
    EXPECT_TRUE(main->buttons.back);
}

TEST_F(WizardTest, FirstPageOptionsLabelsAndOpenButton) {
    const QList<std::pair<int, IndexMethod>> labels{{1, IndexMethod::WholeSite},
                                                    {3, IndexMethod::IndividualPages},
                                                    {4, IndexMethod::OpenConfiguration},
                                                    {5, IndexMethod::OpenConfiguration},
                                                    {2, IndexMethod::WholeSite}};
    for (auto [label, method] : labels) {
        main->methodLabelClick(label);
        EXPECT_EQ(g().wizard.method, method) << label;
    }
    g().flags.indexesStale = false;
    main->pressOpenConfiguration([] { return QString(); });
    EXPECT_EQ(g().wizard.method, IndexMethod::OpenConfiguration) << "also when cancelled";
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_TRUE(g().wizard.configPath.isEmpty());
    EXPECT_FALSE(main->buttons.next);
    main->pressOpenConfiguration([] { return QStringLiteral("/cfg/a.qmc"); });
    EXPECT_EQ(g().wizard.configPath, "/cfg/a.qmc");
    EXPECT_TRUE(main->buttons.next && main->buttons.finish);
}

TEST_F(WizardTest, AddressPageAsksAboutWwwAndConvertsFileAddresses) {
    struct Case {
        QString typed;
        QList<Answer> answers;
        bool batch;
        QString expected;
        bool asked;
        bool relativeLinks;
        bool navigateActive;
    };
    const QList<Case> cases{
        {"  www.example.org  ", {Answer::Yes}, false, "http://www.example.org", true, false, true},
        {"WWW.example.org", {Answer::No}, false, "WWW.example.org", true, true, false},
        {"www.example.org", {}, true, "www.example.org", false, true, true},
        {"ww ", {}, false, "ww ", false, true, true},  // too short to be trimmed or asked about
        {"www", {}, false, "www", false, true, true},
        {"file:///srv/site/index.html", {}, false, "/srv/site/index.html", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        resetGlobals();
        g().ports.messages = messages;
        messages->shown.clear();
        messages->answers.assign(c.answers.begin(), c.answers.end());
        main = std::make_unique<MainController>(engine.services());
        main->pressNext();
        g().wizard.startAddress = c.typed;  // as loaded, before any change handling
        main->PageCheck(WizardPage::Address);
        g().flags.batchRun = c.batch;
        g().flags.navigateActive = true;
        main->pressNext();
        EXPECT_EQ(main->page(), WizardPage::Scope);
        EXPECT_EQ(g().wizard.startAddress, c.expected);
        EXPECT_EQ(!messages->shown.isEmpty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(messages->shown[0].text,
                      "This looks like an address on the Internet.\r\nIf so it must be prefaced "
                      "with \"http://\"\r\nDo you wish to do this?");
        }
        EXPECT_EQ(g().wizard.useRelativeLinks, c.relativeLinks);
        EXPECT_EQ(g().flags.navigateActive, c.navigateActive);
    }
}

TEST_F(WizardTest, AllDomainsWithAbsoluteLinksWarnsOnceAndMovesOn) {
    struct Case {
        CrawlScope scope;
        QString setting43;
        bool batch;
        bool warned;
    };
    const QList<Case> cases{{CrawlScope::AllPages, "Yes", false, true},
                            {CrawlScope::AllPages, "No", false, false},
                            {CrawlScope::ThisDomain, "Yes", false, false},
                            {CrawlScope::AllPages, "Yes", true, false}};
    for (const Case &c : cases) {
        walkTo(WizardPage::Scope);
        messages->shown.clear();
        g().wizard.scope = c.scope;
        g().advanced[AdvancedSettings::AbsoluteLinks] = c.setting43;
        g().advanced[AdvancedSettings::WebsiteAddress] = "http://example.org/";
        g().flags.batchRun = c.batch;
        main->pressNext();
        EXPECT_EQ(main->page(), WizardPage::ResultsWindow);
        EXPECT_EQ(messages->shown.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_TRUE(messages->shown[0].text.startsWith(
                "Absolute links to http://example.org/ will be generated.\r\n"));
        }
        g().flags.batchRun = false;
        while (main->page() != WizardPage::Method) main->pressBack();
    }
}

TEST_F(WizardTest, FinishFromEachStepIndexesWhenNeededAndEndsFinished) {
    for (WizardPage start : {WizardPage::Address, WizardPage::Scope, WizardPage::ResultsWindow, WizardPage::Settings, WizardPage::Templates, WizardPage::Formatting}) {
        SCOPED_TRACE(pageNumber(start));
        resetGlobals();
        g().ports.messages = messages;
        engine.crawl.runs = 0;
        engine.builds = 0;
        main = std::make_unique<MainController>(engine.services());
        walkTo(start);
        main->pressFinish();
        EXPECT_EQ(main->page(), WizardPage::Finished);
        EXPECT_EQ(engine.crawl.runs, 1);
        EXPECT_EQ(engine.builds, 1);
        EXPECT_FALSE(g().flags.finishRun);
        EXPECT_TRUE(g().flags.treeRebuildPending) << "the tree page was skipped";
        EXPECT_EQ(engine.treeBuilds, 0);
        EXPECT_TRUE(main->buttons.finish);
        EXPECT_EQ(main->sizeLabel, MainController::sizeLabelText(script::BuiltPageSize(u"\r\n")));
    }
    // With valid indexes Finish on 7 or 8 goes straight to 9 without a new run.
    main->pressBack();
    main->pressBack();
    EXPECT_EQ(main->page(), WizardPage::CreateIndexes);
    main->pressFinish();
    EXPECT_EQ(main->page(), WizardPage::Finished);
    main->pressBack();
    EXPECT_EQ(main->page(), WizardPage::EditIndexes);
    main->pressFinish();
    EXPECT_EQ(main->page(), WizardPage::Finished);
    EXPECT_EQ(engine.crawl.runs, 1);

    // Finish on the Finished page restarts the project.
    main->pressFinish();
    EXPECT_EQ(main->page(), WizardPage::Method);
    EXPECT_EQ(main->buttons.finishCaption, "&Finish");
}

TEST_F(WizardTest, FinishOnTheFirstPageLoadsTheConfigurationAndRuns) {
    engine.loadableConfigs << "/cfg/site.qmc";
    engine.onLoad = [] {
        g().wizard.setMethod(IndexMethod::WholeSite, g().flags);
        g().wizard.setStartAddress("http://example.org/index.html", g().flags);
    };
    main->selectMethod(2);
    main->pressFinish();
    EXPECT_EQ(messages->texts(), QStringList{"Please choose a configuration file"});
    EXPECT_EQ(main->page(), WizardPage::Method);
    main->setConfigPath("/cfg/site.qmc");
    main->pressFinish();
    EXPECT_TRUE(g().flags.configLoaded);
    EXPECT_EQ(main->page(), WizardPage::Finished);
    EXPECT_EQ(g().index.count(), 3);
}

TEST_F(WizardTest, StopBackAndCloseDuringACrawl) {
    // Stop: the run completes with the pages so far.
    engine.crawl.afterPage = [this](int n) { if (n == 1) main->pressStop(); };
    walkTo(WizardPage::Formatting);
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::CreateIndexes);
    EXPECT_EQ(g().index.count(), 1);
    EXPECT_EQ(g().flags.indexState, IndexState::Finished);
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_TRUE(g().flags.treeRebuildPending);
    EXPECT_TRUE(main->buttons.next && main->buttons.rebuild && !main->buttons.stop);
    EXPECT_EQ(main->statusLabel, "Finished Creating Indexes");
    EXPECT_TRUE(main->restartEnabled);

    // Back: the run is cancelled, Next on page 6 is refused until the crawl has returned.
    engine.crawl.afterPage = [this](int n) {
        if (n != 1) return;
        main->pressBack();
        EXPECT_EQ(g().flags.indexState, IndexState::Cancelling);
        EXPECT_EQ(main->page(), WizardPage::Formatting);
        main->pressNext();
        EXPECT_EQ(main->page(), WizardPage::Formatting);
        EXPECT_TRUE(main->restartEnabled) << "a refused Next still ends with its last step";
    };
    main->pressRebuild();
    EXPECT_EQ(main->page(), WizardPage::Formatting);
    EXPECT_EQ(g().flags.indexState, IndexState::Idle);
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_TRUE(messages->texts().last().startsWith("The application is still attempting to cancel"));
    EXPECT_TRUE(main->restartEnabled);
    EXPECT_FALSE(main->viewMenu.enabled[8]);

    // The next arrival at page 7 indexes again; closing the window mid-crawl ends MoveNext at once.
    engine.crawl.afterPage = [this](int) { main->close(); };
    main->pressNext();
    EXPECT_EQ(engine.crawl.runs, 3);
    EXPECT_EQ(g().flags.indexState, IndexState::Indexing) << "no flag is touched after a close";
    EXPECT_FALSE(main->restartEnabled);
    EXPECT_EQ(g().index.field(1, IndexTable::Url), "http://example.org/index.html");

    // File > Restart during a crawl ends it and leaves a new project on page 0.
    resetGlobals();
    g().ports.messages = messages;
    main = std::make_unique<MainController>(engine.services());
    engine.crawl.afterPage = [this](int) { main->fileRestart(); };
    walkTo(WizardPage::Formatting);
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::Method);
    EXPECT_EQ(g().flags.indexState, IndexState::Idle);
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_EQ(g().index.count(), 1);
}

// A new configuration empties the views of every controller, whoever listened first and
// whichever controller went first.
TEST_F(WizardTest, ANewProjectEmptiesTheViewsWhateverWasBuiltFirst) {
    int otherListener = 0;
    auto other = g().onProjectReset.connect([&] { ++otherListener; });
    int trees = 0;
    WizardServices s = engine.services();
    s.clearTree = [&] { ++trees; };
    auto second = std::make_unique<MainController>(s);
    main.reset();
    engine.crawl.rows = {"http://example.org/"};
    config::ResetConfig();
    EXPECT_EQ(trees, 1);
    EXPECT_TRUE(engine.crawl.rows.isEmpty());
    EXPECT_EQ(otherListener, 1);
    second.reset();
    config::ResetConfig();
    EXPECT_EQ(trees, 1) << "a controller that went is not called";
    EXPECT_EQ(otherListener, 2);
    main = std::make_unique<MainController>(engine.services());
}

TEST_F(WizardTest, LocalPagesGetFileAddressesAndTheTreePageAsks) {
    engine.crawl.addresses = {"/srv/site/index.html", "http://me:pw@example.org/x.html"};
    walkTo(WizardPage::CreateIndexes);
    EXPECT_EQ(g().index.field(1, IndexTable::Url), "file:///srv/site/index.html");
    messages->answers = {Answer::No, Answer::No};
    g().flags.navigateActive = true;
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::EditIndexes);
    ASSERT_EQ(messages->shown.size(), 2);
    EXPECT_TRUE(messages->shown[0].text.startsWith("The index contains absolute links"));
    EXPECT_TRUE(messages->shown[1].text.startsWith("The index contains password information"));
    EXPECT_FALSE(g().flags.navigateActive);
    EXPECT_EQ(engine.treeBuilds, 1);
    EXPECT_FALSE(g().flags.treeRebuildPending);
    main->pressBack();
    main->pressNext();
    EXPECT_EQ(engine.treeBuilds, 1) << "one tree build per run";
    EXPECT_EQ(messages->shown.size(), 2);
    main->pressNext();
    EXPECT_TRUE(g().engineText.contains("me:pw@")) << "the user chose to keep them";
}

TEST_F(WizardTest, PasswordsNeverReachAPageTheUserWasNotAskedAbout) {
    engine.crawl.addresses = {"http://me:secret@example.org/index.html",
                              "https://bob:pw@example.org/a.html"};
    walkTo(WizardPage::Scope);
    main->pressFinish();
    ASSERT_EQ(main->page(), WizardPage::Finished);
    EXPECT_TRUE(messages->shown.isEmpty());
    EXPECT_FALSE(g().engineText.contains("secret"));
    EXPECT_FALSE(g().engineText.contains("bob:pw"));
    EXPECT_EQ(g().index.field(1, IndexTable::Url), "http://example.org/index.html");
}

TEST_F(WizardTest, FinishedPageStoresThePendingEditAndShowsTheSize) {
    walkTo(WizardPage::EditIndexes);
    main->treeEditor = {2, int(IndexTable::Title), true, QStringLiteral("  New <title>")};
    main->pressNext();
    EXPECT_EQ(g().index.field(2, IndexTable::Title), "New &lt;title&gt;");
    EXPECT_FALSE(main->treeEditor.editPending);
    EXPECT_EQ(main->focus, "preview");
    const int builds = engine.builds;
    main->pressBack();
    main->pressNext();
    EXPECT_EQ(engine.builds, builds) << "no regeneration without a change";

    for (auto [chars, kb] : {std::pair{1536, 2}, {2560, 2}, {500, 0}})
        EXPECT_EQ(MainController::sizeLabelText(chars),
                  QStringLiteral("Quillmaze has successfully created the \"search.html\" search "
                                 "engine file.  (%1 KB)").arg(kb));
    // A page past the size at which visitors wait says so on a line of its own, once.
    const qsizetype big = script::SlowPageBytes + 1;
    EXPECT_EQ(MainController::sizeLabelText(big),
              MainController::sizeLabelText(500).replace("(0 KB)", QStringLiteral("(%1 KB)").arg(20480)) +
                  '\n' + script::SlowPageNotice(big));
    EXPECT_EQ(MainController::sizeLabelText(big).count("Specify Maximum Size of Search Engine"), 1);
}

// The Finished step measures the page in the bytes Save writes, not in characters: a page of
// 7.5 million Chinese characters is 22.5 million bytes, past the size at which visitors wait.
TEST_F(WizardTest, TheFinishedLineMeasuresThePageInBytesAsWritten) {
    g().engineText = QString(7'500'000, QChar(0x4E2D));
    const qint64 bytes = 3 * 7'500'000 + 2;  // and the line end
    EXPECT_EQ(script::BuiltPageSize(u"\r\n"), bytes);
    const QString line = main->pageLabelText();
    EXPECT_TRUE(line.startsWith(MainController::sizeLabelText(500).replace("(0 KB)", "(21973 KB)") + '\n'))
        << line.toStdString();
    EXPECT_TRUE(line.contains(script::SlowPageNotice(bytes)));
    EXPECT_TRUE(script::SlowPageNotice(bytes).startsWith("The search page is 21.5 MB:"));
}

TEST_F(WizardTest, GoToStepPressesOnlyEnabledButtons) {
    main->GoToStep(9);
    EXPECT_EQ(main->page(), WizardPage::Address) << "Next is off while the address is empty";
    EXPECT_TRUE(g().flags.navigateActive);
    setAddress("http://example.org/index.html");
    main->GoToStep(9);
    EXPECT_EQ(main->page(), WizardPage::Finished);
    EXPECT_EQ(engine.crawl.runs, 1);
    main->GoToStep(5);
    EXPECT_EQ(main->page(), WizardPage::Templates);
    EXPECT_TRUE(main->viewMenu.checked[5]);

    // Individual pages: page 1 stands for items 1 and 2.
    main->GoToStep(0);
    main->selectMethod(1);
    main->pressNext();
    g().wizard.pageList << "/site/a.html";
    main->PageCheck(WizardPage::PageList);
    main->GoToStep(3);
    EXPECT_EQ(main->page(), WizardPage::ResultsWindow);
    main->GoToStep(0);
    EXPECT_EQ(main->page(), WizardPage::Method);

    // A question on the way ends the jump after the press that asked.
    resetGlobals();
    g().ports.messages = messages;
    engine.crawl.addresses = {"/srv/site/index.html"};
    main = std::make_unique<MainController>(engine.services());
    walkTo(WizardPage::Formatting);
    main->GoToStep(9);
    EXPECT_EQ(main->page(), WizardPage::EditIndexes);
}

TEST_F(WizardTest, CheckLastPageBringsTheCurrentPageUpToDate) {
    walkTo(WizardPage::Finished);
    g().flags.engineStale = true;
    main->CheckLastPage();
    EXPECT_EQ(engine.builds, 2);
    EXPECT_FALSE(g().flags.engineStale);
    EXPECT_EQ(main->page(), WizardPage::Finished);

    g().flags.indexesStale = true;
    main->CheckLastPage();
    EXPECT_EQ(main->page(), WizardPage::CreateIndexes);
    EXPECT_EQ(engine.crawl.runs, 2);
    EXPECT_FALSE(g().flags.indexesStale);
}

TEST_F(WizardTest, ViewMenuFollowsMethodAndInput) {
    struct Case {
        int method;
        QString address;
        int listed;
        bool configLoaded;
        QString enabled0to9;
    };
    const QList<Case> cases{
        {0, "", 0, false, "1100000000"},
        {0, "http://example.org/", 0, false, "1111111100"},
        {1, "", 1, false, "1101111100"},
        {1, "", 0, false, "1100000000"},
        {2, "", 0, false, "1000000000"},
        {2, "", 0, true, "1111111100"},
    };
    for (const Case &c : cases) {
        g().wizard.startAddress = c.address;
        g().wizard.pageList.clear();
        for (int i = 0; i < c.listed; ++i) g().wizard.pageList << "/p.html";
        g().flags.configLoaded = c.configLoaded;
        main->selectMethod(c.method);
        QString got;
        for (bool on : main->viewMenu.enabled) got += on ? '1' : '0';
        EXPECT_EQ(got, c.enabled0to9) << c.method << " " << c.address.toStdString();
        EXPECT_EQ(std::count(main->viewMenu.checked.begin(), main->viewMenu.checked.end(), true), 1);
    }
}

TEST_F(WizardTest, SearchEngineMenuFollowsIndexesAndEngine) {
    const ToolsMenuState off;
    EXPECT_EQ(main->toolsMenu, off);
    engine.crawl.addresses.clear();
    walkTo(WizardPage::CreateIndexes);
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_EQ(main->toolsMenu, off) << "a run without pages";
    EXPECT_FALSE(main->viewMenu.enabled[8] || main->viewMenu.enabled[9]);
    EXPECT_FALSE(main->buttons.next);

    engine.crawl.addresses = {"http://example.org/index.html"};
    main->pressRebuild();
    ToolsMenuState stale;
    stale.rebuildSearchEngine = stale.alterIndexes = true;
    EXPECT_EQ(main->toolsMenu, stale);
    EXPECT_TRUE(main->viewMenu.enabled[9]);
    main->GoToStep(9);
    ToolsMenuState built{false, true, true, true, true, true, true, true};
    EXPECT_EQ(main->toolsMenu, built);
}

TEST_F(WizardTest, RestartGivesANewProjectAndRemembersTheAddress) {
    walkTo(WizardPage::Finished);
    g().wizard.setScope(CrawlScope::AllPages, g().flags);
    g().wizard.setSearchTemplate("/t/search.html", g().flags);
    g().advanced.sortMode = 2;
    main->pressFinish();
    EXPECT_EQ(main->page(), WizardPage::Method);
    EXPECT_TRUE(g().wizard.startAddress.isEmpty());
    ASSERT_FALSE(g().wizard.recentAddresses.isEmpty());
    EXPECT_EQ(g().wizard.recentAddresses.first(), "http://example.org/index.html");
    EXPECT_EQ(g().wizard.scope, CrawlScope::ThisDomain);
    EXPECT_TRUE(g().wizard.searchTemplate.isEmpty());
    EXPECT_EQ(g().advanced.sortMode, 0);
    EXPECT_EQ(g().flags.indexState, IndexState::Idle);
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_EQ(main->buttons.finishCaption, "&Finish");
    EXPECT_FALSE(main->buttons.finish);
    EXPECT_FALSE(main->buttons.back);
    EXPECT_EQ(main->toolsMenu, ToolsMenuState{});
    QString got;
    for (bool on : main->viewMenu.enabled) got += on ? '1' : '0';
    EXPECT_EQ(got, "1100000000");
    EXPECT_EQ(g().index.count(), 3) << "the reset leaves the index alone";
}

TEST_F(WizardTest, StartPageExtensionJoinsTheStoredHtmlList) {
    struct Case {
        QString address;
        bool htmlGroupOn;
        QString storedAfter;
        bool read = true;  // whether the run read the start page
    };
    const QString stored = "html htm php";
    const QList<Case> cases{
        {"/srv/site/start.xyz", true, "html htm php xyz"},
        {"/srv/site/start.XYZ", true, "html htm php XYZ"},
        // Letter case counts: links to other ".PHP" pages are followed only once the list holds it.
        {"/srv/site/start.PHP", true, "html htm php PHP"},
        {"/srv/site/start.txt", true, stored},  // a text file type
        {"http://example.org/run.cgx?id=3", true, "html htm php cgx"},
        {"/srv/site/", true, stored},
        {"/srv/site/readme", true, stored},
        {"http://example.org", true, stored},
        // Just a host names the site's home page; a file's extension is its own, even a domain's.
        {"http://www.example.pl", true, stored},
        {"/srv/site/start.pl", true, "html htm php pl"},
        {"/srv/site/start.abc", false, "html htm php abc"},  // group off: nothing lost
        // The extension before the "?" of a file wget -m saved with its query.
        {"/srv/site/a.cgx%3Fx=1", true, "html htm php cgx"},
        {"/srv/site/p.html%3Fx=1", true, stored},
        // A start page the run could not read adds nothing, in memory either.
        {"/srv/site/missing.xyz", true, stored, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        userSettings::WriteSetting("Options", "HTML Files", stored);
        g().fileTypes.htmlExtensions = c.htmlGroupOn ? "html htm" : "";  // memory may lag the store
        g().fileTypes.indexHtmlFiles = c.htmlGroupOn;
        g().fileTypes.textExtensions = "txt";
        engine.crawl.addresses = c.read ? QStringList{"/srv/site/index.html"} : QStringList{};
        main->pressNext();
        setAddress(c.address);
        main->pressFinish();
        EXPECT_EQ(userSettings::ReadSetting("Options", "HTML Files"), c.storedAfter);
        if (!c.htmlGroupOn) { EXPECT_TRUE(g().fileTypes.htmlExtensions.isEmpty()); }
        if (!c.read) { EXPECT_EQ(g().fileTypes.htmlExtensions, "html htm"); }
        main->fileRestart();
    }
}

}  // namespace
}  // namespace quill

// The same presses on the real indexer and generator, over the example site on disk; a user's
// press arrives while the crawl lets events run.
namespace quill {
namespace {

class RealEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<test::RecordingMessages>();
        g().ports.messages = messages;
        pump = std::make_shared<test::CountingPump>();
        // The first pump inside the crawl presses (the run also lets events run once before it
        // starts).
        pump->onPump = [this](long long) {
            if (g().flags.indexState == IndexState::Indexing && ++pumpsInCrawl == 1 && press) press();
        };
        userSettings::LoadFileTypeSettings();
        IndexAdmin().pumpIntervalMs = 0;
        main = std::make_unique<MainController>();
        main->pressNext();
        g().wizard.setStartAddress(QStringLiteral(QUILL_SOURCE_DIR "/examples/site/index.html"),
                                   g().flags);
        main->PageCheck(WizardPage::Address);
        g().ports.events = pump;  // from here on a press waits for the crawl's first pump
    }
    void TearDown() override { main.reset(); }
    std::shared_ptr<test::RecordingMessages> messages;
    std::shared_ptr<test::CountingPump> pump;
    std::function<void()> press;
    int pumpsInCrawl = 0;
    std::unique_ptr<MainController> main;
};

TEST_F(RealEngineTest, FinishIndexesTheSiteAndGeneratesThePage) {
    main->pressFinish();
    EXPECT_EQ(main->page(), WizardPage::Finished);
    EXPECT_EQ(g().index.count(), 4);
    const QString firstUrl = g().index.field(1, IndexTable::Url);
    EXPECT_TRUE(firstUrl.startsWith("index.html") || firstUrl.startsWith("file:///"));
    EXPECT_TRUE(g().engineText.contains("caraway"));
    EXPECT_EQ(main->sizeLabel, MainController::sizeLabelText(script::BuiltPageSize(u"\r\n")));
    EXPECT_TRUE(messages->shown.isEmpty()) << messages->texts().join('|').toStdString();
}

// A crawl from disk without relative links stores each page as a file URL, the start page by
// its default file: what step 9's question, tool 10 and tool 11 go by. Tool 10 finds the links
// to local files and can convert them; tool 11 finds no relative link to prefix.
TEST_F(RealEngineTest, WithoutRelativeLinksPagesFromDiskGetFileAddresses) {
    g().wizard.useRelativeLinks = false;
    main->pressFinish();
    ASSERT_EQ(main->page(), WizardPage::Finished);
    const QString site = QStringLiteral("file://" QUILL_SOURCE_DIR "/examples/site/");
    QStringList urls;
    for (int n = 1; n <= g().index.count(); ++n) urls << g().index.field(n, IndexTable::Url);
    EXPECT_EQ(urls, QStringList({site + "index.html", site + "menu.html", site + "about.html",
                                 site + "visit/hours.html"}))
        << urls.join(' ').toStdString();
    EXPECT_TRUE(indexScans::AnyLocalFilePages());
    EXPECT_FALSE(indexScans::AnyRelativePages());
    messages->shown.clear();
    alter::TestConvertAbsoluteLinks(g().index);
    alter::TestConvertRelativeLinks(g().index);
    EXPECT_EQ(messages->texts(), QStringList({"There are 4 absolute links pointing to Hard Disk/CD/DVD.",
                                              "There are no relative links."}));
    alter::LinkConverterModel converter(g().index);
    EXPECT_EQ(converter.rows().size(), 4);
}

TEST_F(RealEngineTest, StopEndsTheCrawlAsACompletedRun) {
    int pagesAtStop = -1;
    press = [&] {
        pagesAtStop = g().index.count();
        main->pressStop();
    };
    main->pressFinish();
    // The first pump of the run comes as the search for the first row lets events run, before
    // the row is read; the loop test after the search sees Stop, so no page is read and the row
    // stays waiting. The run still counts as completed: with nothing indexed, Finish stays on
    // "8 - Create Indexes" with its finished label instead of going on to build a page.
    EXPECT_EQ(pagesAtStop, 0);
    EXPECT_EQ(g().index.count(), 0);
    EXPECT_EQ(IndexAdmin().queue().row(1).status(), "To Be Indexed");
    EXPECT_EQ(g().flags.indexState, IndexState::Finished);
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_EQ(main->page(), WizardPage::CreateIndexes);
    EXPECT_EQ(main->statusLabel, "Finished Creating Indexes");
    EXPECT_TRUE(g().engineText.isEmpty());
}

TEST_F(RealEngineTest, BackCancelsTheCrawlAndTheNextArrivalIndexesAgain) {
    press = [this] { main->pressBack(); };
    main->pressFinish();
    EXPECT_EQ(main->page(), WizardPage::Formatting);
    EXPECT_EQ(g().flags.indexState, IndexState::Idle);
    EXPECT_TRUE(g().flags.indexesStale);
    press = nullptr;
    main->pressNext();
    EXPECT_EQ(main->page(), WizardPage::CreateIndexes);
    EXPECT_EQ(g().index.count(), 4);
    EXPECT_TRUE(main->buttons.next);
}

}  // namespace
}  // namespace quill
