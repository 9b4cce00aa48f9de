// The progress list of "8 - Create Indexes" during real crawls in the window (offscreen): rows
// told to the view in batches with the row being indexed kept in sight and the counts below,
// the Status column's width and tooltip, Stop marking the page under way, and the page the
// window writes against the command line's for the same configuration.
#include <gtest/gtest.h>

#include "../wizard/QuillappProcess.h"
#include "FixtureServer.h"
#include "FreshWindow.h"
#include "KeyInput.h"
#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "TestFiles.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "wizard/CommandLine.h"
#include "wizard/ui/MainWindow.h"
#include "wizard/ui/ProgressList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolTip>

#include <functional>
#include <memory>

namespace quill {
namespace {

// A window as the program opens it, with the message boxes recorded (No to a question) and no
// tip shown.
struct Window {
    Window() {
        window = test::OpenFreshWindow();
        messages = std::make_shared<test::ScriptedMessagePort>(test::ScriptedMessagePort::Otherwise::NoToYesNo);
        g().ports.messages = messages;
        window->showTip = [](const QString &) {};
        window->resize(640, 470);
        window->show();
        QApplication::processEvents();
        list = window->findChild<ui::ProgressList *>();
        EXPECT_NE(list, nullptr);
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
    QAbstractItemModel *rows() const { return list->view()->model(); }
    QString status(int n) const { return rows()->index(n - 1, 1).data().toString(); }

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<test::ScriptedMessagePort> messages;
    ui::ProgressList *list = nullptr;
};

// Lets events run as the window's pump does, then looks at what the window shows; put back as
// it was when it goes.
class LookingPump : public EventPump {
public:
    explicit LookingPump(std::function<void()> look) : inner_(g().ports.events), look_(std::move(look)) {}
    void pump() override {
        inner_->pump();
        look_();
    }
    std::shared_ptr<EventPump> inner_;

private:
    std::function<void()> look_;
};

struct PumpInForce {
    explicit PumpInForce(std::function<void()> look) {
        auto pump = std::make_shared<LookingPump>(std::move(look));
        g().ports.events = pump;
        inner = pump->inner_;
    }
    ~PumpInForce() { g().ports.events = inner; }
    std::shared_ptr<EventPump> inner;
};

// A site whose start page links to `pages` pages (and to three that are missing), so the queue
// runs far ahead of the page being indexed.
void writeWideSite(const QTemporaryDir &dir, int pages) {
    QByteArray start = "<html><head><title>Start</title></head><body>start";
    for (int i = 1; i <= pages; ++i) start += " <a href=\"p" + QByteArray::number(i) + ".html\">" + QByteArray::number(i) + "</a>";
    start += " <a href=\"gone1.html\">x</a> <a href=\"gone2.html\">x</a> <a href=\"gone3.html\">x</a></body></html>";
    test::writeFile(dir.filePath(QStringLiteral("index.html")), start);
    for (int i = 1; i <= pages; ++i)
        test::writeFile(dir.filePath(QStringLiteral("p%1.html").arg(i)),
                        "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body>word" +
                            QByteArray::number(i) + " common text</body></html>");
}

// A crawl that queues hundreds of rows at its first page: the view hears of them a few times a
// second, not at each change; after each batch the row being indexed is in sight (not the end
// of the queue); the counts the command line prints show below, and at the end every row reads
// as the queue has it.
TEST(ProgressList, ACrawlIsShownInBatchesWithThePageBeingIndexedInSight) {
    QTemporaryDir site;
    const int pages = 1000;
    writeWideSite(site, pages);
    Window w;
    QTreeView *view = w.list->view();
    QAbstractItemModel *rows = w.rows();
    int told = 0;         // signals of rows added or changed that reached the view
    int toldAbout = 0;    // the row being indexed when the view was last told, until looked at
    int looked = 0, outOfSight = 0, waitingShown = 0;
    const auto tell = [&] {
        ++told;
        if (g().flags.indexState == IndexState::Indexing) toldAbout = IndexAdmin().queue().currentRow;
    };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, view, tell);
    QObject::connect(rows, &QAbstractItemModel::dataChanged, view, tell);
    static const QRegularExpression counts(QStringLiteral("^\\d+ indexed, \\d+ not indexed, [1-9]\\d* waiting$"));
    QElapsedTimer clock;
    {
        const PumpInForce pump([&] {
            // The crawl is paced to last several refreshes of the view whatever the machine's
            // speed (it lets events run every 15 ms of work): a run over before the first
            // refresh would show nothing to look at.
            if (g().flags.indexState == IndexState::Indexing) QThread::msleep(40);
            if (toldAbout < 1 || rows->rowCount() < 100) return;
            ++looked;
            const QRect at = view->visualRect(rows->index(toldAbout - 1, 0));
            if (!at.isValid() || at.bottom() < 0 || at.top() >= view->viewport()->height()) ++outOfSight;
            if (counts.match(w.list->countsLabel()->text()).hasMatch()) ++waitingShown;
            toldAbout = 0;
        });
        clock.start();
        w.crawl(site.filePath(QStringLiteral("index.html")));
    }
    const qint64 ms = clock.elapsed();
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();

