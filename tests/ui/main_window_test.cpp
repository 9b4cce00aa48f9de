// The wizard's window driven as a user drives it, on the offscreen platform: clicks on the real
// buttons, keys typed into the real boxes, a crawl of the example site on disk and of sites
// served on the loopback.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "FreshWindow.h"
#include "FixtureServer.h"
#include "KeyInput.h"
#include "NginxServer.h"
#include "alter/AlterIndexes.h"
#include "alter/ToolReports.h"
#include "alter/ui/AlterIndexesDialog.h"
#include "dialogs/PageTexts.h"
#include "generator/SearchScript.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "indexer/Crawler.h"
#include "RecordingShell.h"
#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "TestFiles.h"
#include "WholeControls.h"
#include "TestFiles.h"
#include "WindowSystemInput.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"
#include "wizard/MainController.h"
#include "wizard/PageCommands.h"
#include "wizard/SearchOutputs.h"
#include "wizard/ui/IndexTreeView.h"
#include "wizard/ui/MainWindow.h"
#include "wizard/ui/TipsAndAbout.h"
#include "wizard/ui/WidgetPorts.h"
#include "wizard/ui/WindowTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QStyleHints>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <tuple>

namespace quill {
namespace {

using RecordingMessages = test::ScriptedMessagePort;
using ScriptedFiles = test::ScriptedFileDialogPort;

using test::typeInto;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenFreshWindow();
        messages = std::make_shared<RecordingMessages>(RecordingMessages::Otherwise::YesToYesNo);
        files = std::make_shared<ScriptedFiles>();
        g().ports.messages = messages;
        g().ports.files = files;
        window->showTip = [this](const QString &key) { tips << key; };
        window->resize(640, 470);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }

    template <class T> T *child(const QString &name) { return test::WindowChild<T>(*window, name); }
    void click(const QString &name) {
        auto *b = child<QAbstractButton>(name);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString() << " on page " << pageNumber(page());
        b->click();
    }
    WizardPage page() { return pageAt(child<QStackedWidget>(QString())->currentIndex()).value(); }
    // "9 - View and Edit Indexes" over an index of `pages` pages, its tree built.
    IndexTreeView *showTreePage(int pages) {
        g().index.clear();
        for (int i = 1; i <= pages; ++i)
            g().index.append({QStringLiteral("Page %1: /site/p%1.htm").arg(i), QStringLiteral("/site/p%1.htm").arg(i),
                              QStringLiteral("Title %1").arg(i), "", QStringLiteral("body %1").arg(i)});
        IndexTreeView *view = indexTreeOf(*window);
        view->model().BuildNodes();
        child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::EditIndexes));
        QApplication::processEvents();
        return view;
    }
    // Drags the splitter bar of the tree page by dy pixels with the left button.
    void dragSplitter(int dy) {
        QWidget *bar = child<QWidget>("picSplit");
        auto send = [bar](QEvent::Type type, double y, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(10, y), bar->mapToGlobal(QPointF(10, y)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        };
        send(QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, 1 + dy, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, 1 + dy, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    QString caption(WizardPage p) { return g().titlePrefix + WizardSteps::stepName(p); }
    QString site() { return QStringLiteral(QUILL_SOURCE_DIR "/examples/site/index.html"); }

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<RecordingMessages> messages;
    std::shared_ptr<ScriptedFiles> files;
    QStringList tips;
};

// A crawl whose list fills (a calendar that never ends, served on the loopback) says so on the
// progress page, with how many addresses it left waiting.
TEST_F(MainWindowTest, AFullListIsShownOnTheProgressPage) {
    test::FixtureServer server;
    ASSERT_TRUE(server.running());
    test::setOption(QStringLiteral("MaxPages"), 6);
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), server.url(QStringLiteral("/calendar/0.html")));
    click("cmdFinish");
    test::setOption(QStringLiteral("MaxPages"), {});
    EXPECT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    EXPECT_EQ(g().index.count(), 6);
    child<QAction>("mnuStep7")->trigger();
    EXPECT_EQ(page(), WizardPage::CreateIndexes);
    const int waiting = IndexAdmin().AddressesLeftWaiting();
    EXPECT_GT(waiting, 6);
    EXPECT_EQ(child<QLabel>("w5lbl")->text(),
              QStringLiteral("Finished Creating Indexes\nIndex full: 6 pages; %1 addresses left waiting").arg(waiting));
}

// A start address that answers with a redirect into a folder ("/" to "/en/"): the last step says,
// under the page's size, which folder the results' links are written for, where the page belongs.
TEST_F(MainWindowTest, TheLastStepSaysWhereAPageOfARedirectedStartBelongs) {
    test::NginxServer site{test::NginxServer::Tls::None, QStringLiteral("location = / { return 302 /en/; }")};
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(site.put(QStringLiteral("en/index.html"), "<html><title>English</title><a href=\"docs/\">docs</a></html>"));
    ASSERT_TRUE(site.put(QStringLiteral("en/docs/index.html"), "<html><title>Docs</title></html>"));
    const QString notice = QStringLiteral("Result links are relative to %1: place the search page there").arg(site.url("/en/"));
    for (const QString &start : {site.url("/"), site.url("/en/")}) {
        SCOPED_TRACE(start.toStdString());
        TearDown();
        SetUp();
        click("cmdNext");
        typeInto(child<QComboBox>("w2cmb")->lineEdit(), start);
        child<QCheckBox>("w2chk1")->setChecked(true);  // an address typed unticks it
        click("cmdFinish");
        ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
        const QString label = child<QLabel>("w1lbl7")->text();
        EXPECT_TRUE(label.startsWith(QLatin1String("Quillmaze has successfully created"))) << label.toStdString();
        EXPECT_EQ(label.endsWith(u'\n' + notice), start == site.url("/")) << label.toStdString();
    }
}

TEST_F(MainWindowTest, NextAndBackWalkBothMethodsWithTheirCaptions) {
    EXPECT_EQ(window->windowTitle(), caption(WizardPage::Method));
    EXPECT_FALSE(child<QPushButton>("cmdBack")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdFinish")->isEnabled());

    // Whole website: Next is off until an address is typed.
    click("cmdNext");
    EXPECT_EQ(window->windowTitle(), caption(WizardPage::Address));
    EXPECT_FALSE(child<QPushButton>("cmdNext")->isEnabled());
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), "http://example.org/");
    EXPECT_EQ(g().wizard.startAddress, "http://example.org/");
    EXPECT_FALSE(child<QCheckBox>("w2chk1")->isChecked());  // a web address: absolute links
    EXPECT_TRUE(child<QAction>("mnuStep2")->isEnabled());
    // Enter presses Next; it is no choice from the list, which would tick the relative links.
    child<QComboBox>("w2cmb")->addItem("http://example.org/");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(child<QComboBox>("w2cmb"), &enter);
    EXPECT_EQ(page(), WizardPage::Scope);
    EXPECT_TRUE(g().wizard.relativeLinksAutoSet);
    click("cmdBack");
    for (WizardPage p : {WizardPage::Scope, WizardPage::ResultsWindow, WizardPage::Settings, WizardPage::Templates, WizardPage::Formatting}) {
        click("cmdNext");
        EXPECT_EQ(window->windowTitle(), caption(p));
        EXPECT_EQ(page(), p);
        EXPECT_TRUE(child<QAction>(QStringLiteral("mnuStep%1").arg(WizardSteps::viewItemOfPage(p)))->isChecked());
    }
    for (WizardPage p : {WizardPage::Templates, WizardPage::Settings, WizardPage::ResultsWindow, WizardPage::Scope, WizardPage::Address, WizardPage::Method}) {
        click("cmdBack");
        EXPECT_EQ(window->windowTitle(), caption(p));
    }

    // Individual pages: the list page, whose Next waits for a page.
    child<QRadioButton>("w0opt1")->click();
    click("cmdNext");
    EXPECT_EQ(window->windowTitle(), caption(WizardPage::PageList));
    EXPECT_FALSE(child<QPushButton>("cmdNext")->isEnabled());
    files->open = {"/site/a.html", "/site/b.html"};
    click("cmdAddFileXP");
    auto *list = child<QListWidget>("lstPageList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "/site/b.html");
    EXPECT_TRUE(child<QPushButton>("cmdNext")->isEnabled());
    EXPECT_FALSE(child<QAction>("mnuStep2")->isEnabled());  // page 1 stands for steps 2 and 3
    list->clearSelection();
    list->item(1)->setSelected(true);
    list->setCurrentRow(1);
    click("cmdUp");
    EXPECT_EQ(list->item(0)->text(), "/site/b.html");
    EXPECT_TRUE(list->item(0)->isSelected());
    click("cmdNext");
    EXPECT_EQ(window->windowTitle(), caption(WizardPage::ResultsWindow));
    click("cmdBack");
    EXPECT_EQ(page(), WizardPage::PageList);

    // The View menu jumps by pressing the buttons.
    child<QAction>("mnuStep0")->trigger();
    EXPECT_EQ(page(), WizardPage::Method);
}

