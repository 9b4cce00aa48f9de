// The tree editor, the folder scan, the address dialogs and the export commands as the main
// window hosts them: a crawl of the example site on disk, then the tree on "9 - View and Edit
// Indexes" and the Search Engine menu's exports.
#include <gtest/gtest.h>

#include "FreshWindow.h"
#include "indexer/Crawler.h"
#include "RecordingShell.h"
#include "ScriptedMessages.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/Startup.h"
#include "wizard/ui/AddressDialog.h"
#include "wizard/ui/IndexTreeView.h"
#include "wizard/ui/MainWindow.h"
#include "wizard/ui/WindowTools.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

namespace quill {
namespace {

using RecordingMessages = test::ScriptedMessagePort;

using RecordingShell = test::RecordingShellPort;

class WindowToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenFreshWindow();
        tree = indexTreeOf(*window);  // the window installs its tools as it is built
        messages = std::make_shared<RecordingMessages>(RecordingMessages::Otherwise::NoToYesNo);
        shell = std::make_shared<RecordingShell>();
        g().ports.messages = messages;
        g().ports.shell = shell;
        window->showTip = [](const QString &) {};
        window->resize(640, 470);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }
    template <class T> T *child(const QString &name) { return test::WindowChild<T>(*window, name); }
    WizardPage page() { return pageAt(child<QStackedWidget>(QString())->currentIndex()).value(); }
    void next() {
        auto *b = child<QPushButton>("cmdNext");
        ASSERT_TRUE(b->isEnabled()) << "on page " << pageNumber(page());
        b->click();
    }
    // Indexes the example site and arrives at "9 - View and Edit Indexes".
    void indexExampleSite() {
        next();
        child<QComboBox>("w2cmb")->lineEdit()->setText(QStringLiteral(QUILL_SOURCE_DIR "/examples/site/index.html"));
        QApplication::processEvents();
        while (page() != WizardPage::EditIndexes) {
            next();
            if (HasFatalFailure()) return;
        }
    }

    std::unique_ptr<MainWindow> window;
    IndexTreeView *tree = nullptr;
    std::shared_ptr<RecordingMessages> messages;
    std::shared_ptr<RecordingShell> shell;
};

TEST_F(WindowToolsTest, TreeEditorOnTheViewAndEditPage) {
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(indexTreeOf(*window), tree);
    indexExampleSite();
    ASSERT_EQ(page(), WizardPage::EditIndexes);
    ASSERT_GE(g().index.count(), 2);
    QTreeWidgetItem *root = tree->tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), g().index.count());
    EXPECT_EQ(root->child(0)->text(0), g().index.field(1, IndexTable::Key));
    QApplication::processEvents();  // the controller enables the page's buttons after the build
    EXPECT_TRUE(tree->addButton()->isEnabled());
    EXPECT_TRUE(tree->alterButton()->isEnabled());
    EXPECT_FALSE(tree->removeButton()->isEnabled());

    // Edit a title, then arrive at the Finished page: the page is generated with it.
    QTreeWidgetItem *title = root->child(0)->child(1);
    tree->tree()->setCurrentItem(title);
    tree->editor()->setPlainText(QStringLiteral("Edited Title"));
    EXPECT_TRUE(child<QAction>("mnuMainToolsRebuildSearchEngine")->isEnabled());
    next();
    ASSERT_EQ(page(), WizardPage::Finished);
    EXPECT_EQ(g().index.field(1, IndexTable::Title), "Edited Title");
    EXPECT_TRUE(g().engineText.contains("Edited Title"));

    // Add on the tree page marks the page stale again.
    child<QPushButton>("cmdBack")->click();
    ASSERT_EQ(page(), WizardPage::EditIndexes);
    tree->addButton()->click();
    EXPECT_EQ(g().index.field(g().index.count(), IndexTable::Key),
              QStringLiteral("Page %1: Added Page").arg(g().index.count()));
    EXPECT_TRUE(child<QAction>("mnuMainToolsRebuildSearchEngine")->isEnabled());
}

TEST_F(WindowToolsTest, ExportCommandsAndTheUnindexedReport) {
    QAction *report = nullptr;
    for (QAction *a : window->exportMenu()->actions())
        if (a->objectName() == "mnuExportListOfUnindexedPages") report = a;
    ASSERT_NE(report, nullptr);
    IndexAdmin().queue().append({"/site/a.htm", CrawlState::Indexed, false, "", {}});
    IndexAdmin().queue().append({"/site/missing.htm", CrawlState::ErrorOpeningPage, false, "", {}});
    report->trigger();
    ASSERT_EQ(shell->opened.size(), 1);
    EXPECT_EQ(shell->opened.first(), os::WorkFolder() + "conversionreport.html");

    // The advanced search page's dialog, cancelled: nothing is built.
    g().engineText = QStringLiteral("ordinary");
    QTimer::singleShot(0, [] {
        if (QWidget *d = QApplication::activeModalWidget()) d->close();
    });
    window->advancedSearchPageAction()->trigger();
    EXPECT_EQ(g().engineText, "ordinary");
}

TEST_F(WindowToolsTest, ExcludeAndInternetAddressesUseTheirDialogs) {
    QStringList titles;
    auto answer = [&titles](const QString &text) {
        QTimer::singleShot(0, [&titles, text] {
            auto *d = dynamic_cast<AddressDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            titles << d->windowTitle();
            d->txtURL->setText(text);
            d->cmdOK->click();
        });
    };
    answer(QStringLiteral("*shoppingcart*"));
    window->AddExcludeURL();
    EXPECT_EQ(g().wizard.excludeList, QStringList{"*shoppingcart*"});
    answer(QStringLiteral("www.site.example/a.htm"));
    window->AddInternetPage();
    EXPECT_EQ(g().wizard.pageList, QStringList{"http://www.site.example/a.htm"});
    EXPECT_EQ(titles, QStringList({"Enter URL to Exclude", "Add Internet Page"}));
}

}  // namespace
}  // namespace quill
