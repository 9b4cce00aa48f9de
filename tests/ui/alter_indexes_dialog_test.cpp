// The Alter Indexes dialog and the link converter as widgets, driven offscreen.
#include "ScriptedMessages.h"
#include "alter/ui/LinkConverterDialog.h"
#include "CountingPump.h"
#include "alter/ui/AlterIndexesDialog.h"
#include "settings/Globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quill;

namespace {

using AnsweringPort = test::OkMessagePort;

// Resets the program's globals and sends every message box to a recording port; tests that check
// messages keep the returned port and read its texts back, the others discard it.
std::shared_ptr<AnsweringPort> freshWindowState() {
    resetGlobals();
    auto port = std::make_shared<AnsweringPort>();
    g().ports.messages = port;
    return port;
}

// Typing one character at a time, as the number box sees it.
void type(QLineEdit *box, const QString &text) {
    // Each character goes in through its own insert(), so the box handles every keystroke on its
    // own. The next test shows what that does: typing "1a2b" into the number box leaves "12".
    for (QChar c : text) box->insert(QString(c));
}

}  // namespace

TEST(AlterIndexesWindow, PanelsBoxesAndStopList) {
    freshWindowState();
    // Ten pages, each with 500 characters of content, give the size estimate something to count
    // once a number is typed.
    for (int i = 0; i < 10; ++i) g().index.append({"k", "a.html", "T", "D", QString(500, 'x')});
    // Tool 2 opens on the characters-per-page panel, with no hooks set.
    AlterIndexesDialog dlg(2, {});
    EXPECT_EQ(dlg.windowTitle(), "Alter Indexes");
    EXPECT_EQ(dlg.cmbChoice->count(), 12);
    EXPECT_EQ(dlg.cmbChoice->currentText(), "Specify Number of Characters to Index Per Page");
    // Until a number is typed, the size reads "?" and both Test and Remove stay disabled.
    EXPECT_EQ(dlg.lblMaximum->text(), "Maximum search.html size will be ? KB");
    EXPECT_FALSE(dlg.cmdTest->isEnabled() || dlg.cmdRemove->isEnabled());
    type(dlg.txtChars, "1a2b");
    EXPECT_EQ(dlg.txtChars->text(), "12");
    EXPECT_TRUE(dlg.cmdTest->isEnabled() && dlg.cmdRemove->isEnabled());
    EXPECT_TRUE(dlg.lblMaximum->text().startsWith("Maximum search.html size will be "));
    // Two backspaces empty the box again, so the size falls back to "?" and Remove is disabled
    // once more.
    dlg.txtChars->backspace();
    dlg.txtChars->backspace();
    EXPECT_EQ(dlg.lblMaximum->text(), "Maximum search.html size will be ? KB");
    EXPECT_FALSE(dlg.cmdRemove->isEnabled());

    // Tool 8: the URL box is unticked and disabled, and any text enables the buttons.
    emit dlg.cmbChoice->activated(7);
    // Combo index 7 is tool 8, because the combo counts from zero. Its box now takes letters too,
    // as "ab" stays whole.
    EXPECT_EQ(dlg.lblOption->text(), "Remove words this size or smaller:");
    EXPECT_FALSE(dlg.chkIndexes[0]->isEnabled());
    type(dlg.txtChars, "ab");
    EXPECT_EQ(dlg.txtChars->text(), "ab");
    EXPECT_TRUE(dlg.cmdRemove->isEnabled());

    // Tool 7: the full stop list; removing every word disables Test and Remove.
    emit dlg.cmbChoice->activated(6);
    // Index 6 is tool 7: the stop list and its save button are shown in place of the number box.
    EXPECT_FALSE(dlg.lstStop->isHidden());
    EXPECT_FALSE(dlg.cmdSaveListXP->isHidden());
    EXPECT_TRUE(dlg.txtChars->isHidden());
    // The list starts with 510 words. Selecting them all and removing them leaves nothing to test
    // or remove.
    EXPECT_EQ(dlg.lstStop->count(), 510);
    EXPECT_TRUE(dlg.cmdTest->isEnabled());
    dlg.lstStop->selectAll();
    dlg.cmdRemoveWord->click();
    EXPECT_EQ(dlg.lstStop->count(), 0);
    EXPECT_FALSE(dlg.cmdTest->isEnabled() || dlg.cmdRemove->isEnabled());
    // Removing words marks the stop list as changed.
    EXPECT_TRUE(dlg.model().stopList().changed);
}

