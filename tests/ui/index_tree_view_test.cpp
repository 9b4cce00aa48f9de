// The index tree editor's widgets on the offscreen platform: the tree follows the model, a click
// loads the field editor, typed text is stored when the editor loses the focus, Add and Remove,
// and the splitter's release limits.
#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "settings/Globals.h"
#include "wizard/MainController.h"
#include "wizard/ui/IndexTreeView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace quill {
namespace {

using SilentMessages = test::OkMessagePort;

// Builds a controller whose page build is a stub, and an index tree view bound to it, over a
// three-page index.
class IndexTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        g().ports.messages = std::make_shared<SilentMessages>();
        WizardServices s = engineServices();
        // The page build only sets a tiny engine text, so edits that mark the engine stale never
        // run a real build.
        s.buildSearchPage = [] { g().engineText = QStringLiteral("<html></html>"); };
        main = std::make_unique<MainController>(s);
        view = std::make_unique<IndexTreeView>(*main);
        bindIndexTree(*main, *view);
        view->resize(600, 500);
        view->show();
        // Each page has a key, an address, a title, an empty field and a body; the key is what a
        // page node shows.
        for (int i = 1; i <= 3; ++i)
            g().index.append({QStringLiteral("Page %1: /site/p%1.htm").arg(i), QStringLiteral("/site/p%1.htm").arg(i),
                              QStringLiteral("Title %1").arg(i), "", QStringLiteral("body %1").arg(i)});
        main->services().buildTree();
        // Both button flags are set on the controller, then refreshButtons copies them to the
        // view's Add and Remove buttons.
        main->buttons.addNode = main->buttons.alter = true;
        view->refreshButtons();
    }
    QTreeWidgetItem *root() const { return view->tree()->topLevelItem(0); }
    // setCurrentItem alone does not emit itemClicked, so the signal is emitted by hand to run the
    // view's click handler.
    void click(QTreeWidgetItem *item) {
        view->tree()->setCurrentItem(item);
        emit view->tree()->itemClicked(item, 0);
    }
    // Sends one key press per character with key code 0, so the editor inserts the text as typed
    // characters.
    void type(const QString &text) {
        QWidget *w = view->editor();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // A synthetic focus-out is the point at which the editor stores its text into the index.
    void leaveEditor() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(view->editor(), &out);
    }

    std::unique_ptr<MainController> main;
    std::unique_ptr<IndexTreeView> view;
};

TEST_F(IndexTreeViewTest, TreeFollowsTheIndexAndTheEditorStoresTypedText) {
    ASSERT_EQ(view->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), "All Indexes");
    EXPECT_TRUE(root()->isExpanded());
    ASSERT_EQ(root()->childCount(), 3);
    EXPECT_EQ(root()->child(1)->text(0), "Page 2: /site/p2.htm");
    EXPECT_FALSE(root()->child(1)->isExpanded());
    // A page node has four field children, even though each page row holds five values.
    ASSERT_EQ(root()->child(1)->childCount(), 4);
    EXPECT_EQ(root()->child(1)->child(3)->text(0), "Content");
    EXPECT_TRUE(view->editor()->isReadOnly());

    click(root()->child(1)->child(1));  // Title of page 2
    EXPECT_EQ(view->editor()->toPlainText(), "Title 2");
    EXPECT_FALSE(view->editor()->isReadOnly());
    EXPECT_FALSE(view->removeButton()->isEnabled());

    view->editor()->moveCursor(QTextCursor::End);
    type(QStringLiteral(" \"new\""));
    leaveEditor();
    // The typed quotes are stored as &quot; entities, and the edit marks the engine stale.
    EXPECT_EQ(g().index.field(2, IndexTable::Title), "Title 2 &quot;new&quot;");
    EXPECT_TRUE(g().flags.engineStale);

    // After an alteration the shown field's page is clicked: editor emptied, Remove enabled.
    view->model().RefreshAfterAlter();
    EXPECT_EQ(view->tree()->currentItem(), root()->child(1));
    EXPECT_EQ(view->editor()->toPlainText(), "");
    EXPECT_TRUE(view->removeButton()->isEnabled());

    // A page node empties and locks the editor and enables Remove.
    click(root()->child(0));
    EXPECT_EQ(view->editor()->toPlainText(), "");
    EXPECT_TRUE(view->editor()->isReadOnly());
    EXPECT_TRUE(view->removeButton()->isEnabled());
}

TEST_F(IndexTreeViewTest, AddAndRemoveButtons) {
    view->addButton()->click();
    ASSERT_EQ(root()->childCount(), 4);
    // Add appends a page with the label "Added Page", expanded, and grows the index to four rows.
    EXPECT_EQ(root()->child(3)->text(0), "Page 4: Added Page");
    EXPECT_TRUE(root()->child(3)->isExpanded());
    EXPECT_EQ(g().index.count(), 4);

    click(root()->child(1));
    view->removeButton()->click();
    ASSERT_EQ(root()->childCount(), 3);
    // Remove drops the tree node, but the index keeps the row, with its key set to "(removed)".
    EXPECT_EQ(g().index.field(2, IndexTable::Key), "(removed)");
    // The next page is selected, Remove stays enabled.
    EXPECT_EQ(view->tree()->currentItem(), root()->child(1));
    EXPECT_EQ(root()->child(1)->text(0), "Page 3: /site/p3.htm");
    EXPECT_TRUE(view->removeButton()->isEnabled());

    // A new project empties the tree.
    main->services().clearTree();
    // clearTree removes even the "All Indexes" root.
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
}

TEST_F(IndexTreeViewTest, SplitterReleaseKeepsTheTreeWithinLimits) {
    QWidget *bar = view->splitterBar();
    // The event carries the local point and its global mapping, so the bar can work from either.
    auto send = [bar](QEvent::Type type, double y, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(10, y), bar->mapToGlobal(QPointF(10, y)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    send(QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton);
    // While the bar is pressed it is painted red, and releasing it restores its colour.
    EXPECT_EQ(bar->palette().color(QPalette::Button), QColor(255, 0, 0));
    // A drag far above the view is used to push the tree past its top limit.
    send(QEvent::MouseMove, -2000, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, -2000, Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(bar->palette().color(QPalette::Button), QColor(255, 0, 0));
    // Dragged above the top limit: the tree keeps 1340 twips.
    EXPECT_EQ(view->tree()->parentWidget()->height(), 1340 / 15);
}

}  // namespace
}  // namespace quill