    // A batch is at most two signals (rows added, rows changed).
    const CrawlQueue &q = IndexAdmin().queue();
    ASSERT_EQ(q.count(), pages + 4);
    EXPECT_LE(told, 2 * (ms / ui::ProgressList::kRefreshMs + 4)) << ms << " ms";
    EXPECT_LT(told, pages) << "the view was told of each page";
    EXPECT_GE(looked, 1) << ms << " ms";
    EXPECT_EQ(outOfSight, 0) << "of " << looked;
    EXPECT_GE(waitingShown, 1);

    // At the end the view shows every row as the queue has it, and the counts add up.
    ASSERT_EQ(rows->rowCount(), q.count());
    int indexed = 0, notIndexed = 0;
    for (int n = 1; n <= q.count(); ++n) {
        EXPECT_EQ(w.status(n), q.statusWithReason(n)) << n;
        (q.row(n).state == CrawlState::Indexed ? indexed : notIndexed) += 1;
    }
    EXPECT_EQ(indexed, pages + 1);
    EXPECT_EQ(notIndexed, 3);
    EXPECT_EQ(w.list->countsLabel()->text(), QStringLiteral("%1 indexed, 3 not indexed, 0 waiting").arg(pages + 1));
}

// The line between Page and Status widens the Status column (the Page column gives up the room),
// the width stays as the window grows, and a status too long for its column is its tooltip.
TEST(ProgressList, TheStatusColumnCanBeWidenedAndShowsItsWholeTextAsATooltip) {
    Window w;
    CrawlQueue &q = IndexAdmin().queue();
    const QString failure = QStringLiteral("the document cannot be opened");
    q.append({QStringLiteral("/s/a.pdf"), CrawlState::ErrorOpeningPage, false, QStringLiteral("x.pdf-cross"), failure});
    q.append({QStringLiteral("/s/b.html"), CrawlState::Indexed, false, QStringLiteral("tick"), {}});
    w.child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::CreateIndexes));
    QApplication::processEvents();
    QTreeView *view = w.list->view();
    QHeaderView *header = view->header();
    const int width = view->viewport()->width();
    const int status = header->sectionSize(1);
    ASSERT_EQ(header->sectionSize(0) + status, width);

    // Drag the line between the two columns 120 pixels to the left.
    const QPoint line(header->sectionViewportPosition(1), header->height() / 2);
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &e);
    };
    mouse(QEvent::MouseButtonPress, line, Qt::LeftButton);
    for (int dx = 10; dx <= 120; dx += 10) mouse(QEvent::MouseMove, line - QPoint(dx, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, line - QPoint(120, 0), Qt::NoButton);
    EXPECT_EQ(header->sectionSize(1), status + 120);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), width);

    // A wider window gives the room to the Page column.
    w.window->resize(800, 470);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), status + 120);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), view->viewport()->width());

    // The pointer resting on the status shows its whole text.
    const QString whole = QStringLiteral("Error Opening Page (the document cannot be opened)");
    EXPECT_EQ(w.status(1), whole);
    const QPoint cell = view->visualRect(w.rows()->index(0, 1)).center();
    QHelpEvent help(QEvent::ToolTip, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), whole);
    QToolTip::hideText();
    q.clear();
}

