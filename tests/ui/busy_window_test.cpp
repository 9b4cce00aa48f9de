// The window while long work runs inside a press: each long operation, with each thing a user can
// do at an event turn inside it. The action is refused (its control disabled, or the window
// blocked by the operation's own dialog) or done, nothing crashes, and the index is whole or as
// the action left it.
#include <gtest/gtest.h>

#include "FreshWindow.h"
#include "FixtureServer.h"
#include "KeyInput.h"
#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "TestFiles.h"
#include "alter/ui/AlterIndexesDialog.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/ui/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace quill {
namespace {

enum class Operation { CrawlFromDisk, CrawlOverHttp, DocumentConversion, PageBuild, TreeFill, AlterTool };
enum class Action { Close, Stop, Back, Restart, Rebuild, Options, AdvancedSettings, SaveConfiguration };

const char *name(Operation o) {
    constexpr const char *names[] = {"CrawlFromDisk", "CrawlOverHttp", "DocumentConversion", "PageBuild",
                                     "TreeFill",      "AlterTool"};
    return names[int(o)];
}
const char *name(Action a) {
    constexpr const char *names[] = {"Close", "Stop", "Back", "Restart", "Rebuild", "Options", "AdvancedSettings",
                                     "SaveConfiguration"};
    return names[int(a)];
}

bool isCrawl(Operation o) {
    return o == Operation::CrawlFromDisk || o == Operation::CrawlOverHttp || o == Operation::DocumentConversion;
}

// The table: what each action does at an event turn of each operation. Stop and Back act on a
// crawl; closing the window acts on everything but a tool, whose dialog blocks the window; every
// other action waits for the work's end, its control disabled.
bool acts(Operation o, Action a) {
    switch (a) {
    case Action::Close: return o != Operation::AlterTool;
    case Action::Stop:
    case Action::Back: return isCrawl(o);
    default: return false;
    }
}

constexpr int kSitePages = 120;

// Page k links to pages 2k+1 and 2k+2: every page is reached, a few at a time. The body text
// is long enough for the phrase tools to let events run on the way.
QString writeSite(const QString &folder, bool withPdf) {
    const QString filler = QStringLiteral("lorem ipsum dolor sit amet ").repeated(700);
    for (int k = 0; k < kSitePages; ++k) {
        QString links;
        for (int child : {2 * k + 1, 2 * k + 2})
            if (child < kSitePages) links += QStringLiteral("<a href=\"p%1.html\">next</a> ").arg(child);
        if (k == 0 && withPdf) links += QStringLiteral("<a href=\"paper.pdf\">paper</a>");
        test::writeFile(QDir(folder).filePath(QStringLiteral("p%1.html").arg(k)),
                        QStringLiteral("<html><head><title>Page %1</title></head><body>%2<p>page %1 %3</p></body></html>")
                            .arg(k)
                            .arg(links, filler)
                            .toUtf8());
    }
    if (withPdf)
        QFile::copy(QStringLiteral(QUILL_SOURCE_DIR "/tests/indexer/fixtures/docs/paper.pdf"),
                    QDir(folder).filePath(QStringLiteral("paper.pdf")));
    return QDir(folder).filePath(QStringLiteral("p0.html"));
}

// The window's own event pump, and at the first event turn where the operation is under way,
// the test's action.
class TurnPump : public EventPump {
public:
    explicit TurnPump(std::shared_ptr<EventPump> inner) : inner_(std::move(inner)) {}
    void pump() override {
        inner_->pump();
        if (!armed || !inside || done || !inside()) return;
        done = true;
        action();
    }
    bool armed = false, done = false;
    std::function<bool()> inside;
    std::function<void()> action;

private:
    std::shared_ptr<EventPump> inner_;
};

class BusyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenFreshWindow();
        messages = std::make_shared<test::ScriptedMessagePort>(test::ScriptedMessagePort::Otherwise::YesToYesNo);
        g().ports.messages = messages;
        g().ports.files = std::make_shared<test::ScriptedFileDialogPort>();
        window->showTip = [](const QString &) {};
        window->showOptions = [this] { ++dialogsOpened; };
        window->showAdvancedSettings = [this] { ++dialogsOpened; };
        window->resize(640, 470);
        window->show();
        QApplication::processEvents();
        pump = std::make_shared<TurnPump>(g().ports.events);
        g().ports.events = pump;
    }
    void TearDown() override {
        pump->armed = false;
        window.reset();
    }

    template <class T> T *child(const QString &name) { return test::WindowChild<T>(*window, name); }
    WizardPage page() { return pageAt(window->findChild<QStackedWidget *>()->currentIndex()).value(); }
    // The crawl with Finish, on to the page build; the Finished page when it is through.
    void crawl(const QString &address) {
        child<QAbstractButton>("cmdNext")->click();
        test::typeInto(child<QComboBox>("w2cmb")->lineEdit(), address);
        child<QAbstractButton>("cmdFinish")->click();
    }
    int indexedRows() {
        int n = 0;
        for (const CrawlQueue::Row &r : IndexAdmin().queue().rows()) n += r.state == CrawlState::Indexed;
        return n;
    }

    // Does what the user does, if the control is there for the user: enabled, and the window not
    // blocked by a dialog of its own. True when it was.
    bool perform(Action a) {
        const QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != window.get()) return false;
        auto button = [this](const char *name) {
            auto *b = child<QAbstractButton>(QString::fromLatin1(name));
            if (!b->isEnabled()) return false;
            b->click();
            return true;
        };
        auto trigger = [](QAction *action) {
            if (!action->isEnabled()) return false;
            action->trigger();
            return true;
        };
        switch (a) {
        case Action::Close: return window->close();
        case Action::Stop: return button("cmdSkip");
        case Action::Back: return button("cmdBack");
        case Action::Restart: return trigger(child<QAction>("mnuMainFileRestart"));
        case Action::Rebuild: return trigger(child<QAction>("mnuMainToolsRebuildSearchEngine"));
        case Action::Options: return trigger(child<QAction>("mnuSearchEngineOptions"));
        case Action::AdvancedSettings: return trigger(child<QAction>("mnuViewAdvanced"));
        case Action::SaveConfiguration: return trigger(child<QAction>("mnuSearchEngineSaveConfiguration"));
        }
        return false;
    }

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<test::ScriptedMessagePort> messages;
    std::shared_ptr<TurnPump> pump;
    int dialogsOpened = 0;
};

