// The index tree editor of "9 - View and Edit Indexes" without a display: one page node per
// column of IndexTable under the root "All Indexes", four field nodes under each page, the field
// editor beside the tree, and the Add and Remove buttons. The editor's state lives in the
// controller's treeEditor, so the Finished page can store a pending edit; the Remove button's
// state in the controller's buttons.
//
// A view binds to it this way: on reset() it clears its tree, on rebuilt() it fills it from
// nodes(); nodeAdded(id) and nodeRemoved(id) keep it in step afterwards; selectionChanged()
// and editorChanged() tell it what to select and show. It forwards a click on a node to
// NodeClick, the editor's typing, clicks and focus loss to the editor handlers, and the buttons
// to AddNode and RemoveNode.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace quill {

class MainController;

class IndexTreeModel : public QObject {
    Q_OBJECT
public:
    struct Node {
        int id = 0;         // stable while the node lives
        int parent = -1;    // id of the parent; -1 for the root
        QString key;        // empty for field nodes
        QString text;
        QString image;      // key of the window's image list, or "field" / "content" for the two pencils
        bool expanded = false;
    };
    static constexpr int RootId = 1;

    explicit IndexTreeModel(MainController &main, QObject *parent = nullptr);

    // The nodes in the tree's collection order (the order they were added in).
    const QList<Node> &nodes() const { return nodes_; }
    const Node *node(int id) const;
    bool hasNodes() const { return !nodes_.isEmpty(); }
    // Children of a node, in their order.
    QList<int> children(int id) const;
    // The node the tree shows as selected; 0 for none.
    int selectedNode() const { return selected_; }
    // A view reports the user's expanding and collapsing, so a rebuild of the view keeps it.
    void setExpanded(int id, bool on);

    // Rebuilds the tree from IndexTable, letting events run after every page.
    void BuildNodes();
    // Empties the tree (a new project); the editor is emptied and locked.
    void Clear();
    // A click on a node (also what the alteration tools use to empty the editor).
    void NodeClick(int id);
    // The "Add" button: a blank page at the end of IndexTable and its nodes.
    void AddNode();
    // The "Remove" button: the selected node goes; a page node's column becomes "(removed)".
    void RemoveNode();
    // A page appended to IndexTable elsewhere (the index import): its nodes at the end.
    void AddPageNode(int page);
    // After an alteration tool has run: when the editor shows a field, select that field's page
    // node and click it, which empties and locks the editor.
    void RefreshAfterAlter();

    // The field editor.
    QString editorText() const;
    bool editorLocked() const { return locked_; }
    // The user typed: the text changed and the change is to be stored.
    void EditorEdited(const QString &text);
    // A click into the editor.
    void EditorClick();
    // The editor lost the focus: a pending edit is written back to its field.
    void EditorLostFocus();

    // Image key of a page node for its key text.
    static QString pageImage(const QString &key);

signals:
    void reset();               // the tree was emptied; a build may follow
    void rebuilt();             // the tree was built anew: show nodes()
    void nodeAdded(int id);     // a node was added at the end of its parent's children
    void nodeRemoved(int id);   // a node was removed with everything under it
    void ensureVisible(int id); // scroll to the node, expanding its parents
    void selectionChanged();    // selectedNode() changed
    void editorChanged();       // the editor's text or lock changed
    void focusTree();           // the tree is to take the focus
    void buttonsChanged();      // the Remove button's state changed

private:
    int addNode(int parent, const QString &key, const QString &text, const QString &image);
    int addPageNodes(const QString &key, bool announce);
    int indexOf(int id) const;
    int columnOfKey(const QString &key) const;
    // The Change handler: a different text marks the page stale.
    void setEditorText(const QString &text);
    void setLocked(bool on);
    void setSelected(int id);
    void setRemoveEnabled(bool on);

    MainController &main_;
    QList<Node> nodes_;
    QSet<QString> keys_;  // keys of the page nodes in the tree
    int nextId_ = RootId;
    int selected_ = 0;
    bool locked_ = true;
};

}  // namespace quill