// The mnemonic letter of a caption ("&Next >": N); none when it has none ("&&" is a plain "&").
QChar mnemonicOf(const QString &text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

// A caption as it shows, without the "&" of its mnemonic.
QString shownText(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// No two enabled controls the user can see on the window's step share a mnemonic, nor one an Alt
// key of the window's: Alt and the letter would press neither, only move the focus between them.
void expectMnemonicsApart(QWidget *window, const QString &where) {
    QApplication::processEvents();
    QMap<QChar, QStringList> owners;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window) continue;
        QString text;
        if (const auto *b = qobject_cast<QAbstractButton *>(w)) text = w->isEnabled() ? b->text() : QString();
        else if (const auto *l = qobject_cast<QLabel *>(w); l && l->buddy() && l->buddy()->isEnabled()) text = l->text();
        else if (const auto *box = qobject_cast<QGroupBox *>(w); box && box->isEnabled()) text = box->title();
        const QChar m = mnemonicOf(text);
        if (!m.isNull()) owners[m] << text;
    }
    // The menu titles' letters, which open the menus, count as well.
    if (auto *main = qobject_cast<QMainWindow *>(window))
        for (const QAction *title : main->menuBar()->actions())
            if (const QChar m = mnemonicOf(title->text()); !m.isNull() && title->isVisible() && title->isEnabled())
                owners[m] << "menu " + title->text();
    // The window's own Alt keys (Alt+H, and Alt+S where Stop or Save has it) count as well.
    for (const QShortcut *key : window->findChildren<QShortcut *>()) {
        const QKeyCombination combo = key->key()[0];
        if (key->isEnabled() && combo.keyboardModifiers() == Qt::AltModifier && combo.key() >= Qt::Key_A &&
            combo.key() <= Qt::Key_Z)
            owners[QChar(char16_t(combo.key()))] << key->key().toString();
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << where.toStdString() << ": Alt+" << QString(it.key()).toStdString()
                                        << " is shared by " << it.value().join(" | ").toStdString();
}

// Every step, its lists filled and entries chosen so that its buttons are on, has its mnemonics
// apart; on step 4 Alt+N presses Next.
TEST_F(MainWindowTest, EveryStepHasItsMnemonicsApart) {
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    expectMnemonicsApart(window.get(), "step 1");
    child<QRadioButton>("w0opt1")->click();
    click("cmdNext");
    files->open = {"/site/a.html", "/site/b.html"};
    click("cmdAddFileXP");
    auto *list = child<QListWidget>("lstPageList");
    list->item(1)->setSelected(true);
    list->setCurrentRow(1);
    window->refresh();
    expectMnemonicsApart(window.get(), "the page list");
    click("cmdBack");
    child<QRadioButton>("w0opt0")->click();
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    expectMnemonicsApart(window.get(), "step 2");
    click("cmdNext");
    files->open = {"/site/private.html"};
    click("cmdExcludeAddFilesXP");
    if (auto *excluded = child<QListWidget>("lstExcludeList"); excluded && excluded->count() > 0) {
        excluded->item(0)->setSelected(true);
        excluded->setCurrentRow(0);
        window->refresh();
    }
    expectMnemonicsApart(window.get(), "step 3");
    click("cmdNext");
    ASSERT_EQ(page(), WizardPage::ResultsWindow);
    expectMnemonicsApart(window.get(), "step 4");
    test::pressShortcut(window.get(), Qt::Key_N, Qt::AltModifier);
    // A button's mnemonic presses it as a click of the mouse would, over a short while.
    for (int turns = 0; page() == WizardPage::ResultsWindow && turns < 100; ++turns) {
        QEventLoop turn;
        QTimer::singleShot(10, &turn, &QEventLoop::quit);
        turn.exec();
    }
    ASSERT_EQ(page(), WizardPage::Settings) << "Alt+N did not press Next";
    expectMnemonicsApart(window.get(), "step 5");
    click("cmdNext");
    ASSERT_EQ(page(), WizardPage::Templates);
    expectMnemonicsApart(window.get(), "step 6");
    click("cmdNext");
    expectMnemonicsApart(window.get(), "step 7");
    click("cmdNext");
    ASSERT_EQ(page(), WizardPage::CreateIndexes) << messages->texts().join('|').toStdString();
    expectMnemonicsApart(window.get(), "step 8");
    click("cmdNext");
    ASSERT_EQ(page(), WizardPage::EditIndexes);
    expectMnemonicsApart(window.get(), "step 9");
    click("cmdNext");
    ASSERT_EQ(page(), WizardPage::Finished);
    expectMnemonicsApart(window.get(), "step 10");
}

// Enter in a one-line box presses Next, the window's default button, on every page that has one.
TEST_F(MainWindowTest, EnterInTheOneLineBoxesOfTheLaterPagesPressesNext) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    const int listed = child<QComboBox>("cmbDefault")->count();
    struct Case { const char *box; WizardPage page, next; };
    using enum WizardPage;
    const Case cases[] = {{"cmbDefault", Address, Scope},
                          {"txtResultsTemplate", Templates, Formatting},
                          {"txtSearchTemplate", Templates, Formatting},
                          {"txtResultsStylesheet", Templates, Formatting},
                          {"txtSearchStylesheet", Templates, Formatting}};
    for (const Case &c : cases) {
        while (page() != c.page) click("cmdNext");
        QWidget *box = child<QWidget>(c.box);
        typeInto(box->inherits("QComboBox") ? static_cast<QComboBox *>(box)->lineEdit() : box, "a.html");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        EXPECT_EQ(page(), c.next) << c.box;
        click("cmdBack");
    }
    EXPECT_EQ(child<QComboBox>("cmbDefault")->count(), listed);  // the typed name joined no list
}

TEST_F(MainWindowTest, FinishOnTheExampleSiteShowsRowsAndTheSize) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    ASSERT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
    click("cmdFinish");
    EXPECT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    EXPECT_EQ(window->windowTitle(), caption(WizardPage::Finished));
    const QString size = child<QLabel>("w1lbl7")->text();
    EXPECT_TRUE(size.startsWith("Quillmaze has successfully created the \"search.html\" search engine file.  ("));
    EXPECT_TRUE(size.endsWith(" KB)"));
    EXPECT_EQ(child<QPushButton>("cmdFinish")->text(), "&Restart");
    EXPECT_TRUE(child<QPushButton>("cmdPreviewXP")->isEnabled());

    // The progress page kept the crawl's rows with their statuses.
    QAbstractItemModel *progress = child<QTreeView>("ctlListView")->model();
    ASSERT_GE(progress->rowCount(), 4);
    // The start page is its folder's default file ("index.html" in a new window): one row, the
    // folder's.
    EXPECT_EQ(progress->index(0, 0).data().toString(), site().chopped(QStringLiteral("index.html").size()));
    EXPECT_EQ(progress->index(0, 1).data().toString(), "Indexed");
    child<QAction>("mnuStep7")->trigger();
    EXPECT_EQ(page(), WizardPage::CreateIndexes);
    EXPECT_EQ(child<QLabel>("w5lbl")->text(), "Finished Creating Indexes");
    EXPECT_TRUE(child<QToolButton>("cmdGo")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("cmdSkip")->isEnabled());

    // A change on step 5 makes the page stale; Rebuild Search Engine generates it again.
    child<QAction>("mnuStep9")->trigger();
    auto *rebuild = child<QAction>("mnuMainToolsRebuildSearchEngine");
    EXPECT_FALSE(rebuild->isEnabled());
    child<QCheckBox>("w3chk4")->click();
    EXPECT_TRUE(rebuild->isEnabled());
    rebuild->trigger();
    EXPECT_EQ(page(), WizardPage::Finished);
    EXPECT_FALSE(g().flags.engineStale);
    EXPECT_FALSE(rebuild->isEnabled());

    // Save from the Finished page writes the page where the dialog says.
    QTemporaryDir dir;
    files->save = dir.filePath("search.html");
    click("cmdSaveXP");
    EXPECT_TRUE(QFileInfo(files->save).size() > 1000);
    EXPECT_EQ(tips, QStringList({"SaveWarningMessage"}));  // the index holds relative links

    // Restart empties the project and the progress list (a click once the double-click interval
    // since the button became Restart has passed).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    click("cmdFinish");
    EXPECT_EQ(page(), WizardPage::Method);
    EXPECT_EQ(progress->rowCount(), 0);
    EXPECT_EQ(child<QComboBox>("w2cmb")->currentText(), "");
}

