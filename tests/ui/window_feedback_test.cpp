// What the window tells the user while it works, driven as a user drives it on the offscreen
// platform: the tip about links from a site's root met in a crawl from disk, the Finished step's
// line while the page is finalized, a browser that fails only after a while or not at all (for
// Preview, the list of unindexed pages, Online Support and F1), and the progress list's pictures
// of each page's file type and outcome.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "FreshWindow.h"
#include "FixtureServer.h"
#include "KeyInput.h"
#include "ScriptedMessages.h"
#include "TestFiles.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/WizardSteps.h"
#include "wizard/ui/IndexTreeView.h"
#include "wizard/ui/MainWindow.h"
#include "wizard/ui/ProgressList.h"
#include "wizard/ui/WidgetPorts.h"
#include "wizard/ui/WindowTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace quill {
namespace {

// A window as the program opens it, with the message boxes recorded (No to a question).
struct Window {
    Window() {
        window = test::OpenFreshWindow();
        messages = std::make_shared<test::ScriptedMessagePort>(test::ScriptedMessagePort::Otherwise::NoToYesNo);
        g().ports.messages = messages;
        window->resize(640, 470);
        window->show();
        QApplication::processEvents();
    }
    template <class T> T *child(const QString &name) { return test::WindowChild<T>(*window, name); }
    void click(const QString &name) {
        auto *b = child<QAbstractButton>(name);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }
    // From the first step: the whole site from this start address, Finish.
    void crawl(const QString &start) {
        click(QStringLiteral("cmdNext"));
        test::typeInto(child<QComboBox>(QStringLiteral("w2cmb"))->lineEdit(), start);
        click(QStringLiteral("cmdFinish"));
    }
    int page() { return child<QStackedWidget>(QString())->currentIndex(); }

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<test::ScriptedMessagePort> messages;
};

// Writes the files of a site into dir.
void writeSite(const QTemporaryDir &dir, const QList<std::pair<QString, QByteArray>> &files) {
    for (const auto &[name, text] : files) test::writeFile(dir.filePath(name), text);
}

// Page a links to b from the site's root, twice, and once relatively.
const QList<std::pair<QString, QByteArray>> kRootLinkSite{
    {QStringLiteral("a.html"),
     "<html><head><title>A</title></head><body>alpha <a href=\"/b.html\">B</a> <a href=\"/b.html?again\">B</a> "
     "<a href=\"b.html\">B</a></body></html>"},
    {QStringLiteral("b.html"), "<html><head><title>B</title></head><body>beta</body></html>"},
};

// Answers every "Quillmaze Tip" window as it opens: keeps its text, ticks "Don't show this
// message again" when asked to, and presses OK.
class TipWatcher {
public:
    explicit TipWatcher(bool dontShowAgain) {
        QObject::connect(&timer_, &QTimer::timeout, [this, dontShowAgain] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *tip = qobject_cast<QDialog *>(w);
                if (!tip || !tip->isVisible() || tip->windowTitle() != QLatin1String("Quillmaze Tip")) continue;
                QStringList lines;
                for (const QLabel *l : tip->findChildren<QLabel *>())
                    if (!l->text().isEmpty()) lines << l->text();
                shown << lines.join(u' ');
                if (auto *box = tip->findChild<QCheckBox *>()) box->setChecked(dontShowAgain);
                for (QPushButton *b : tip->findChildren<QPushButton *>())
                    if (b->text() == QLatin1String("OK")) b->click();
            }
        });
        timer_.start(5);
    }
    QStringList shown;

private:
    QTimer timer_;
};

void waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop turn;
        QTimer::singleShot(10, &turn, &QEventLoop::quit);
        turn.exec();
    }
}

