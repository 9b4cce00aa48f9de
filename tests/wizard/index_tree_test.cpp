// The index tree editor without a window: the tree built from IndexTable, clicks on nodes, the
// field editor's store, Add and Remove, and what the alteration tools and the Finished page do
// with it.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "WizardFakes.h"
#include "wizard/IndexTreeModel.h"


namespace quill {
namespace {

using test::FakeEngine;
using test::RecordingMessages;

using test::CountingPump;

// Each test starts from reset globals with a recording message port and a counting event pump
// installed, then builds a MainController over the fake engine's services and an IndexTreeModel
// from that controller.
class IndexTreeTest : public ::testing::Test {
public:  // the case tables act through the fixture
    // resetGlobals runs first so the ports and extension lists set after it are not wiped; main is
    // made before tree because the tree model is constructed from *main.
    void SetUp() override {
        resetGlobals();
        g().ports.messages = std::make_shared<RecordingMessages>();
        pump = std::make_shared<CountingPump>();
        g().ports.events = pump;
        g().fileTypes.officeExtensions = QStringLiteral("pdf doc");
        g().fileTypes.textExtensions = QStringLiteral("txt");
        main = std::make_unique<MainController>(engine.services());
        tree = std::make_unique<IndexTreeModel>(*main);
    }
    // Pages are numbered from 1 so that page i lands in column i of the index; for example,
    // addPages(2) gives page 2 the key "Page 2: /site/p2.htm" and the stored content `Content
    // &quot;2&quot;`, with the quotes already escaped.
    void addPages(int n) {
        for (int i = 1; i <= n; ++i)
            g().index.append({QStringLiteral("Page %1: /site/p%1.htm").arg(i), QStringLiteral("/site/p%1.htm").arg(i),
                              QStringLiteral("Title %1").arg(i), QStringLiteral("Desc %1").arg(i),
                              QStringLiteral("Content &quot;%1&quot;").arg(i)});
    }
    // The id of a page node by its text, and of one of its field nodes by name.
    int pageNode(const QString &text) const {
        // Only direct children of the root are searched, so a field node never matches; 0 is
        // returned when no page has the text, and the tests read 0 as "no node".
        for (const auto &n : tree->nodes())
            if (n.parent == IndexTreeModel::RootId && n.text == text) return n.id;
        return 0;
    }
    int fieldNode(const QString &page, const QString &field) const {
        // Field nodes are matched by their shown label (URL, Title, Description, Content), not by
        // column position.
        for (int id : tree->children(pageNode(page)))
            if (tree->node(id)->text == field) return id;
        return 0;
    }
    QStringList pageTexts() const {
        // The texts come in the root's child order, which is the order of the columns in the
        // index.
        QStringList out;
        for (int id : tree->children(IndexTreeModel::RootId)) out << tree->node(id)->text;
        return out;
    }