// A new window offers "index.html" as the Default Filename, so the site's folder typed as the
// address is crawled from its first page and a saved configuration keeps the name; Restart
// empties the box, and a configuration without the name still reads as one without it.
TEST_F(MainWindowTest, ANewWindowStartsWithIndexHtmlAndRestartEmptiesIt) {
    click("cmdNext");
    ASSERT_EQ(page(), WizardPage::Address);
    EXPECT_EQ(child<QComboBox>("cmbDefault")->currentText(), "index.html");
    const QString folder = QStringLiteral(QUILL_SOURCE_DIR "/examples/site/");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), folder);
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    QAbstractItemModel *progress = child<QTreeView>("ctlListView")->model();
    ASSERT_GE(progress->rowCount(), 2);
    EXPECT_EQ(progress->index(0, 0).data().toString(), folder);
    EXPECT_EQ(progress->index(0, 1).data().toString(), "Indexed");
    EXPECT_TRUE(QString(g().index.field(1, IndexTable::Url)).endsWith("index.html"));
    QTemporaryDir dir;
    files->save = dir.filePath("site.qmc");
    click("cmdSaveConfig");
    QFile saved(files->save);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\r\n[DefaultFile]\r\nindex.html\r\n"));

    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Method);
    click("cmdNext");
    EXPECT_EQ(child<QComboBox>("cmbDefault")->currentText(), "");

    // Both kinds of project: a page list's file holds no name at all.
    for (const QByteArray &project : {"[IndexType]\r\nWholeSite\r\n[SiteToIndex]\r\n" + folder.toUtf8() + "\r\n",
                                      "[IndexType]\r\nPagesSpecified\r\n[PagesToIndex]\r\n" + folder.toUtf8() +
                                          "index.html\r\n"}) {
        test::writeFile(dir.filePath("old.qmc"), project);
        startup::RunStartupRoutines();
        ASSERT_TRUE(config::LoadConfig(dir.filePath("old.qmc")));
        EXPECT_EQ(g().wizard.defaultFile, "") << project.toStdString();
    }
}

// Every size the window tells is the page's bytes as Save writes them, in KB of 1,024 bytes: a
// page of Chinese text takes three bytes a character, so a count of characters would say far
// less. The Finished step's line, and Alter Indexes' report of what a tool takes off the page
// and the size it leaves.
TEST_F(MainWindowTest, SizesAreThePageBytesAsWritten) {
    QTemporaryDir site;
    const int words = 6000;
    const QString word = QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");  // three characters, nine bytes
    test::writeFile(site.filePath("index.html"),
                    ("<html><head><title>" + word + "</title></head><body><p>" + (word + ' ').repeated(words) +
                     "</p></body></html>")
                        .toUtf8());
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site.filePath("index.html"));
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    files->save = site.filePath("search.html");
    click("cmdSaveXP");
    const qint64 written = QFileInfo(files->save).size();
    ASSERT_GT(written, 3 * words * 3);
    const QString line = child<QLabel>("w1lbl7")->text();
    EXPECT_TRUE(line.endsWith(QStringLiteral("  (%1 KB)").arg(alter::CharsToKB(written)))) << line.toStdString();

    // Tool 9 takes every word of three characters or more: nine bytes and a blank each.
    messages->shown.clear();
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<AlterIndexesDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        typeInto(dialog->txtChars, "3");
        dialog->cmdTest->click();
        dialog->close();
    });
    child<QAction>("mnuAlter9")->trigger();
    const qint64 saved = qint64(words) * 10;
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("Search engine would be reduced in size by %1 KB to %2 KB")
                                                 .arg(alter::CharsToKB(saved))
                                                 .arg(alter::CharsToKB(written - saved))});
}

// Preview on the Finished page when the browser cannot start: the desktop's opener ends at once
// with an error, and a box says so, once the opener has ended, with the command that failed and
// the opener's last words.
TEST_F(MainWindowTest, PreviewSaysSoWhenTheBrowserCannotStart) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    g().ports.shell = std::make_shared<DesktopShellPort>(
        QStringList{"sh", "-c", "echo 'no browser could be started' >&2; exit 3", "opener"});
    messages->shown.clear();
    tips.clear();
    click("cmdPreviewXP");
    for (int turns = 0; messages->shown.isEmpty() && turns < 500; ++turns) {
        QEventLoop turn;
        QTimer::singleShot(10, &turn, &QEventLoop::quit);
        turn.exec();
    }
    ASSERT_EQ(messages->shown.size(), 1) << messages->texts().join('|').toStdString();
    const QString text = messages->shown[0].text;
    EXPECT_TRUE(text.startsWith("The browser could not be started to preview the search engine:")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("opener ") + os::WorkFolder() + "search.html")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("ended with exit code 3: no browser could be started")) << text.toStdString();
    EXPECT_EQ(messages->shown[0].icon, MessagePort::Icon::Exclamation);
}

TEST_F(MainWindowTest, StopDuringTheCrawlKeepsThePagesIndexedSoFar) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    // Stop is pressed by the user as soon as the first row has its final status.
    bool pressed = false;
    auto stopper = IndexAdmin().queue().onChanged.connect([&](int n) {
        auto *skip = child<QToolButton>("cmdSkip");
        if (!pressed && n == 1 && IndexAdmin().queue().row(1).status() == QLatin1String("Indexed")) {
            window->refresh();
            EXPECT_TRUE(skip->isEnabled());
            pressed = true;
            skip->click();
        }
    });
    click("cmdFinish");
    stopper.disconnect();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(g().index.count(), 1);
    EXPECT_EQ(page(), WizardPage::Finished);
}

TEST_F(MainWindowTest, ClosingDuringTheCrawlStopsItAndKeepsTheRecentList) {
    userSettings::DeleteSection(QString::fromLatin1(userSettings::Recent));
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    bool closed = false;
    auto closer = IndexAdmin().queue().onChanged.connect([&](int n) {
        if (!closed && n == 1 && IndexAdmin().queue().row(1).status() == QLatin1String("Indexed")) {
            closed = true;
            window->close();
        }
    });
    click("cmdFinish");
    closer.disconnect();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(g().flags.closing);
    EXPECT_FALSE(window->isVisible());
    EXPECT_LE(IndexAdmin().queue().count(), 4);
    for (const CrawlQueue::Row &r : IndexAdmin().queue().rows()) EXPECT_NE(r.status(), "Retrieving ...");
    userSettings::LoadRecentAddresses();  // stale indexes: the address was not remembered
    EXPECT_TRUE(g().wizard.recentAddresses.isEmpty());
}

// The window's ports and listeners go with it, whatever was built before or after it: the ports
// in force before come back, the progress list no longer reaches it, and a colour box asked for
// afterwards has no dead owner.
TEST_F(MainWindowTest, PortsAndListenersGoWithTheWindow) {
    window.reset();
    resetGlobals();
    auto outer = std::make_shared<RecordingMessages>(RecordingMessages::Otherwise::YesToYesNo);
    auto shell = std::make_shared<test::RecordingShellPort>();
    g().ports.messages = outer;
    g().ports.shell = shell;
    window = std::make_unique<MainWindow>();
    EXPECT_NE(g().ports.messages, outer);
    EXPECT_NE(g().ports.shell, shell);
    EXPECT_TRUE(bool(IndexAdmin().queue().onChanged));
    ASSERT_TRUE(g().ports.colors);
    window.reset();
    EXPECT_EQ(g().ports.messages, outer);
    EXPECT_EQ(g().ports.shell, shell);
    EXPECT_FALSE(bool(IndexAdmin().queue().onChanged));
    IndexAdmin().queue().append({"http://s/a", CrawlState::ToBeIndexed, false, "internet", {}});
    bool closed = false;
    QTimer::singleShot(50, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) closed = box->close();
    });
    EXPECT_EQ(g().ports.colors->chooseColor(0), std::nullopt);
    EXPECT_TRUE(closed);
    IndexAdmin().queue().clear();
}

TEST_F(MainWindowTest, AConfigurationNamedOnTheCommandLineOpensOnTheFirstPage) {
    const QString config = QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc");
    OpenConfigFromCommandLine(window->controller(), config);
    window->refresh();
    EXPECT_TRUE(child<QRadioButton>("w0opt2")->isChecked());
    EXPECT_EQ(child<QLineEdit>("w0txtConfig")->text(), config);
    EXPECT_TRUE(child<QPushButton>("cmdFinish")->isEnabled());
    click("cmdNext");
    EXPECT_EQ(page(), WizardPage::Address);
    EXPECT_TRUE(child<QComboBox>("w2cmb")->currentText().endsWith("site/index.html"));
}