// The root-relative link tip: once in a crawl from disk while its switch reads "Yes", and its
// box switches it off; never from a web site nor in a command-line run.
TEST(WindowFeedback, TheRootLinkTipShowsOnceInACrawlFromDisk) {
    QTemporaryDir site;
    writeSite(site, kRootLinkSite);
    test::FixtureServer server;
    ASSERT_TRUE(server.running());
    enum class Start { Disk, Web, CommandLine };
    struct Row {
        const char *name;
        const char *setting;
        Start start;
        bool dontShowAgain;
        int tips;
        const char *settingAfter;
    };
    const Row rows[] = {
        {"disk, tip on", "Yes", Start::Disk, false, 1, "Yes"},
        {"disk, tip on, not again", "Yes", Start::Disk, true, 1, "No"},
        {"disk, tip off", "No", Start::Disk, false, 0, "No"},
        {"web start address", "Yes", Start::Web, false, 0, "Yes"},
        {"command-line run", "Yes", Start::CommandLine, false, 0, "Yes"},
    };
    const QString tipKey = QStringLiteral("HybridAbsRelLinkWarningMessage");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        test::setOption(tipKey, QString::fromLatin1(row.setting));
        TipWatcher watcher(row.dontShowAgain);
        if (row.start == Start::CommandLine) {
            const QString config = site.filePath(QStringLiteral("site.qmc"));
            test::writeFile(config, "[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n[IndexType]\r\nWholeSite\r\n"
                                    "[SiteToIndex]\r\n" + site.filePath(QStringLiteral("a.html")).toUtf8() + "\r\n");
            EXPECT_EQ(RunCommandLine(ParseCommandLine({"/O", config, "/S", site.filePath("out.html"), "/Q"}),
                                     w.window->controller()),
                      ExitOk);
        } else {
            w.crawl(row.start == Start::Web ? server.url(QStringLiteral("/relocated/index.html"))
                                            : site.filePath(QStringLiteral("a.html")));
            EXPECT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();
        }
        EXPECT_GE(g().index.count(), 1);
        ASSERT_EQ(watcher.shown.size(), row.tips) << watcher.shown.join('|').toStdString();
        if (row.tips) {
            EXPECT_TRUE(watcher.shown[0].startsWith("Found an absolute link of the form")) << watcher.shown[0].toStdString();
        }
        EXPECT_EQ(userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), tipKey, QStringLiteral("Yes")),
                  QString::fromLatin1(row.settingAfter));
    }
    test::setOption(tipKey, {});
}

// While the page is finalized the Finished step's line says so; then it gives the page's size.
TEST(WindowFeedback, TheFinishedStepSaysSoWhileThePageIsFinalized) {
    QTemporaryDir site;
    writeSite(site, kRootLinkSite);
    test::setOption(QStringLiteral("HybridAbsRelLinkWarningMessage"), QStringLiteral("No"));
    Window w;
    QLabel *status = w.child<QLabel>(QStringLiteral("w1lbl7"));
    QStringList seen;  // the line at each event turn while the Finished step shows
    const std::shared_ptr<EventPump> windowPump = g().ports.events;
    g().ports.events = std::make_shared<test::LookingPump>(windowPump, [&] {
        if (w.page() == pageNumber(WizardPage::Finished) && (seen.isEmpty() || seen.last() != status->text()))
            seen << status->text();
    });
    w.crawl(site.filePath(QStringLiteral("a.html")));
    g().ports.events = windowPump;
    test::setOption(QStringLiteral("HybridAbsRelLinkWarningMessage"), {});
    EXPECT_EQ(w.page(), pageNumber(WizardPage::Finished));
    EXPECT_TRUE(seen.contains(QStringLiteral("Finalizing HTML code ..."))) << seen.join('|').toStdString();
    EXPECT_TRUE(status->text().startsWith("Quillmaze has successfully created the \"search.html\" search engine file."))
        << status->text().toStdString();
}