    // The members are destroyed in reverse order, so tree goes before main and main before engine,
    // whose services main was built with.
    FakeEngine engine;
    std::shared_ptr<CountingPump> pump;
    std::unique_ptr<MainController> main;
    std::unique_ptr<IndexTreeModel> tree;
};

TEST_F(IndexTreeTest, EmptyTableGivesTheRootAlone) {
    // The flag is set beforehand so the test can show that BuildNodes clears it even when there
    // are no pages.
    g().flags.treeRebuildPending = true;
    tree->BuildNodes();
    ASSERT_EQ(tree->nodes().size(), 1);
    const auto &root = tree->nodes().first();
    EXPECT_EQ(root.key, "top");
    EXPECT_EQ(root.text, "All Indexes");
    EXPECT_EQ(root.image, "globe");
    EXPECT_TRUE(root.expanded);
    EXPECT_FALSE(g().flags.treeRebuildPending);
}

TEST_F(IndexTreeTest, BuildShowsEveryColumnWithItsFieldsAndIcon) {
    // Seven columns go in, including two "(removed)" ones, yet the expected list further down has
    // six page nodes with a single "(removed)".
    g().index.append({"Page 1: http://site/", "", "", "", ""});
    g().index.append({"Page 2: http://site/report.PDF", "", "", "", ""});
    g().index.append({"Page 3: /site/feed.xml", "", "", "", ""});
    g().index.append({"Page 4: /site/page.html", "", "", "", ""});
    g().index.append({"Page 5: Added Page", "", "", "", ""});
    g().index.append({"(removed)", "", "", "", ""});
    g().index.append({"(removed)", "", "", "", ""});
    // The editor state and the Remove button are given stale values so the test can show that
    // BuildNodes resets them.
    main->treeEditor = {3, 2, true, QStringLiteral("left over")};
    main->buttons.removeNode = true;
    tree->BuildNodes();

    EXPECT_EQ(pageTexts(), QStringList({"Page 1: http://site/", "Page 2: http://site/report.PDF",
                                        "Page 3: /site/feed.xml", "Page 4: /site/page.html",
                                        "Page 5: Added Page", "(removed)"}));
    // The icon follows the address: http addresses, plain .html pages, added pages and removed
    // columns get "internet", while report.PDF gets "x.pdf", with the extension lowercased.
    const QStringList images{"internet", "x.pdf", "x.xml", "internet", "internet", "internet"};
    const QList<int> pages = tree->children(IndexTreeModel::RootId);
    for (int i = 0; i < pages.size(); ++i) {
        const auto *page = tree->node(pages[i]);
        EXPECT_EQ(page->key, page->text);
        EXPECT_EQ(page->image, images[i]) << page->text.toStdString();
        EXPECT_FALSE(page->expanded);
        QStringList fields, fieldImages;
        for (int id : tree->children(pages[i])) {
            fields << tree->node(id)->text;
            fieldImages << tree->node(id)->image;
        }
        EXPECT_EQ(fields, QStringList({"URL", "Title", "Description", "Content"}));
        EXPECT_EQ(fieldImages, QStringList({"field", "field", "field", "content"}));
    }
    // Events ran once per column; the editor and its selection start afresh.
    EXPECT_EQ(pump->count, 7);
    EXPECT_EQ(main->treeEditor.selectedPage, -1);
    EXPECT_EQ(main->treeEditor.selectedField, -1);
    EXPECT_FALSE(main->treeEditor.editPending);
    EXPECT_EQ(tree->editorText(), "");
    EXPECT_FALSE(main->buttons.removeNode);
}

TEST_F(IndexTreeTest, ClicksLoadLockAndEnable) {
    addPages(3);
    tree->BuildNodes();
    // The flag is cleared after the build so the first click's effect on it can be seen.
    g().flags.engineStale = false;

    // A field node shows the field as stored; the differing text marks the page stale.
    tree->NodeClick(fieldNode("Page 2: /site/p2.htm", "Content"));
    EXPECT_EQ(tree->editorText(), "Content &quot;2&quot;");
    EXPECT_FALSE(tree->editorLocked());
    EXPECT_EQ(main->treeEditor.selectedPage, 2);
    // Content is the fifth of the record's five fields, and the test expects 4 for it.
    EXPECT_EQ(main->treeEditor.selectedField, 4);
    EXPECT_FALSE(main->buttons.removeNode);
    EXPECT_TRUE(g().flags.engineStale);

    // The same text again is no change.
    g().flags.engineStale = false;
    tree->NodeClick(fieldNode("Page 2: /site/p2.htm", "Content"));
    EXPECT_FALSE(g().flags.engineStale);

    // A page node: editor emptied and locked, Remove enabled, the page kept.
    tree->NodeClick(pageNode("Page 3: /site/p3.htm"));
    EXPECT_EQ(tree->editorText(), "");
    EXPECT_TRUE(tree->editorLocked());
    EXPECT_TRUE(main->buttons.removeNode);
    // A page click clears the field selection but leaves selectedPage at 2, the value from the
    // earlier field click, even though page 3 was clicked.
    EXPECT_EQ(main->treeEditor.selectedPage, 2);
    EXPECT_EQ(main->treeEditor.selectedField, -1);

    // The root: Remove disabled.
    tree->NodeClick(IndexTreeModel::RootId);
    EXPECT_TRUE(tree->editorLocked());
    EXPECT_FALSE(main->buttons.removeNode);
    EXPECT_EQ(tree->selectedNode(), IndexTreeModel::RootId);
}

TEST_F(IndexTreeTest, LeavingTheEditorStoresOnlyAPendingEditOfAField) {
    addPages(2);
    struct Case {
        const char *name;
        std::function<void(IndexTreeTest &)> act;
        QString expectedContent;
    };
    const QString original = QStringLiteral("Content &quot;2&quot;");
    // Each case checks the stored Content of page 2 after one sequence of editor events.
    const QList<Case> cases{
        {"click, type, leave", [](IndexTreeTest &t) {
             t.tree->NodeClick(t.fieldNode("Page 2: /site/p2.htm", "Content"));
             t.tree->EditorClick();
             t.tree->EditorEdited(QStringLiteral("two\r\nlines  and a \"quote\" <b>"));
             t.tree->EditorLostFocus();
         }, QStringLiteral("two lines and a &quot;quote&quot; &lt;b&gt;")},
        // Reaching the editor with the Tab key and typing is an edit as well.
        {"type without a click", [](IndexTreeTest &t) {
             t.tree->NodeClick(t.fieldNode("Page 2: /site/p2.htm", "Content"));
             t.tree->EditorEdited(QStringLiteral("typed"));
             t.tree->EditorLostFocus();
         }, QStringLiteral("typed")},
        {"root, click into the empty editor, leave", [](IndexTreeTest &t) {
             t.tree->NodeClick(IndexTreeModel::RootId);
             t.tree->EditorClick();
             t.tree->EditorEdited(QStringLiteral("ignored: locked"));
             t.tree->EditorLostFocus();
         }, original},
        {"field shown, then its page node, click, leave", [](IndexTreeTest &t) {
             t.tree->NodeClick(t.fieldNode("Page 2: /site/p2.htm", "Content"));
             t.tree->NodeClick(t.pageNode("Page 2: /site/p2.htm"));
             t.tree->EditorClick();
             t.tree->EditorLostFocus();
         }, original},
        {"loaded and left without an edit", [](IndexTreeTest &t) {
             t.tree->NodeClick(t.fieldNode("Page 2: /site/p2.htm", "Content"));
             t.tree->EditorLostFocus();
         }, original},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The content is restored and the tree rebuilt before every case, so no case sees the
        // state left by the one before it.
        g().index.field(2, IndexTable::Content) = original;
        tree->BuildNodes();
        c.act(*this);
        EXPECT_EQ(g().index.field(2, IndexTable::Content), c.expectedContent);
        // The key and the other page are checked to show that a store touches only the selected
        // column and field.
        EXPECT_EQ(g().index.field(2, IndexTable::Key), "Page 2: /site/p2.htm");
        EXPECT_EQ(g().index.field(1, IndexTable::Content), "Content &quot;1&quot;");
    }
}

TEST_F(IndexTreeTest, FinishedPageStoresTheEditorsPendingText) {
    addPages(2);
    tree->BuildNodes();
    tree->NodeClick(fieldNode("Page 1: /site/p1.htm", "Title"));
    tree->EditorClick();
    // The double space in the typed text is expected to come out as one in the stored title.
    tree->EditorEdited(QStringLiteral("New  title"));
    // PageCheck for Finished has to store the pending edit before the page is built; the engine
    // counts exactly one build.
    main->PageCheck(WizardPage::Finished);  // the editor still has the focus
    EXPECT_EQ(g().index.field(1, IndexTable::Title), "New title");
    EXPECT_FALSE(main->treeEditor.editPending);
    EXPECT_EQ(engine.builds, 1);
}

TEST_F(IndexTreeTest, AddAppendsBlankPages) {
    // With twelve pages present, the added page takes the next column number, 13.
    addPages(12);
    tree->BuildNodes();
    tree->NodeClick(fieldNode("Page 3: /site/p3.htm", "Title"));
    const int selected = tree->selectedNode();
    g().flags.engineStale = false;
    QList<int> added, shown;
    // The signals are recorded so the test can check which node was added and which one was
    // scrolled into view.
    QObject::connect(tree.get(), &IndexTreeModel::nodeAdded, [&added](int id) { added << id; });
    QObject::connect(tree.get(), &IndexTreeModel::ensureVisible, [&shown](int id) { shown << id; });

    tree->AddNode();
    ASSERT_EQ(g().index.count(), 13);
    EXPECT_EQ(g().index.page(13), (IndexTable::Record{"Page 13: Added Page", "", "", "", ""}));
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_FALSE(main->buttons.removeNode);
    ASSERT_EQ(added.size(), 1);
    const int page = added.first();
    EXPECT_EQ(tree->node(page)->text, "Page 13: Added Page");
    EXPECT_EQ(tree->node(page)->image, "internet");
    EXPECT_TRUE(tree->node(page)->expanded);
    ASSERT_EQ(shown.size(), 1);
    // The node made visible is the new page's Content node, its last field child, so the whole new
    // page shows.
    EXPECT_EQ(tree->node(shown.first())->text, "Content");
    EXPECT_EQ(tree->node(shown.first())->parent, page);
    // The selection and the editor stay.
    EXPECT_EQ(tree->selectedNode(), selected);
    EXPECT_EQ(tree->editorText(), "Title 3");

    // A second add takes column 14 and is appended after the earlier page nodes.
    tree->AddNode();
    EXPECT_EQ(g().index.field(14, IndexTable::Key), "Page 14: Added Page");
    EXPECT_EQ(pageTexts().last(), "Page 14: Added Page");
}

TEST_F(IndexTreeTest, RemoveMarksTheColumnAndSelectsTheNextPage) {
    addPages(5);
    tree->BuildNodes();
    tree->NodeClick(pageNode("Page 3: /site/p3.htm"));
    g().flags.engineStale = false;
    int focus = 0;
    QObject::connect(tree.get(), &IndexTreeModel::focusTree, [&focus] { ++focus; });

    tree->RemoveNode();
    // Remove keeps the column and overwrites it with a blank "(removed)" record, so the count
    // stays at 5 and page 4 keeps column 4.
    ASSERT_EQ(g().index.count(), 5);
    EXPECT_EQ(g().index.page(3), (IndexTable::Record{"(removed)", "", "", "", ""}));
    EXPECT_EQ(g().index.field(4, IndexTable::Key), "Page 4: /site/p4.htm");
    EXPECT_EQ(pageTexts().size(), 4);
    EXPECT_FALSE(pageTexts().contains("Page 3: /site/p3.htm"));
    // The page after the removed one becomes selected, and the tree asks once for the focus.
    EXPECT_EQ(tree->selectedNode(), pageNode("Page 4: /site/p4.htm"));
    EXPECT_EQ(focus, 1);
    EXPECT_TRUE(main->buttons.removeNode);  // not a click: Remove stays enabled
    EXPECT_TRUE(tree->editorLocked());
    EXPECT_TRUE(g().flags.engineStale);

    // The last page: nothing follows, Remove is disabled.
    tree->NodeClick(pageNode("Page 5: /site/p5.htm"));
    tree->RemoveNode();
    EXPECT_EQ(g().index.field(5, IndexTable::Key), "(removed)");
    EXPECT_FALSE(main->buttons.removeNode);
    EXPECT_EQ(tree->selectedNode(), 0);

    // A field node selected (the keyboard moved there after a page click): only the tree changes.
    tree->NodeClick(pageNode("Page 1: /site/p1.htm"));
    // The index is copied so the test can show that removing a field node leaves the table exactly
    // as it was.
    const IndexTable before = g().index;
    const int url = fieldNode("Page 1: /site/p1.htm", "URL");
    tree->NodeClick(url);
    // Clicking a field disables Remove (as in the clicks test), so the button is forced on to
    // reach RemoveNode as a keyboard move would.
    main->buttons.removeNode = true;
    tree->RemoveNode();
    EXPECT_EQ(g().index, before);
    EXPECT_EQ(tree->node(url), nullptr);
    // Only the URL node goes, and the page keeps its other three fields.
    EXPECT_EQ(tree->children(pageNode("Page 1: /site/p1.htm")).size(), 3);
    // The root is never removed.
    tree->NodeClick(IndexTreeModel::RootId);
    tree->RemoveNode();
    EXPECT_NE(tree->node(IndexTreeModel::RootId), nullptr);
}

TEST_F(IndexTreeTest, AfterAnAlterationTheShownFieldsPageIsClicked) {
    addPages(3);
    tree->BuildNodes();
    tree->NodeClick(fieldNode("Page 2: /site/p2.htm", "Description"));
    g().index.field(2, IndexTable::Description) = QStringLiteral("altered");
    // The editor showed a field of page 2, so its page node is clicked again: the editor is
    // emptied and locked, and Remove is enabled.
    tree->RefreshAfterAlter();
    EXPECT_EQ(tree->selectedNode(), pageNode("Page 2: /site/p2.htm"));
    EXPECT_EQ(tree->editorText(), "");
    EXPECT_TRUE(tree->editorLocked());
    EXPECT_TRUE(main->buttons.removeNode);
    // An empty editor is left alone.
    tree->NodeClick(IndexTreeModel::RootId);
    tree->RefreshAfterAlter();
    EXPECT_EQ(tree->selectedNode(), IndexTreeModel::RootId);
}

TEST_F(IndexTreeTest, ImportedPagesJoinTheTreeAndAResetEmptiesIt) {
    addPages(1);
    tree->BuildNodes();
    g().index.append({"Imported Page 1: /x/a.txt", "/x/a.txt", "", "", ""});
    QList<int> added;
    QObject::connect(tree.get(), &IndexTreeModel::nodeAdded, [&added](int id) { added << id; });
    // Column 2 exists and gets a node; column 7 is past the table's count, so no nodeAdded signal
    // follows for it.
    tree->AddPageNode(2);
    tree->AddPageNode(7);  // no such column
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(pageTexts().last(), "Imported Page 1: /x/a.txt");
    EXPECT_EQ(tree->node(pageNode("Imported Page 1: /x/a.txt"))->image, "x.txt");

    tree->NodeClick(fieldNode("Imported Page 1: /x/a.txt", "URL"));
    g().flags.engineStale = false;
    // Clear empties the tree and the editor state without marking the engine stale.
    tree->Clear();
    EXPECT_FALSE(g().flags.engineStale);  // a new project is no edit
    EXPECT_FALSE(tree->hasNodes());
    EXPECT_EQ(tree->editorText(), "");
    EXPECT_TRUE(tree->editorLocked());
    EXPECT_EQ(main->treeEditor.selectedPage, -1);
}

}  // namespace
}  // namespace quill