// A configuration whose start page is relative, opened while the program runs in another folder:
// the site is crawled from the configuration's folder, and Save and Save Configuration open in
// the site's folder too, Save Configuration proposing the configuration's own name.
TEST_F(MainWindowTest, SaveDialogsOfARelativeStartPageOpenInTheSite) {
    QTemporaryDir elsewhere;
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    const QString site = QDir::cleanPath(QStringLiteral(QUILL_SOURCE_DIR "/examples/site"));

    child<QRadioButton>("w0opt2")->click();
    typeInto(child<QLineEdit>("w0txtConfig"), QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc"));
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    files->calls.clear();
    click("cmdSaveXP");
    click("cmdSaveConfig");
    EXPECT_EQ(files->saveNames(), QStringList({site + "/search.html", site + "/site.qmc"}));
}

// A double-click on Finish, as the window system gives it: the first click builds the small site,
// and the second, arriving while the button reads Restart, leaves the wizard on its last step
// with the page. A click once the double-click interval has passed restarts.
TEST_F(MainWindowTest, ADoubleClickOnFinishKeepsTheBuiltPage) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    auto *finish = child<QPushButton>("cmdFinish");
    ASSERT_TRUE(finish->isEnabled());
    QWindow *w = window->windowHandle();
    const QPoint at = w->mapFromGlobal(finish->mapToGlobal(finish->rect().center()));
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    EXPECT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    EXPECT_EQ(finish->text(), "&Restart");
    EXPECT_GE(g().index.count(), 3);
    EXPECT_TRUE(g().engineText.contains("</html>"));
    EXPECT_EQ(g().wizard.startAddress, site());

    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    EXPECT_EQ(page(), WizardPage::Method);
    EXPECT_EQ(g().wizard.startAddress, "");
}

// Preview and View HTML start a program and return at once. A double-click, and a click that
// follows at once, starts the browser or viewer once; a click once the double-click interval has
// passed starts it again, and each button keeps its own count.
TEST_F(MainWindowTest, ADoubleClickOnPreviewOrViewHtmlOpensOnce) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    auto shell = std::make_shared<test::RecordingShellPort>();
    g().ports.shell = shell;
    QWindow *w = window->windowHandle();
    const auto at = [&](const char *name) {
        auto *b = child<QPushButton>(name);
        return w->mapFromGlobal(b->mapToGlobal(b->rect().center()));
    };
    const QString preview = os::WorkFolder() + "search.html", html = os::WorkFolder() + "search.txt";
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const auto opened = [&] { return shell->opened.join(" | ").toStdString(); };
    for (const auto &[button, other, file, otherFile] :
         {std::tuple{"cmdPreviewXP", "cmdViewHTMLXP", preview, html}, std::tuple{"cmdViewHTMLXP", "cmdPreviewXP", html, preview}}) {
        SCOPED_TRACE(button);
        QTest::qWait(interval + 20);
        shell->opened.clear();
        QTest::mouseDClick(w, Qt::LeftButton, {}, at(button));
        EXPECT_EQ(opened(), file.toStdString());
        QTest::mouseClick(w, Qt::LeftButton, {}, at(button));
        EXPECT_EQ(opened(), file.toStdString());
        QTest::mouseClick(w, Qt::LeftButton, {}, at(other));
        EXPECT_EQ(opened(), (file + " | " + otherFile).toStdString());
        QTest::qWait(interval + 20);
        QTest::mouseClick(w, Qt::LeftButton, {}, at(button));
        EXPECT_EQ(opened(), (file + " | " + otherFile + " | " + file).toStdString());
    }
}

// Alt with a letter that no enabled control takes (the mnemonic of a disabled button, a key of
// another page, a letter nothing has) types nothing into the field that has the focus, and moves
// no step. An enabled mnemonic still presses its button, and AltGr as Ctrl+Alt still types.
TEST_F(MainWindowTest, AltLettersThatNothingTakesLeaveTheFieldAlone) {
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    // A mnemonic presses its button over a short while, as a click of the mouse would.
    const auto settle = [&] {
        for (int turns = 0; turns < 30; ++turns) {
            QEventLoop turn;
            QTimer::singleShot(10, &turn, &QEventLoop::quit);
            turn.exec();
        }
    };
    auto *config = child<QLineEdit>("w0txtConfig");
    auto *address = child<QComboBox>("w2cmb")->lineEdit();
    struct Case {
        WizardPage page;
        QLineEdit *field;
        Qt::Key key;
        const char *text;
        Qt::KeyboardModifiers mods = Qt::AltModifier;
    };
    using enum WizardPage;
    const Case cases[] = {
        {Method, config, Qt::Key_B, "b"},                  // Back, disabled on the first step
        {Method, config, Qt::Key_V, "v"},                  // View HTML, a key of step 10
        {Method, config, Qt::Key_Z, "z"},                  // nothing has it
        {Method, config, Qt::Key_1, "1"},
        {Address, address, Qt::Key_N, "n"},                // Next, disabled with no address
        {Address, address, Qt::Key_F, "f"},                // Finish, likewise
        {Address, address, Qt::Key_P, "p"},                // Preview, a key of the last step
        {Address, address, Qt::Key_N, "N", Qt::AltModifier | Qt::ShiftModifier},
    };
    typeInto(config, "/srv/site.qmc");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " on " + WizardSteps::stepName(c.page).toStdString());
        if (page() != c.page) {
            child<QRadioButton>("w0opt0")->click();
            click("cmdNext");
        }
        ASSERT_EQ(page(), c.page);
        c.field->setFocus();
        c.field->selectAll();
        const QString before = c.field->text();
        test::pressShortcut(c.field, c.key, c.mods, QString::fromLatin1(c.text));
        settle();
        EXPECT_EQ(c.field->text().toStdString(), before.toStdString());
        EXPECT_EQ(page(), c.page);
        EXPECT_EQ(g().wizard.startAddress, "");
    }

    // AltGr (Ctrl+Alt on some keyboards) types its character; Alt+N with an address presses Next.
    address->setFocus();
    test::pressShortcut(address, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@");
    EXPECT_EQ(address->text(), "@");
    address->clear();
    typeInto(address, site());
    test::pressShortcut(address, Qt::Key_N, Qt::AltModifier, "n");
    settle();
    EXPECT_EQ(page(), WizardPage::Scope);
    EXPECT_EQ(g().wizard.startAddress, site());
}

// The README's example, a configuration whose start page is written relative to its folder, run
// from another folder: the recent list remembers the page indexed, in full, and picked from the
// list in yet another folder it indexes that site again.
TEST_F(MainWindowTest, ARelativeStartAddressIsRememberedInFull) {
    userSettings::DeleteSection(QString::fromLatin1(userSettings::Recent));
    QTemporaryDir elsewhere, later;
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    const QString indexed = QDir::cleanPath(QStringLiteral(QUILL_SOURCE_DIR "/examples/site/index.html"));

    child<QRadioButton>("w0opt2")->click();
    typeInto(child<QLineEdit>("w0txtConfig"), QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc"));
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    ASSERT_EQ(g().wizard.startAddress, "site/index.html");  // the project keeps it as written
    child<QAction>("mnuMainFileRestart")->trigger();
    ASSERT_EQ(page(), WizardPage::Method);
    userSettings::LoadRecentAddresses();
    EXPECT_EQ(g().wizard.recentAddresses.join('|').toStdString(), indexed.toStdString());

    ASSERT_TRUE(QDir::setCurrent(later.path()));
    click("cmdNext");
    auto *address = child<QComboBox>("w2cmb");
    ASSERT_EQ(address->count(), 1);
    EXPECT_EQ(address->itemText(0).toStdString(), indexed.toStdString());
    address->setCurrentIndex(0);
    emit address->activated(0);
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    EXPECT_GE(g().index.count(), 3);
    // Closing remembers it once, not a second time in another form.
    window->close();
    userSettings::LoadRecentAddresses();
    EXPECT_EQ(g().wizard.recentAddresses.join('|').toStdString(), indexed.toStdString());
}

TEST_F(MainWindowTest, AlterIndexesMenuOpensTheDialogOnItsTool) {
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished);
    QString title;
    int tool = -1;
    QTimer::singleShot(0, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            title = dialog->windowTitle();
            if (auto *choice = dialog->findChild<QComboBox *>()) tool = choice->currentIndex() + 1;
            dialog->close();
        }
    });
    child<QAction>("mnuAlter5")->trigger();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(tool, 5);
    EXPECT_EQ(g().alterTool, alter::ToolRemovePhrase);
    EXPECT_EQ(page(), WizardPage::Finished);  // closed without applying: nothing regenerated or re-indexed
}