// A rebuild of the page: the last page's size goes from the Finished step's line as the build
// starts; until the page is finalized the line says nothing.
TEST(WindowFeedback, ARebuildClearsTheLastSizeAsItStarts) {
    QTemporaryDir site;
    QByteArray links;
    for (int i = 1; i <= 14; ++i) {
        links += "<a href=\"p" + QByteArray::number(i) + ".html\">page</a> ";
        test::writeFile(site.filePath(QStringLiteral("p%1.html").arg(i)),
                        "<html><head><title>P</title></head><body>page " + QByteArray::number(i) + "</body></html>");
    }
    test::writeFile(site.filePath(QStringLiteral("a.html")), "<html><head><title>A</title></head><body>" + links + "</body></html>");
    Window w;
    w.crawl(site.filePath(QStringLiteral("a.html")));
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();
    QLabel *status = w.child<QLabel>(QStringLiteral("w1lbl7"));
    const QString made = status->text();
    ASSERT_TRUE(made.startsWith("Quillmaze has successfully created")) << made.toStdString();
    QStringList seen;  // the line at each event turn of the rebuild
    const std::shared_ptr<EventPump> windowPump = g().ports.events;
    g().ports.events = std::make_shared<test::LookingPump>(windowPump, [&] {
        if (w.page() == pageNumber(WizardPage::Finished) && (seen.isEmpty() || seen.last() != status->text()))
            seen << status->text();
    });
    w.click(QStringLiteral("w3chk4"));  // a step-5 box: the page is stale
    w.child<QAction>(QStringLiteral("mnuMainToolsRebuildSearchEngine"))->trigger();
    g().ports.events = windowPump;
    const qsizetype finalizing = seen.indexOf(QStringLiteral("Finalizing HTML code ..."));
    ASSERT_GT(finalizing, 0) << "no turn before the page was finalized: " << seen.join('|').toStdString();
    for (qsizetype i = 0; i < finalizing; ++i) EXPECT_EQ(seen[i], QString()) << seen.join('|').toStdString();
    EXPECT_TRUE(status->text().startsWith("Quillmaze has successfully created")) << status->text().toStdString();
}