class BusyWindowTest : public BusyWindow, public ::testing::WithParamInterface<std::tuple<Operation, Action>> {};

// Each row: the action, taken at an event turn inside the operation, is refused or done, and
// the index is whole or as the stop left it.
TEST_P(BusyWindowTest, RefusedOrDoneIndexWhole) {
    const auto [op, action] = GetParam();
    QTemporaryDir dir;
    const QString site = writeSite(dir.path(), op == Operation::DocumentConversion);
    const int sitePages = kSitePages + (op == Operation::DocumentConversion ? 1 : 0);
    std::optional<test::FixtureServer> server;

    bool acted = false;
    pump->action = [&] { acted = perform(action); };
    const auto progress = [] { return IndexAdmin().queue().count() > 3 && g().flags.indexState == IndexState::Indexing; };
    const QString phrase = QStringLiteral("dolor");

    if (op == Operation::CrawlFromDisk || op == Operation::CrawlOverHttp || op == Operation::DocumentConversion) {
        QString start = site;
        if (op == Operation::CrawlOverHttp) {
            server.emplace(test::FixtureServer::Options{.generatedPages = kSitePages});
            ASSERT_TRUE(server->running());
            start = server->url(QStringLiteral("/gen/0.html"));
        }
        pump->inside = progress;
        if (op == Operation::DocumentConversion)
            pump->inside = [] {
                for (const CrawlQueue::Row &r : IndexAdmin().queue().rows())
                    if (r.address.endsWith(QLatin1String(".pdf")) && CrawlStateUnderWay(r.state) &&
                        r.state != CrawlState::ToBeIndexed)
                        return true;
                return false;
            };
        pump->armed = true;
        crawl(start);
    } else {
        crawl(site);
        ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
        ASSERT_EQ(g().index.count(), sitePages);
        switch (op) {
        case Operation::PageBuild:
            // A step-5 box makes the page stale; Rebuild Search Engine builds it again.
            child<QCheckBox>("w3chk4")->click();
            pump->inside = [] { return g().flags.engineStale; };
            pump->armed = true;
            child<QAction>("mnuMainToolsRebuildSearchEngine")->trigger();
            break;
        case Operation::TreeFill:
            // The Finish straight to the last step left the tree to be filled on its step.
            pump->inside = [] { return g().flags.treeRebuildPending; };
            pump->armed = true;
            child<QAction>("mnuStep8")->trigger();
            break;
        case Operation::AlterTool:
            pump->inside = [] { return dynamic_cast<AlterIndexesDialog *>(QApplication::activeModalWidget()) != nullptr; };
            pump->armed = true;
            QTimer::singleShot(0, [&] {
                auto *dialog = dynamic_cast<AlterIndexesDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                test::typeInto(dialog->txtRemove, phrase);
                dialog->cmdRemove->click();
            });
            child<QAction>("mnuAlter5")->trigger();  // Remove Text Phrase
            break;
        default: break;
        }
    }
    pump->armed = false;

    ASSERT_TRUE(pump->done) << "the action had no turn inside the operation";
    EXPECT_EQ(acted, acts(op, action));
    const QString sizeLabel = child<QLabel>("w1lbl7")->text();
    const bool pageMade = sizeLabel.startsWith(QLatin1String("Quillmaze has successfully created"));

    if (action == Action::Close && acted) {
        // The window went; the work it interrupted ended without claiming a result, and the
        // index was emptied once it had returned.
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(g().index.count(), 0);
        if (op == Operation::PageBuild) {
            EXPECT_TRUE(g().flags.engineStale);
            EXPECT_FALSE(pageMade) << sizeLabel.toStdString();
        }
        if (op == Operation::TreeFill) {
            EXPECT_TRUE(g().flags.treeRebuildPending);
        }
        return;
    }
    if (action == Action::Stop && acted) {
        // The pages indexed before the stop, and the page built from them.
        EXPECT_EQ(g().index.count(), indexedRows());
        EXPECT_LT(g().index.count(), sitePages);
        EXPECT_EQ(page(), WizardPage::Finished);
        EXPECT_TRUE(pageMade) << sizeLabel.toStdString();
    } else if (action == Action::Back && acted) {
        EXPECT_EQ(page(), WizardPage::Formatting);
        EXPECT_EQ(g().flags.indexState, IndexState::Idle);
        EXPECT_LE(g().index.count(), indexedRows());
    } else {
        // Refused: the operation went through to its end, the project as it was.
        ASSERT_FALSE(acted);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dialogsOpened, 0);
        EXPECT_EQ(g().index.count(), sitePages);
        switch (op) {
        case Operation::TreeFill:
            EXPECT_EQ(page(), WizardPage::EditIndexes);
            EXPECT_FALSE(g().flags.treeRebuildPending);
            break;
        case Operation::AlterTool:
            for (int p = 1; p <= g().index.count(); ++p)
                EXPECT_FALSE(g().index.field(p, IndexTable::Content).toString().contains(phrase)) << p;
            break;
        default:
            EXPECT_EQ(page(), WizardPage::Finished);
            EXPECT_FALSE(g().flags.engineStale);
            EXPECT_TRUE(pageMade) << sizeLabel.toStdString();
        }
    }
    // The work over, the controls that would have changed it are there again.
    EXPECT_TRUE(child<QAction>("mnuSearchEngineOptions")->isEnabled());
    EXPECT_TRUE(child<QAction>("mnuViewAdvanced")->isEnabled());
    EXPECT_TRUE(child<QAction>("mnuMainFileRestart")->isEnabled());
}