// The marker check names the template it looked in, and the button it sends the user to is one
// the page has, captioned as the message says.
TEST_F(MainWindowTest, TemplateMarkerCheckNamesItsTemplateAndARealButton) {
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.html");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body></body></html>");
    file.close();
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    for (int i = 0; i < 4; ++i) click("cmdNext");
    ASSERT_EQ(page(), WizardPage::Templates);
    for (const auto &[box, tick, edit, which] :
         {std::tuple{"txtSearchTemplate", "cmdSearchTick", "cmdSearchEdit", "search page"},
          std::tuple{"txtResultsTemplate", "cmdRseultsTick", "cmdResultsEdit", "results page"}}) {
        typeInto(child<QLineEdit>(box), plain);
        messages->shown.clear();
        click(tick);
        ASSERT_EQ(messages->shown.size(), 1);
        const QString text = messages->shown[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("marker in the %1 template:\r\n").arg(which) + plain)) << text.toStdString();
        const QString button = text.section('"', 1, 1);
        EXPECT_EQ(button.toStdString(), child<QToolButton>(edit)->text().remove(QLatin1Char('&')).toStdString());
    }
}

// An exclude-list entry is edited in a box wide enough to read an address whole.
TEST_F(MainWindowTest, EditUrlDialogFitsAnAddress) {
    child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::Scope));
    QApplication::processEvents();
    const QString address = "http://www.example.com/site/archive/2024/reports/annual-summary.html";
    window->askAddress = [&](const QString &) { return address; };
    child<QPushButton>("cmdExcludeAddURLXP")->click();
    auto *list = child<QListWidget>("lstExcludeList");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    list->item(0)->setSelected(true);

    QString title, shown;
    int boxWidth = 0, needed = 0;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto *line = dialog->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        title = dialog->windowTitle();
        shown = line->text();
        boxWidth = line->width();
        needed = line->fontMetrics().horizontalAdvance(address) + 2 * line->fontMetrics().averageCharWidth();
        line->setText(address + "*");
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    child<QPushButton>("cmdEdit")->click();
    EXPECT_EQ(title, "Edit URL");
    EXPECT_EQ(shown, address);
    EXPECT_GE(boxWidth, needed);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), address + "*");
}

// The texts a user reads carry none of the spelling faults once found in them: the captions of
// every page, the tips and the descriptions of the search page's texts.
TEST_F(MainWindowTest, ShownTextsAreSpelledRight) {
    QStringList texts;
    for (QLabel *l : window->findChildren<QLabel *>()) texts << l->text();
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) texts << b->text();
    for (const char *key : {"PreviewWarningMessage", "SaveWarningMessage", "EditWarningMessage", "TemplateWarningMessage",
                            "HybridAbsRelLinkWarningMessage"}) {
        const searchOutputs::Tip *tip = searchOutputs::FindTip(key);
        ASSERT_NE(tip, nullptr) << key;
        texts << tip->lines;
    }
    for (int n = 1; n <= pageTexts::Count; ++n) texts << pageTexts::Description(n);
    EXPECT_TRUE(texts.contains("What is the default filename on the server?"));
    for (const char *fault : {"occurence", "desribe", "onced ", "?:", "wilcard"})
        for (const QString &t : texts) EXPECT_FALSE(t.contains(fault)) << t.toStdString();
}

TEST_F(MainWindowTest, PagesTwoToSixWriteTheProject) {
    WizardSettings &w = g().wizard;
    child<QRadioButton>("w7opt2")->click();
    EXPECT_EQ(w.scope, CrawlScope::AllPages);
    typeInto(child<QLineEdit>("txtFramename"), "results");
    EXPECT_TRUE(child<QRadioButton>("w3opt5")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("optWindow1")->isChecked());  // the first frame choice breaks out
    typeInto(child<QLineEdit>("txtNewWindow"), "w");
    EXPECT_TRUE(child<QRadioButton>("optWindow3")->isChecked());
    child<QCheckBox>("chkIndexed0")->click();
    EXPECT_FALSE(child<QCheckBox>("chkSearched0")->isChecked());
    child<QCheckBox>("chkSearched0")->click();
    EXPECT_TRUE(child<QCheckBox>("chkIndexed0")->isChecked());
    child<QRadioButton>("w4opt0")->click();
    auto *quote = child<QLineEdit>("txtQuote");
    typeInto(quote, "x");  // dropped, but it chooses the limit all the same
    EXPECT_TRUE(child<QRadioButton>("w4opt1")->isChecked());
    EXPECT_EQ(quote->text(), "3");
    quote->clear();
    typeInto(quote, "7x");
    EXPECT_EQ(w.quoteCount, "7");

    // Templates: Edit and check follow the box; the check reports in a box.
    EXPECT_FALSE(child<QToolButton>("cmdSearchTick")->isEnabled());
    typeInto(child<QLineEdit>("txtSearchTemplate"), "/no/such.html");
    EXPECT_TRUE(child<QToolButton>("cmdSearchTick")->isEnabled());
    child<QToolButton>("cmdSearchTick")->click();
    EXPECT_EQ(messages->texts().value(0), "Error opening file:\r\n/no/such.html");

    // Exclude list: added by the address dialog, marked, removed.
    window->askAddress = [](const QString &) { return QStringLiteral("http://x.org/old/"); };
    child<QPushButton>("cmdExcludeAddURLXP")->click();
    ASSERT_EQ(child<QListWidget>("lstExcludeList")->count(), 1);
    child<QPushButton>("cmdMark")->click();
    EXPECT_EQ(child<QListWidget>("lstExcludeList")->item(0)->text(), "*http://x.org/old/*");
    child<QPushButton>("cmdExcludeRemove")->click();
    EXPECT_EQ(child<QListWidget>("lstExcludeList")->count(), 0);
    EXPECT_FALSE(child<QPushButton>("cmdMark")->isEnabled());

    // Formatting rows as the list shows them.
    auto *rows = child<QTreeWidget>("lvFont");
    ASSERT_EQ(rows->topLevelItemCount(), 9);
    EXPECT_EQ(rows->topLevelItem(8)->text(0), "Background");
    EXPECT_EQ(rows->topLevelItem(8)->text(1), "Preset");
}

TEST_F(MainWindowTest, MenusAboutBoxAndFileFilters) {
    QStringList menus;
    for (QAction *a : window->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"Fi&le", "Vie&w", "Search En&gine", "H&elp"}));
    EXPECT_FALSE(window->exportMenu()->isEnabled());
    // The other modules' dialogs are in place: settings, options, formatting, the tree editor.
    EXPECT_TRUE(child<QAction>("mnuViewAdvanced")->isEnabled());
    EXPECT_TRUE(child<QAction>("mnuSearchEngineOptions")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("cmdAdvan")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("cmdChangeAll")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("cmdAddFolderXP")->isEnabled());
    EXPECT_NE(indexTreeOf(*window), nullptr);
    EXPECT_FALSE(child<QAction>("mnuStep8")->isEnabled());
    int shown = 0;
    window->showAlterTools = [&] { ++shown; };
    window->ShowAlterTool(alter::ToolStopWords);
    EXPECT_EQ(g().alterTool, alter::ToolStopWords);
    EXPECT_EQ(shown, 1);

    AboutBox about(window.get());
    EXPECT_EQ(about.findChild<QLabel *>("lbl0")->text(), "Quillmaze 3.2");
    EXPECT_EQ(WidgetFileDialogPort::qtFilter("HTML Pages *.htm; *.html; |*.htm; *.html; |All Files|*.*"),
              "HTML Pages *.htm; *.html; (*.htm *.html);;All Files (*)");
}

// The notice of a page so large that visitors wait sends the user of the window to a tool by its
// name and the menu it is in: both are there, as the window offers them.
TEST_F(MainWindowTest, TheLargePageNoticeNamesAToolTheWindowOffers) {
    const QString notice = script::SlowPageNotice(script::SlowPageBytes + 1);
    EXPECT_TRUE(MainController::sizeLabelText(script::SlowPageBytes + 1).endsWith('\n' + notice));
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("or with \"?([^\"]+?)\"? in ([^.]+)\\.$")).match(notice);
    ASSERT_TRUE(named.hasMatch()) << notice.toStdString();
    QMenu *menu = nullptr;
    for (QAction *top : window->menuBar()->actions())
        for (QAction *a : top->menu() ? top->menu()->actions() : QList<QAction *>())
            if (a->menu() && shownText(a->text()) == named.captured(2)) menu = a->menu();
    ASSERT_NE(menu, nullptr) << "no menu " << named.captured(2).toStdString();
    QStringList tools;
    for (QAction *a : menu->actions())
        tools << shownText(a->text()).remove(QRegularExpression(QStringLiteral("\\.\\.\\.$")));
    EXPECT_TRUE(tools.contains(named.captured(1))) << named.captured(1).toStdString() << " is not among "
                                                    << tools.join(", ").toStdString();
    // The dialog the menu opens offers it under the same name.
    EXPECT_NE(alter::alterToolNumber(named.captured(1)), 0);
}