// Preview when the desktop's opener hands the page on and only later ends in failure (a browser
// that refused to start): the window goes on meanwhile, and the same box as for a browser that
// cannot start at all says so when the opener ends.
TEST(WindowFeedback, PreviewSaysSoWhenTheBrowserFailsAfterAWhile) {
    QTemporaryDir site;
    writeSite(site, kRootLinkSite);
    Window w;
    w.window->showTip = [](const QString &) {};
    w.crawl(site.filePath(QStringLiteral("a.html")));
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();
    g().ports.shell = std::make_shared<DesktopShellPort>(
        QStringList{"sh", "-c", "sleep 0.6; echo 'the browser refused to start' >&2; exit 4", "opener"});
    w.messages->shown.clear();
    w.click(QStringLiteral("cmdPreviewXP"));
    EXPECT_TRUE(w.messages->shown.isEmpty()) << "the opener was still at work when the press returned";
    waitFor([&] { return !w.messages->shown.isEmpty(); }, 5000);
    ASSERT_EQ(w.messages->shown.size(), 1) << w.messages->texts().join('|').toStdString();
    const QString text = w.messages->shown[0].text;
    EXPECT_TRUE(text.startsWith("The browser could not be started to preview the search engine:\r\n\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("ended with exit code 4: the browser refused to start")) << text.toStdString();
    EXPECT_EQ(w.messages->shown[0].icon, MessagePort::Icon::Exclamation);
}

// The list of unindexed pages and Help > Online Support when the browser cannot start: each
// says so as Preview does, with the command that failed, its exit code and its last words.
TEST(WindowFeedback, TheUnindexedListAndOnlineSupportSaySoWhenTheBrowserCannotStart) {
    QTemporaryDir site;
    writeSite(site, {{QStringLiteral("a.html"),
                      "<html><head><title>A</title></head><body>alpha <a href=\"gone.html\">gone</a></body></html>"}});
    Window w;
    w.window->showTip = [](const QString &) {};
    w.crawl(site.filePath(QStringLiteral("a.html")));
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();
    const QString opener = QStringLiteral("sh -c echo 'no browser could be started' >&2; exit 3 opener ");
    g().ports.shell = std::make_shared<DesktopShellPort>(
        QStringList{"sh", "-c", "echo 'no browser could be started' >&2; exit 3", "opener"});
    const struct {
        const char *action;
        QString said, target;
    } cases[] = {
        {"mnuExportListOfUnindexedPages", "The browser could not be started to show the list of unindexed pages:",
         os::WorkFolder() + "conversionreport.html"},
        {"hlpHomePage", "The browser could not be started to show the support page:",
         "https://www.quillmaze.com/support.html"},
    };
    for (const auto &c : cases) {
        w.messages->shown.clear();
        QAction *action = w.child<QAction>(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << c.action;
        action->trigger();
        waitFor([&] { return !w.messages->shown.isEmpty(); }, 5000);
        ASSERT_EQ(w.messages->shown.size(), 1) << c.action << ": " << w.messages->texts().join('|').toStdString();
        EXPECT_EQ(w.messages->shown[0].text, c.said + "\r\n\r\n" + opener + c.target +
                                                 "\r\nended with exit code 3: no browser could be started");
        EXPECT_EQ(w.messages->shown[0].title, "Quillmaze");
        EXPECT_EQ(w.messages->shown[0].icon, MessagePort::Icon::Exclamation);
    }
    EXPECT_TRUE(QFileInfo(os::WorkFolder() + "conversionreport.html").size() > 0);
}

// F1 during a web crawl when the browser cannot start: the help page's opener is not waited
// for, the crawl goes on while the failure box shows (a box of its own, not a modal one), every
// page is indexed, and the box says how the opener ended, as Preview's does.
TEST(WindowFeedback, AFailingHelpPageDuringACrawlHoldsNothingUp) {
    test::FixtureServer server(test::FixtureServer::Options{.generatedPages = 60, .delaySeconds = 0.03});
    ASSERT_TRUE(server.running());
    // The step's help page, beside the program where help is looked for.
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/");
    const QString helpFile = help + WizardSteps::helpPage(WizardPage::CreateIndexes);
    const bool madeHelp = !QFileInfo::exists(helpFile);
    if (madeHelp) {
        QDir().mkpath(help);
        test::writeFile(helpFile, "<p>help</p>");
    }
    Window w;
    g().ports.messages = std::make_shared<BoxMessagePort>(w.window.get());  // the window's own boxes
    g().ports.shell = std::make_shared<DesktopShellPort>(
        QStringList{"sh", "-c", "echo 'no browser could be started' >&2; exit 3", "opener"});
    w.window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), w.window.get());
    // A modal box would hold the crawl up for good: one is closed after a while, so the test ends.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget()) box->close();
    });
    closer.start(1000);
    const auto box = [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(t); b && b->isVisible()) return b;
        for (QMessageBox *b : qApp->findChildren<QMessageBox *>())
            if (b->isVisible()) return b;
        return static_cast<QMessageBox *>(nullptr);
    };
    bool pressed = false;
    int indexedWhileBoxShown = 0;
    QString said;
    bool modal = false;
    const auto watch = IndexAdmin().queue().onChanged.connect([&](int n) {
        if (n < 1 || IndexAdmin().queue().row(n).status() != QLatin1String("Indexed")) return;
        if (!pressed && n == 2) {
            pressed = true;
            test::pressShortcut(w.window.get(), Qt::Key_F1, Qt::NoModifier);
        } else if (QMessageBox *b = box()) {
            ++indexedWhileBoxShown;
            said = b->text();
            modal = modal || b->isModal();
        }
    });
    w.crawl(server.url(QStringLiteral("/gen/0.html")));
    closer.stop();
    if (madeHelp) {
        QFile::remove(helpFile);
        QDir().rmdir(help);
    }
    ASSERT_TRUE(pressed);
    EXPECT_EQ(w.page(), pageNumber(WizardPage::Finished));
    EXPECT_GT(indexedWhileBoxShown, 0) << "the crawl waited while the failure box showed";
    EXPECT_FALSE(modal);
    EXPECT_EQ(g().index.count(), 60);
    for (const CrawlQueue::Row &r : IndexAdmin().queue().rows()) EXPECT_EQ(r.status(), "Indexed") << r.address.toStdString();
    EXPECT_TRUE(said.startsWith("The help file could not be shown: your default browser could not be started.\n\nsh -c"))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith("ended with exit code 3: no browser could be started")) << said.toStdString();
    if (QMessageBox *b = box()) b->close();
}