TEST(AlterIndexesWindow, HelpOpensTheDialogsPage) {
    auto port = freshWindowState();
    AlterIndexesDialog dlg(1, {});
    dlg.cmdHelp->click();  // no help folder beside the tests: the failure is reported
    ASSERT_EQ(port->texts().size(), 1);
    EXPECT_TRUE(port->texts()[0].startsWith("The help file could not be opened"));
}

TEST(AlterIndexesWindow, ApplyChangesTheIndexesBringsThePageUpToDateAndCloses) {
    auto port = freshWindowState();
    // The title holds "and" and the content holds "AND", so the search ignores case.
    g().index.append({"k", "a.html", "Salt and pepper", "D", "salt AND pepper"});
    QStringList steps;
    alter::AlterHooks hooks;
    hooks.checkLastPage = [&] { steps << "checkLastPage"; };
    hooks.refreshTreeEditor = [&] { steps << "tree"; };
    AlterIndexesDialog dlg(5, hooks);
    type(dlg.txtRemove, "and ");
    // With chkIndexes[1] ticked, the title is changed as well as the content, as the checks after
    // Remove show.
    dlg.chkIndexes[1]->setChecked(true);
    dlg.cmdTest->click();
    // Test only reports what it found: two hits, one in each field. It changes nothing and runs no
    // hook.
    EXPECT_EQ(port->texts(), QStringList{"Found 2 occurrence(s) totalling < 1 KB"});
    EXPECT_TRUE(steps.isEmpty());
    dlg.cmdRemove->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g().index.field(1, IndexTable::Title), "Salt pepper");
    EXPECT_EQ(g().index.field(1, IndexTable::Content), "salt pepper");
    // The page data changed, so the search engine is flagged stale. The hooks then run in order:
    // the last page is checked, then the tree editor is refreshed.
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_EQ(steps, (QStringList{"checkLastPage", "tree"}));
}

TEST(AlterIndexesWindow, LongRunsLetEventsRunUnderTheBusyPointer) {
    // Both phrase tools over eight pages of 256 K characters let events run on the way; there the
    // pointer is busy and a second press of the tool's buttons is ignored.
    auto port = freshWindowState();
    auto pump = std::make_shared<test::CountingPump>();
    g().ports.events = pump;
    for (int tool : {5, 6}) {
        SCOPED_TRACE(tool);
        g().index.clear();
        // 87382 repeats of "ab " make 262146 characters per page, just over 256 K.
        for (int i = 0; i < 8; ++i) g().index.append({"k", "a.html", "T", "D", QString("ab ").repeated(87382)});
        AlterIndexesDialog dlg(tool, {});
        type(dlg.txtRemove, "b");
        QList<Qt::CursorShape> shapes;
        // The pump counts each time the tool lets events run. Its hook records the pointer shape
        // and presses both buttons again, and the dialog must ignore those presses.
        pump->count = 0;
        pump->onPump = [&](int) {
            shapes << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
            dlg.cmdTest->click();
            dlg.cmdRemove->click();
        };
        port->shown.clear();
        dlg.cmdTest->click();
        // 8 × 87382 = 699056 hits of "b". At one character each that is 699056 / 1024 ≈ 682.7,
        // shown as 683 KB. Tool 5 reports the size found; tool 6 reports the change to the search
        // engine.
        EXPECT_EQ(port->texts(), QStringList{tool == 5 ? "Found 699056 occurrence(s) totalling 683 KB"
                                                     : "Found 699056 occurrence(s), search engine changed by -683 KB"});
        dlg.cmdRemove->click();
        // Test and Remove together pump at least twice, and every pump saw the busy pointer.
        EXPECT_GE(pump->count, 2);
        EXPECT_EQ(shapes, QList<Qt::CursorShape>(pump->count, Qt::WaitCursor));
        // Only the two messages from the direct clicks exist; the presses made inside the pump
        // added none.
        EXPECT_EQ(port->texts().size(), 2) << "the presses during the run did nothing";
        // Page 8 is the last one appended, since pages count from 1. Every "b" is gone, leaving "a
        // ".
        EXPECT_EQ(g().index.field(8, IndexTable::Content), QString("a ").repeated(87382));
        // The busy pointer is taken down when the run ends.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The hook captures this iteration's dialog by reference, so it is cleared before that
        // dialog is destroyed.
        pump->onPump = nullptr;
    }
}