// The tip windows are tool windows of a fixed size: neither resized nor maximised, and their
// lines whole.
TEST_F(MainWindowTest, TipWindowsAreFixedToolWindows) {
    for (const char *key : {"PreviewWarningMessage", "SaveWarningMessage", "EditWarningMessage",
                            "TemplateWarningMessage", "HybridAbsRelLinkWarningMessage"}) {
        SCOPED_TRACE(key);
        TipDialog tip(QString::fromLatin1(key), window.get());
        tip.show();
        QApplication::processEvents();
        EXPECT_EQ(tip.windowType(), Qt::Tool);
        EXPECT_FALSE(tip.windowFlags() & Qt::WindowMaximizeButtonHint);
        const QSize fixed = tip.size();
        EXPECT_EQ(tip.minimumSize(), fixed);
        EXPECT_EQ(tip.maximumSize(), fixed);
        tip.resize(fixed * 2);
        QApplication::processEvents();
        EXPECT_EQ(tip.size(), fixed);
        tip.showMaximized();
        QApplication::processEvents();
        EXPECT_EQ(tip.size(), fixed);
        test::expectControlsWhole(&tip, QString::fromLatin1(key));
        tip.close();
    }
}

TEST_F(MainWindowTest, PageKeysAreLiveOnlyOnTheirPage) {
    // Alt+S stops on page 7 and saves on page 9; elsewhere the page's own access keys have it.
    auto liveKeys = [&] {
        QStringList keys;
        for (QShortcut *s : window->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly))
            if (s->isEnabled()) keys << s->key().toString();
        keys.sort();
        return keys;
    };
    const QStringList always{"Alt+H", "Alt+Left", "Alt+Right", "F10"};
    EXPECT_EQ(liveKeys(), always);
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished);
    EXPECT_EQ(liveKeys(), QStringList({"Alt+H", "Alt+Left", "Alt+P", "Alt+Right", "Alt+S", "Alt+V", "F10"}));
    child<QAction>("mnuStep7")->trigger();
    EXPECT_EQ(liveKeys(), QStringList({"Alt+G", "Alt+H", "Alt+Left", "Alt+Right", "Alt+S", "F10", "F5"}));

    // Delete belongs to the index tree alone: in the field editor it deletes characters.
    QTreeView *tree = window->treeEditorHolder()->findChild<QTreeView *>();
    ASSERT_NE(tree, nullptr);
    const QList<QShortcut *> onTree = tree->findChildren<QShortcut *>();
    ASSERT_EQ(onTree.size(), 1);
    EXPECT_EQ(onTree[0]->key(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(onTree[0]->context(), Qt::WidgetShortcut);
}

TEST_F(MainWindowTest, QuoteBoxKeysThatTypeNothingKeepTheChoice) {
    WizardSettings &w = g().wizard;
    child<QRadioButton>("w4opt0")->click();
    auto *quote = child<QLineEdit>("txtQuote");
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Shift, Qt::ShiftModifier},
        {Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_C, Qt::ControlModifier}};
    for (const auto &[key, modifiers] : keys) {
        SCOPED_TRACE(key);
        g().flags.engineStale = false;
        quote->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        QApplication::sendEvent(quote, &press);
        EXPECT_TRUE(child<QRadioButton>("w4opt0")->isChecked());
        EXPECT_FALSE(w.limitQuotes);
        EXPECT_FALSE(g().flags.engineStale);
    }
    // A paste chooses the limit, as typing does.
    QApplication::clipboard()->setText(QStringLiteral("5"));
    quote->selectAll();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(quote, &paste);
    EXPECT_EQ(quote->text(), "5");
    EXPECT_TRUE(child<QRadioButton>("w4opt1")->isChecked());
    EXPECT_TRUE(w.limitQuotes);
    EXPECT_TRUE(g().flags.engineStale);
}

TEST_F(MainWindowTest, ProgressMenuActsOnTheRowUnderThePointer) {
    auto shell = std::make_shared<test::RecordingShellPort>();
    g().ports.shell = shell;
    CrawlQueue &q = IndexAdmin().queue();
    for (const char *name : {"a", "b", "c"})
        q.append({QStringLiteral("http://127.0.0.1/%1.html").arg(QLatin1String(name)), CrawlState::ToBeIndexed, false, "internet", {}});
    child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::CreateIndexes));
    QApplication::processEvents();
    auto *list = child<QTreeView>("ctlListView");
    ASSERT_EQ(list->model()->rowCount(), 3);
    list->setCurrentIndex(list->model()->index(1, 0));  // the user chose row 2
    // The crawl fetches row 3 and moves its own selected row there; the list keeps row 2.
    g().flags.indexState = IndexState::Indexing;
    q.currentRow = 3;
    q.selectedRow = 3;
    // Right-clicks row 2 and picks an item of the menu; returns whether the skip item was on.
    auto rightClick = [&](const QString &choice) {
        bool skipEnabled = false;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *a : menu->actions()) {
                if (a->text() == "Do Not Index This Page") skipEnabled = a->isEnabled();
                if (a->text() == choice) menu->setActiveAction(a);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        emit list->customContextMenuRequested(list->visualRect(list->model()->index(1, 0)).center());
        return skipEnabled;
    };
    EXPECT_TRUE(rightClick("Open in Browser"));
    EXPECT_EQ(shell->opened, QStringList{"http://127.0.0.1/b.html"});
    EXPECT_TRUE(rightClick("Do Not Index This Page"));
    EXPECT_EQ(q.row(2).status(), "Skipped");
    EXPECT_EQ(q.row(3).status(), "To Be Indexed");
    g().flags.indexState = IndexState::Idle;
}

// The progress list shows each row's status text and marks its outcome: a plain page while it
// waits or is read, a tick once indexed, a cross for any other end, whatever its file type.
TEST_F(MainWindowTest, ProgressListShowsStatusAndMarksOutcome) {
    CrawlQueue &q = IndexAdmin().queue();
    const struct {
        CrawlState state;
        const char *icon, *failure, *shown;
    } rows[] = {
        {CrawlState::ToBeIndexed, "internet", "", "To Be Indexed"},
        {CrawlState::Retrieving, "x.pdf", "", "Retrieving ..."},
        {CrawlState::Indexed, "tick", "", "Indexed"},
        {CrawlState::Indexed, "x.pdf-tick", "", "Indexed"},
        {CrawlState::Skipped, "cross", "", "Skipped"},
        {CrawlState::ErrorOpeningPage, "x.pdf-cross", "too large", "Error Opening Page (too large)"},
        {CrawlState::NotFound, "cross", "", "404 Not Found"},
    };
    for (const auto &r : rows) q.append({"/s/p.html", r.state, false, r.icon, r.failure});
    child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::CreateIndexes));
    QApplication::processEvents();
    QAbstractItemModel *list = child<QTreeView>("ctlListView")->model();
    ASSERT_EQ(list->rowCount(), int(std::size(rows)));
    auto drawn = [&](int n) { return list->index(n, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(); };
    // Each row shows the picture of its icon key: rows with one key look alike, and the six keys
    // (a web page and a pdf, each plain, ticked and crossed) all differ.
    for (int n = 0; n < int(std::size(rows)); ++n) {
        EXPECT_EQ(list->index(n, 1).data().toString(), QString(rows[n].shown)) << n;
        for (int m = 0; m < n; ++m)
            EXPECT_EQ(drawn(n) == drawn(m), QString(rows[n].icon) == QString(rows[m].icon)) << n << " " << m;
    }
    // A row that comes to its end is redrawn with its mark.
    q.setState(1, CrawlState::Indexed);
    q.setIconKey(1, "tick");
    EXPECT_EQ(list->index(0, 1).data().toString(), "Indexed");
    EXPECT_EQ(drawn(0), drawn(2));
}