// The window keeps its page whole and writes it in one piece: no event runs while it is written,
// so nothing can reach the window then.
TEST_F(BusyWindow, ThePageWriteLetsNoEventRun) {
    QTemporaryDir dir;
    crawl(writeSite(dir.path(), false));
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    auto files = std::make_shared<test::ScriptedFileDialogPort>();
    files->save = dir.filePath(QStringLiteral("search.html"));
    g().ports.files = files;
    pump->inside = [] { return true; };
    pump->action = [] {};
    pump->armed = true;
    child<QAbstractButton>("cmdSaveXP")->click();
    EXPECT_GT(QFileInfo(files->save).size(), 1000);
    EXPECT_FALSE(pump->done);
}

INSTANTIATE_TEST_SUITE_P(
    Busy, BusyWindowTest,
    ::testing::Combine(::testing::Values(Operation::CrawlFromDisk, Operation::CrawlOverHttp, Operation::DocumentConversion,
                                         Operation::PageBuild, Operation::TreeFill, Operation::AlterTool),
                       ::testing::Values(Action::Close, Action::Stop, Action::Back, Action::Restart, Action::Rebuild,
                                         Action::Options, Action::AdvancedSettings, Action::SaveConfiguration)),
    [](const auto &info) {
        return std::string(name(std::get<0>(info.param))) + "_" + name(std::get<1>(info.param));
    });

}  // namespace
}  // namespace quill