TEST(AlterIndexesWindow, LinkConverterShowsTheSplitAndConverts) {
    auto port = freshWindowState();
    g().index.append({"k", "file:///C|/site/a.html", "", "", ""});
    g().index.append({"k", "file:///C|/site/docs/b.html", "", "", ""});
    LinkConverterDialog dlg(g().index);
    // The label shows the split of the first URL into an absolute part and a relative part. The
    // relative label starts exactly where the absolute one ends.
    EXPECT_EQ(dlg.lblAbs->text(), "file:///C|/");
    EXPECT_EQ(dlg.lblRel->text(), "site/a.html");
    EXPECT_EQ(dlg.lblRel->x(), dlg.lblAbs->width());
    EXPECT_EQ(dlg.lvConvert->topLevelItemCount(), 2);
    // cmdRight moves the split one folder to the right, so the second page's relative part becomes
    // "docs/b.html"; the button is then disabled.
    dlg.cmdRight->click();
    EXPECT_FALSE(dlg.cmdRight->isEnabled());
    EXPECT_EQ(dlg.lvConvert->topLevelItem(1)->text(1), "docs/b.html");
    // accept() writes the relative parts back into the index as URLs and reports how many were
    // converted.
    dlg.accept();
    EXPECT_EQ(g().index.field(1, IndexTable::Url), "a.html");
    EXPECT_EQ(g().index.field(2, IndexTable::Url), "docs/b.html");
    EXPECT_EQ(port->texts(), QStringList{"2 link(s) were converted."});
}

TEST(AlterIndexesWindow, ConvertToolOpensTheConverterFromTheDialog) {
    freshWindowState();
    g().index.append({"k", "file:///C|/site/a.html", "", "", ""});
    // Tool 10 is the link converter; one absolute URL in the index is enough to enable Remove.
    AlterIndexesDialog dlg(10, {});
    ASSERT_TRUE(dlg.cmdRemove->isEnabled());
    bool converterShown = false;
    // The converter lets events run while it fills its list, so look until it is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = dynamic_cast<LinkConverterDialog *>(w); c && c->isVisible()) {
                converterShown = true;
                // Cancelling lets the converter's modal run return, so the URL stays absolute.
                c->reject();
            }
    });
    poll.start(10);
    // Never hang the run: close whatever is open. The timer goes with the test, so it cannot
    // fire in a later one and cancel that test's dialog.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = dynamic_cast<QDialog *>(w); d && d->isVisible()) d->reject();
    });
    watchdog.start(5000);
    dlg.cmdRemove->click();
    EXPECT_TRUE(converterShown);
    EXPECT_EQ(g().index.field(1, IndexTable::Url), "file:///C|/site/a.html");
    EXPECT_TRUE(g().flags.engineStale);  // also after a cancelled converter
}