// A page that could not be opened shows in the Status column and its tooltip with the reason
// the command line gives for it.
TEST(ProgressList, TheStatusOfAPageNotOpenedSaysWhy) {
    QTemporaryDir site;
    writeWideSite(site, 2);
    Window w;
    w.crawl(site.filePath(QStringLiteral("index.html")));
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished));
    const CrawlQueue &q = IndexAdmin().queue();
    ASSERT_EQ(q.count(), 6);
    const QString why = QStringLiteral("Error Opening Page: No such file or directory");
    EXPECT_EQ(q.statusWithReason(4), why) << "as the command line reports it";
    w.list->refresh(true);
    QTreeView *view = w.list->view();
    for (int n = 4; n <= 6; ++n) {
        EXPECT_EQ(w.status(n), why) << n;
        EXPECT_EQ(w.rows()->index(n - 1, 1).data(Qt::ToolTipRole).toString(), why) << n;
    }
    EXPECT_EQ(w.status(2), QStringLiteral("Indexed"));
    // The pointer resting on the cell shows it whole.
    view->scrollTo(w.rows()->index(5, 1));
    const QPoint cell = view->visualRect(w.rows()->index(5, 1)).center();
    QHelpEvent help(QEvent::ToolTip, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), why);
    QToolTip::hideText();
}

// Stop while the first page is under way marks that page "Skipped" with a cross, whether it
// comes from disk or from a web server (where the fetch is cancelled).
TEST(ProgressList, StopMarksThePageUnderWaySkippedFromDiskAndFromTheWeb) {
    // A page long enough from disk that events run while it is read.
    QTemporaryDir site;
    QByteArray big = "<html><head><title>Big</title></head><body>";
    for (int i = 0; i < 200000; ++i) big += "word" + QByteArray::number(i % 997) + ' ';
    test::writeFile(site.filePath(QStringLiteral("big.html")), big + "</body></html>");
    test::FixtureServer::Options slow;
    slow.slowSeconds = 20;  // "/slow" answers after that long
    test::FixtureServer server(slow);
    ASSERT_TRUE(server.running());
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "web" : "disk");
        Window w;
        bool pressed = false;
        {
            const PumpInForce pump([&] {
                const CrawlQueue &q = IndexAdmin().queue();
                if (pressed || q.count() < 1 || q.row(1).state == CrawlState::ToBeIndexed ||
                    !CrawlStateUnderWay(q.row(1).state))
                    return;
                pressed = true;
                w.click(QStringLiteral("cmdSkip"));
            });
            QElapsedTimer clock;
            clock.start();
            w.crawl(web ? server.url(QStringLiteral("/slow")) : site.filePath(QStringLiteral("big.html")));
            EXPECT_LT(clock.elapsed(), 10000) << "the fetch was not cancelled";
        }
        ASSERT_TRUE(pressed);
        const CrawlQueue &q = IndexAdmin().queue();
        ASSERT_GE(q.count(), 1);
        EXPECT_EQ(q.row(1).status().toStdString(), "Skipped");
        EXPECT_EQ(q.row(1).iconKey.toStdString(), "cross");
        EXPECT_EQ(w.status(1).toStdString(), "Skipped");
    }
}

// The window and the command line, given the same configuration, write the same page, byte for
// byte.
TEST(ProgressList, TheWindowWritesThePageTheCommandLineWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(QStringLiteral(QUILL_SOURCE_DIR "/examples/site"), dir.filePath(QStringLiteral("site"))));
    QByteArray config = test::readFile(QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc"));
    ASSERT_TRUE(config.contains("\nsite/index.html"));
    const QString configPath = dir.filePath(QStringLiteral("site.qmc"));
    test::writeFile(configPath, config);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cli")) && QDir(dir.path()).mkpath(QStringLiteral("window")));

    // The command line in the test's own user folders, as the window has them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    QString out, err;
    ASSERT_EQ(test::RunQuillapp(env, dir.path(), {"/O", configPath, "/S", dir.filePath("cli/search.html")}, &out, &err), 0)
        << err.toStdString();
    const QByteArray fromCommandLine = test::readFile(dir.filePath(QStringLiteral("cli/search.html")));
    ASSERT_GT(fromCommandLine.size(), 1000);

    Window w;
    auto files = std::make_shared<test::ScriptedFileDialogPort>();
    files->save = dir.filePath(QStringLiteral("window/search.html"));
    g().ports.files = files;
    OpenConfigFromCommandLine(w.window->controller(), configPath);
    w.window->refresh();
    w.click(QStringLiteral("cmdFinish"));
    ASSERT_EQ(w.page(), pageNumber(WizardPage::Finished)) << w.messages->texts().join('|').toStdString();
    w.click(QStringLiteral("cmdSaveXP"));
    const QByteArray fromWindow = test::readFile(files->save);
    EXPECT_EQ(fromWindow.size(), fromCommandLine.size());
    EXPECT_TRUE(fromWindow == fromCommandLine) << "the window's page differs from the command line's";
}

}  // namespace
}  // namespace quill