TEST_F(MainWindowTest, TreePageKeepsEveryNodeInReachAfterADragAndAShrink) {
    IndexTreeView *view = showTreePage(34);
    QTreeWidget *tree = view->tree();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 34);
    window->resize(640, 620);
    QApplication::processEvents();
    dragSplitter(250);  // a tall tree
    struct Size { int width, height; };
    for (const Size size : {Size{500, 400}, Size{560, 450}, Size{640, 620}}) {
        SCOPED_TRACE(size.height);
        window->resize(size.width, size.height);
        QApplication::processEvents();
        // Tree, bar and editor lie one below the other inside the page, the editor kept visible.
        QWidget *frame = child<QWidget>("fraW8");
        const QRect page(frame->mapTo(window.get(), QPoint()), frame->size());
        const QRect treeAt(tree->mapTo(window.get(), QPoint()), tree->size());
        const QRect barAt(view->splitterBar()->mapTo(window.get(), QPoint()), view->splitterBar()->size());
        const QRect editorAt(view->editor()->mapTo(window.get(), QPoint()), view->editor()->size());
        EXPECT_LE(treeAt.bottom(), barAt.top());
        EXPECT_LE(barAt.bottom(), editorAt.top());
        EXPECT_GE(editorAt.height(), 20);
        EXPECT_LE(editorAt.bottom(), page.bottom());
        // Every page node can be scrolled to and shows inside the tree's part of the page.
        for (int i : {0, 21, 33}) {
            tree->scrollToItem(root->child(i));
            const QRect item = tree->visualItemRect(root->child(i));
            EXPECT_TRUE(tree->viewport()->rect().contains(item)) << i;
            const QRect itemAt(tree->viewport()->mapTo(window.get(), item.topLeft()), item.size());
            EXPECT_TRUE(page.contains(itemAt) && itemAt.bottom() < editorAt.top()) << i;
        }
    }
}

// On the tree page, after a field's text was edited, one click on Add or on Alter does what the
// button does: the editor's focus-out, which stores the edit, runs as that click is taken, and
// the click (a press and a release waiting together in the window system's queue) is not lost.
TEST_F(MainWindowTest, OneClickOnAddOrAlterAfterAFieldEdit) {
    typeInto(child<QLineEdit>("w0txtConfig"), QStringLiteral(QUILL_SOURCE_DIR "/examples/site.qmc"));
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    click("cmdBack");
    ASSERT_EQ(page(), WizardPage::EditIndexes);
    IndexTreeView *view = indexTreeOf(*window);
    int alters = 0;
    window->showAlterTools = [&] { ++alters; };
    QWindow *w = window->windowHandle();
    const auto clickOn = [&](QWidget *widget, QPoint at) {
        test::queueClick(w, widget->mapTo(window.get(), at));
        QApplication::processEvents();
    };
    QTreeWidgetItem *page1 = view->tree()->topLevelItem(0)->child(0);
    ASSERT_NE(page1, nullptr);
    const QString title = g().index.field(1, IndexTable::Title);
    const int pages = g().index.count();
    struct Press {
        QPushButton *button;
        QString typed;  // empty: the editor is only clicked into
    };
    for (const Press &press : {Press{view->alterButton(), "x"}, Press{view->addButton(), "y"},
                              Press{view->alterButton(), ""}}) {
        SCOPED_TRACE(press.button->objectName().toStdString() + " after typing '" + press.typed.toStdString() + "'");
        page1->setExpanded(true);
        QApplication::processEvents();
        clickOn(view->tree()->viewport(), view->tree()->visualItemRect(page1->child(1)).center());  // Title
        ASSERT_FALSE(view->editor()->isReadOnly());
        clickOn(view->editor()->viewport(), QPoint(2, 2));
        ASSERT_TRUE(view->editor()->hasFocus());
        for (const QChar c : press.typed) QTest::keyClick(w, c.toLatin1());
        const QString edited = view->editor()->toPlainText();
        const int altersBefore = alters;
        const int pagesBefore = g().index.count();
        clickOn(press.button, press.button->rect().center());
        EXPECT_EQ(g().index.field(1, IndexTable::Title), edited) << "the edit is kept";
        if (press.button == view->alterButton()) {
            EXPECT_EQ(alters, altersBefore + 1);
        } else {
            ASSERT_EQ(g().index.count(), pagesBefore + 1);
            EXPECT_EQ(g().index.field(pagesBefore + 1, IndexTable::Key), QStringLiteral("Page %1: Added Page").arg(pagesBefore + 1));
        }
    }
    EXPECT_EQ(g().index.field(1, IndexTable::Title), "yx" + title);
    EXPECT_EQ(g().index.count(), pages + 1);
}

// With no page being indexed the progress list follows the newest row (during a crawl, the row
// being indexed); a user who scrolled up to read a row stays there as rows keep coming, and
// scrolling back to the end follows again.
TEST_F(MainWindowTest, ProgressListFollowsTheNewestRowOnlyFromItsEnd) {
    child<QStackedWidget>(QString())->setCurrentIndex(pageNumber(WizardPage::CreateIndexes));
    auto *list = child<QTreeView>("ctlListView");
    CrawlQueue &queue = IndexAdmin().queue();
    auto add = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            const int n = queue.count() + 1;
            queue.append({QStringLiteral("http://site/p%1.html").arg(n), CrawlState::ToBeIndexed, true, "globe", {}});
            QApplication::processEvents();
        }
    };
    QScrollBar *bar = list->verticalScrollBar();
    add(80);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(3);
    add(40);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(list->indexAt(QPoint(5, 5)).data().toString().toStdString(), list->model()->index(3, 0).data().toString().toStdString());
    bar->setValue(bar->maximum());
    add(5);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list->visualRect(list->model()->index(queue.count() - 1, 0)).bottom() <= list->viewport()->height());
}

// Narrowed and lowered as far as it goes, the window still shows every caption and button of
// every page whole ("... (recommended method)." included).
TEST_F(MainWindowTest, EveryCaptionIsWholeAtTheLeastWindowSize) {
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    auto *pages = child<QStackedWidget>(QString());
    for (int p = 0; p < pages->count(); ++p) {
        pages->setCurrentIndex(p);
        test::expectControlsWhole(window.get(), QStringLiteral("page %1").arg(p));
    }
}

// Pictures of a few pages and of the Advanced Settings dialog for a person to look at:
// QUILL_SCREENSHOTS=folder. The same at scale factor 2 on a small screen: ui_screen_tests.
TEST_F(MainWindowTest, Screenshots) {
    const QString folder = qEnvironmentVariable("QUILL_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set QUILL_SCREENSHOTS to a folder to take them";
    QDir().mkpath(folder);
    auto shot = [&](const QString &name) {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(folder + "/" + name + ".png")) << name.toStdString();
    };
    child<QRadioButton>("w0opt1")->click();
    click("cmdNext");
    files->open = {"/site/index.html", "/site/about.html"};
    click("cmdAddFileXP");
    shot("page1");
    click("cmdBack");
    child<QRadioButton>("w0opt0")->click();
    shot("page0");
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    shot("page2");
    click("cmdNext");
    shot("page3");
    click("cmdNext");
    shot("page4");
    click("cmdNext");
    shot("page5");
    click("cmdNext");
    shot("page10");
    click("cmdNext");
    shot("page6");
    click("cmdNext");
    shot("page7");
    click("cmdFinish");
    shot("page9");
    click("cmdBack");
    shot("page8");
    // The tree page after its splitter was dragged down and the window made smaller.
    showTreePage(34);
    window->resize(640, 620);
    dragSplitter(250);
    window->resize(520, 410);
    shot("page8-dragged-shrunk");
    ui::AdvancedSettingsDialog advanced(window.get());
    advanced.show();
    QApplication::processEvents();
    EXPECT_TRUE(advanced.grab().save(folder + "/advanced-settings.png"));
}

// Options when the settings cannot be saved: OK says so in a box of the window, once, with the
// file and the reason, and the changed user agent holds for the rest of the run. The settings
// folder's parent is a file, which no user, root included, can write through.
TEST(MainWindowSettingsStore, OkInOptionsSaysWhenTheSettingsCannotBeSaved) {
    const QString isolated = QDir::homePath() + "/config";
    const auto restore = qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, isolated); });
    QTemporaryDir dir;
    {
        QFile blocker(dir.filePath("afile"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<MainWindow> window = test::OpenFreshWindow();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("afile/config"));
    window->show();
    QApplication::processEvents();

    QStringList boxes;
    std::function<void()> answerBoxes = [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->button(QMessageBox::Ok)->click();
        }
        if (QApplication::activeModalWidget()) QTimer::singleShot(20, answerBoxes);
    };
    bool edited = false;
    QTimer::singleShot(20, [&] {
        QWidget *options = QApplication::activeModalWidget();
        ASSERT_NE(options, nullptr);
        auto *agent = options->findChild<QLineEdit *>("txtUserAgent");
        ASSERT_NE(agent, nullptr);
        agent->selectAll();
        typeInto(agent, "Agent/9");
        edited = true;
        QTimer::singleShot(20, answerBoxes);
        options->findChild<QPushButton *>("cmdOK")->click();
    });
    window->findChild<QAction *>("mnuSearchEngineOptions")->trigger();
    ASSERT_TRUE(edited);
    EXPECT_EQ(boxes.join('|').toStdString(), ("The settings could not be saved to " + dir.filePath("afile/config") +
                                              "/Quillmaze/Quillmaze.ini: Not a directory")
                                                 .toStdString());
    EXPECT_EQ(userSettings::UserAgent(), "Agent/9");
}