QImage picture(const QIcon &icon) {
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The part of a 16-pixel picture that a tick or cross drawn over its lower right corner leaves
// alone.
bool outsideMark(int x, int y) { return x < 7 || y < 7; }

// The progress list shows each page's file-type picture, the one the index tree shows for it;
// once the page has its outcome, with a green tick or a red cross drawn over it.
TEST(WindowFeedback, ProgressRowsShowTheirFileTypeWithTheOutcomeOverIt) {
    QTemporaryDir site;
    writeSite(site, {{QStringLiteral("a.html"),
                      "<html><head><title>A</title></head><body>alpha <a href=\"notes.txt\">notes</a> "
                      "<a href=\"missing.pdf\">report</a> <a href=\"gone.html\">gone</a></body></html>"},
                     {QStringLiteral("notes.txt"), "gamma notes"}});
    Window w;
    auto *progress = w.window->findChild<ui::ProgressList *>();
    ASSERT_NE(progress, nullptr);
    QAbstractItemModel *list = progress->view()->model();
    QHash<QString, QImage> waiting;  // each row's picture while it waited, by its file name
    // Connected after the window's own listener; during the crawl the list hears of rows in
    // batches, so each change is told to it here at once.
    const auto looking = IndexAdmin().queue().onChanged.connect([&](int n) {
        progress->refresh(true);
        if (n < 1 || n > list->rowCount()) return;
        const QModelIndex page = list->index(n - 1, 0);
        if (list->index(n - 1, 1).data().toString() == QLatin1String("To Be Indexed"))
            waiting.insert(page.data().toString().section(u'/', -1), picture(page.data(Qt::DecorationRole).value<QIcon>()));
    });
    w.crawl(site.filePath(QStringLiteral("a.html")));
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();

    // The tree's pictures of the two pages indexed: a web page and a text file.
    IndexTreeView *view = indexTreeOf(*w.window);
    view->model().BuildNodes();
    w.child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::EditIndexes));
    QApplication::processEvents();
    QHash<QString, QImage> tree;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        // A page's node reads "Page 1: a.html".
        tree.insert(item->text(0).section(u' ', -1).section(u'/', -1), picture(item->icon(0)));
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    for (int i = 0; i < view->tree()->topLevelItemCount(); ++i) walk(view->tree()->topLevelItem(i));
    const QImage webPage = tree.value(QStringLiteral("a.html")), textFile = tree.value(QStringLiteral("notes.txt"));
    ASSERT_FALSE(webPage.isNull()) << QStringList(tree.keys()).join('|').toStdString();
    ASSERT_FALSE(textFile.isNull());
    bool differ = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (outsideMark(x, y) && webPage.pixel(x, y) != textFile.pixel(x, y)) differ = true;
    ASSERT_TRUE(differ) << "the two file types have pictures of their own";

    // A waiting row shows the tree's picture of its type as it is.
    ASSERT_TRUE(waiting.contains(QStringLiteral("notes.txt"))) << QStringList(waiting.keys()).join('|').toStdString();
    EXPECT_TRUE(waiting.value(QStringLiteral("notes.txt")) == textFile) << "the text file's picture, as the tree shows it";

    enum class Mark { Tick, Cross };
    struct Row {
        const char *name;
        const char *status;
        QImage type;
        Mark mark;
    };
    const Row rows[] = {
        {"a.html", "Indexed", webPage, Mark::Tick},
        {"notes.txt", "Indexed", textFile, Mark::Tick},
        {"gone.html", "Error Opening Page", webPage, Mark::Cross},
        {"missing.pdf", "Error Opening Page", {}, Mark::Cross},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QModelIndexList found =
            list->match(list->index(0, 0), Qt::DisplayRole, QString::fromLatin1(row.name), -1, Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1);
        const QString status = list->index(found[0].row(), 1).data().toString();
        EXPECT_TRUE(status.startsWith(QString::fromLatin1(row.status))) << status.toStdString();
        const QImage shown = picture(found[0].data(Qt::DecorationRole).value<QIcon>());
        // A file type the tree has no page of is compared with its picture while it waited.
        const QImage type = row.type.isNull() ? waiting.value(QString::fromLatin1(row.name)) : row.type;
        ASSERT_FALSE(type.isNull());
        bool marked = false, same = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (outsideMark(x, y)) {
                    same = same && shown.pixel(x, y) == type.pixel(x, y);
                } else if (row.mark == Mark::Tick ? c.green() > c.red() + 80 && c.green() > c.blue() + 80
                                                  : c.red() > c.green() + 80 && c.red() > c.blue() + 80) {
                    marked = true;
                }
            }
        EXPECT_TRUE(same) << "the file type's picture shows around the mark";
        EXPECT_TRUE(marked) << "the mark of the outcome is drawn";
    }
    // A pdf is not a web page: its picture is the desktop's for its type.
    EXPECT_FALSE(waiting.value(QStringLiteral("missing.pdf")) == webPage);
}

}  // namespace
}  // namespace quill