// Step 10 shows its buttons while the page is written, its summary empty; the summary then gets
// its lines. The buttons stay where they were, so a click aimed at one as the step appears is
// not lost to their move.
TEST_F(MainWindowTest, TheFinishedStepsButtonsKeepTheirPlaceWhenTheSummaryComes) {
    // Thirteen pages: the build lets events run after every tenth page it writes, before the
    // summary has a line, and again as it finishes the page.
    QTemporaryDir dir;
    QString links;
    for (int i = 1; i <= 12; ++i) {
        test::writeFile(dir.filePath(QStringLiteral("p%1.html").arg(i)),
                        QStringLiteral("<html><head><title>Page %1</title></head><body>text %1</body></html>")
                            .arg(i)
                            .toUtf8());
        links += QStringLiteral("<a href=\"p%1.html\">%1</a> ").arg(i);
    }
    test::writeFile(dir.filePath("index.html"), ("<html><head><title>Home</title></head><body>" + links +
                                                 "</body></html>")
                                                    .toUtf8());
    // Large letters, as a user who reads better with them sets: the summary takes more lines
    // than the line it has while the page is written.
    QFont large = window->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    window->setFont(large);
    const QStringList buttons{"cmdSaveXP", "cmdPreviewXP", "cmdViewHTMLXP", "cmdSaveConfig"};
    const auto places = [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> at;
        for (const QString &name : buttons) {
            auto *b = child<QWidget>(name);
            at << QRect(b->mapTo(window.get(), QPoint()), b->size());
        }
        return at;
    };
    QList<QList<QRect>> whileWritten;
    QStringList summaries;
    const std::shared_ptr<EventPump> pump = g().ports.events;
    g().ports.events = std::make_shared<test::LookingPump>(pump, [&] {
        if (page() != WizardPage::Finished || !window->controller().working()) return;
        whileWritten << places();
        summaries << child<QLabel>("w1lbl7")->text();
    });
    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), dir.filePath("index.html"));
    click("cmdFinish");
    g().ports.events = pump;
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    ASSERT_EQ(g().index.count(), 13);
    EXPECT_TRUE(summaries.contains(QString())) << summaries.join('|').toStdString();
    ASSERT_TRUE(child<QLabel>("w1lbl7")->text().startsWith("Quillmaze has successfully created"));
    const QList<QRect> after = places();
    for (const QList<QRect> &turn : whileWritten)
        for (int i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(turn[i], after[i]) << buttons[i].toStdString() << " moved from (" << turn[i].x() << ", "
                                         << turn[i].y() << ") to (" << after[i].x() << ", " << after[i].y() << ")";
}

// The menu bar from the keyboard, the keys given as the window system gives them, on the first
// step and on the last: F10 opens the first menu and the arrows go from menu to menu; Alt and
// a title's underlined letter opens that menu; the items' letters reach the commands, submenus
// and dialogs. Every menu and item has its letter, none shared within a menu.
TEST_F(MainWindowTest, TheMenusAreReachedFromTheKeyboard) {
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    const auto openMenu = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); };
    // A key pressed and let go in the window that has the keyboard: the open menu, else the window.
    const auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *to = openMenu() ? static_cast<QWidget *>(openMenu()) : window.get();
        QTest::keyClick(to->windowHandle(), Qt::Key(k), mods);
        QApplication::processEvents();
    };
    const auto letterKey = [](const QString &caption) { return Qt::Key_A + (mnemonicOf(caption).unicode() - u'A'); };
    QMenuBar *bar = window->menuBar();
    const QList<QAction *> titles = bar->actions();
    ASSERT_EQ(titles.size(), 4);
    const auto closeMenus = [&] {
        for (int i = 0; i < 4 && (openMenu() || bar->activeAction()); ++i) key(Qt::Key_Escape);
        ASSERT_EQ(openMenu(), nullptr);
    };

    std::function<void(QMenu *)> expectLettered = [&](QMenu *menu) {
        QMap<QChar, QString> taken;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QChar m = mnemonicOf(a->text());
            EXPECT_FALSE(m.isNull()) << a->text().toStdString() << " has no access letter";
            EXPECT_FALSE(taken.contains(m)) << a->text().toStdString() << " and " << taken.value(m).toStdString();
            taken[m] = a->text();
            if (a->menu()) expectLettered(a->menu());
        }
    };
    for (QAction *title : titles) expectLettered(title->menu());

    const auto menusFromKeys = [&](const char *where) {
        SCOPED_TRACE(where);
        key(Qt::Key_F10);
        ASSERT_EQ(openMenu(), titles[0]->menu());
        EXPECT_NE(openMenu()->activeAction(), nullptr);
        for (int i = 1; i < titles.size(); ++i) {
            key(Qt::Key_Right);
            ASSERT_EQ(openMenu(), titles[i]->menu()) << i;
        }
        key(Qt::Key_Left);
        EXPECT_EQ(openMenu(), titles[2]->menu());
        closeMenus();
        for (QAction *title : titles) {
            ASSERT_FALSE(mnemonicOf(title->text()).isNull()) << title->text().toStdString();
            key(letterKey(title->text()), Qt::AltModifier);
            EXPECT_EQ(openMenu(), title->menu()) << title->text().toStdString();
            closeMenus();
        }
    };
    // The keys that open the menu `title` and choose the items `items` in it, one after the other.
    const auto choose = [&](int title, const QStringList &items) {
        // The window has the keyboard again once a dialog before is gone, as a window manager
        // gives it back.
        window->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), window.get());
        ASSERT_FALSE(mnemonicOf(titles[title]->text()).isNull()) << titles[title]->text().toStdString();
        key(letterKey(titles[title]->text()), Qt::AltModifier);
        QMenu *menu = titles[title]->menu();
        for (const QString &item : items) {
            ASSERT_EQ(openMenu(), menu) << item.toStdString();
            QAction *chosen = nullptr;
            for (QAction *a : menu->actions())
                if (shownText(a->text()) == item) chosen = a;
            ASSERT_NE(chosen, nullptr) << item.toStdString();
            ASSERT_TRUE(chosen->isEnabled()) << item.toStdString();
            ASSERT_FALSE(mnemonicOf(chosen->text()).isNull()) << item.toStdString();
            key(letterKey(chosen->text()));
            menu = chosen->menu();
        }
        closeMenus();
    };
    // The dialogs the commands open, closed as they come.
    QStringList dialogs;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QDialog *>(modal)) {
            dialogs << (qobject_cast<AboutBox *>(d) ? QStringLiteral("About") : d->windowTitle());
            d->reject();
        }
    });
    closer.start(20);
    int options = 0;
    window->showOptions = [&] { ++options; };
    QList<int> tools;
    window->showAlterTools = [&] { tools << g().alterTool; };

    ASSERT_EQ(page(), WizardPage::Method);
    menusFromKeys("step 1");
    if (HasFatalFailure()) return;
    choose(2, {"Options..."});
    EXPECT_EQ(options, 1);
    choose(3, {"About Quillmaze"});
    EXPECT_EQ(dialogs.join('|'), "About");

    click("cmdNext");
    typeInto(child<QComboBox>("w2cmb")->lineEdit(), site());
    click("cmdFinish");
    ASSERT_EQ(page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    menusFromKeys("step 10");
    if (HasFatalFailure()) return;
    choose(2, {"Options..."});
    choose(2, {"Alter Indexes", "Find and Replace..."});
    choose(2, {"Export", "Indexes as XML..."});
    choose(2, {"Create Advanced Search Page..."});
    choose(3, {"About Quillmaze"});
    EXPECT_EQ(options, 2);
    EXPECT_EQ(tools, QList<int>{alter::ToolFindReplace});
    EXPECT_EQ(dialogs.join('|'), "About|Export Indexes as XML|Create Advanced Search Page|About");
    choose(0, {"Restart"});
    EXPECT_EQ(page(), WizardPage::Method);
}

}  // namespace
}  // namespace quill
