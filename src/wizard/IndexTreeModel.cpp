#include "wizard/IndexTreeModel.h"

#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/TextRoutines.h"
#include "wizard/MainController.h"

#include <QSet>

namespace quill {

namespace {
const QString kFieldImage = QStringLiteral("field");
const QString kContentImage = QStringLiteral("content");
const std::array<QString, 4> &fieldNames() {
    static const std::array<QString, 4> names{QStringLiteral("URL"), QStringLiteral("Title"),
                                              QStringLiteral("Description"), QStringLiteral("Content")};
    return names;
}
int fieldOfText(const QString &text) {
    const auto &names = fieldNames();
    for (int i = 0; i < 4; ++i)
        if (text == names[i]) return i + 1;
    return -1;
}
}  // namespace

IndexTreeModel::IndexTreeModel(MainController &main, QObject *parent) : QObject(parent), main_(main) {}

const IndexTreeModel::Node *IndexTreeModel::node(int id) const {
    const int i = indexOf(id);
    return i < 0 ? nullptr : &nodes_[i];
}

int IndexTreeModel::indexOf(int id) const {
    for (int i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].id == id) return i;
    return -1;
}

QList<int> IndexTreeModel::children(int id) const {
    QList<int> out;
    for (const Node &n : nodes_)
        if (n.parent == id) out << n.id;
    return out;
}

void IndexTreeModel::setExpanded(int id, bool on) {
    const int i = indexOf(id);
    if (i >= 0) nodes_[i].expanded = on;
}

QString IndexTreeModel::pageImage(const QString &key) {
    QString e = os::LastSegmentExtension(key).toLower();
    if (e.isEmpty()) return QStringLiteral("internet");
    if (e == QLatin1String(".xml")) return u'x' + e;
    const FileTypeSettings &ft = g().fileTypes;
    const QString lists = u' ' + ft.officeExtensions + u' ' + ft.textExtensions + u' ' + ft.imageExtensions + u' ';
    // The image list holds no icon for other extensions; such pages show as web pages, as the
    // progress list shows them.
    return lists.contains(u' ' + e.mid(1) + u' ') ? u'x' + e : QStringLiteral("internet");
}

int IndexTreeModel::addNode(int parent, const QString &key, const QString &text, const QString &image) {
    Node n;
    n.id = nextId_++;
    n.parent = parent;
    n.key = key;
    n.text = text;
    n.image = image;
    nodes_.append(n);
    return n.id;
}

int IndexTreeModel::columnOfKey(const QString &key) const {
    const IndexTable &t = g().index;
    for (int c = 1; c <= t.count(); ++c)
        if (t.field(c, IndexTable::Key) == key) return c;
    return -1;
}

// A page node and its four field nodes; 0 when the tree already holds the key (node keys are
// unique, so a second "(removed)" page is left out).
int IndexTreeModel::addPageNodes(const QString &key, bool announce) {
    if (!node(RootId)) return 0;
    if (keys_.contains(key)) return 0;
    keys_.insert(key);
    const int page = addNode(RootId, key, key, pageImage(key));
    for (int f = 0; f < 4; ++f) addNode(page, QString(), fieldNames()[f], f == 3 ? kContentImage : kFieldImage);
    if (announce) emit nodeAdded(page);
    return page;
}

void IndexTreeModel::BuildNodes() {
    nodes_.clear();
    keys_.clear();
    nextId_ = RootId;
    setSelected(0);
    emit reset();
    TreeEditorState &ed = main_.treeEditor;
    ed.selectedPage = -1;
    ed.selectedField = -1;
    addNode(-1, QStringLiteral("top"), QStringLiteral("All Indexes"), QStringLiteral("globe"));
    nodes_.last().expanded = true;
    // The view shows the whole tree once, at the end (the build may let events run many times).
    for (int c = 1; c <= g().index.count(); ++c) {
        addPageNodes(g().index.field(c, IndexTable::Key), false);
        pumpEvents();
        // The window closed meanwhile: the tree stays due for a rebuild.
        if (g().flags.closing) return;
    }
    ed.editPending = false;
    g().flags.treeRebuildPending = false;
    // Nothing is selected, so nothing typed into the editor could be stored: keep it locked.
    setEditorText(QString());
    setLocked(true);
    setRemoveEnabled(false);
    emit rebuilt();
}

void IndexTreeModel::Clear() {
    nodes_.clear();
    keys_.clear();
    nextId_ = RootId;
    setSelected(0);
    TreeEditorState &ed = main_.treeEditor;
    ed.selectedPage = -1;
    ed.selectedField = -1;
    ed.editPending = false;
    // A new project is no edit of the page: the editor is emptied without marking anything stale.
    ed.text.clear();
    locked_ = true;
    emit editorChanged();
    setRemoveEnabled(false);
    emit reset();
}

void IndexTreeModel::NodeClick(int id) {
    const Node *n = node(id);
    if (!n) return;
    setSelected(id);
    TreeEditorState &ed = main_.treeEditor;
    ed.selectedField = -1;
    if (n->id == RootId || n->parent < 0) {
        setLocked(false);
        setEditorText(QString());
        setLocked(true);
        setRemoveEnabled(false);
        return;
    }
    const int field = fieldOfText(n->text);
    if (field < 0) {  // a page node
        setEditorText(QString());
        setLocked(true);
        setRemoveEnabled(true);
        return;
    }
    ed.selectedField = field;
    const Node *page = node(n->parent);
    const int column = page ? columnOfKey(page->text) : -1;
    setRemoveEnabled(false);
    if (column < 0) {
        // No column carries this page's text any more: there is nothing to show or store.
        ed.selectedPage = -1;
        ed.selectedField = -1;
        setEditorText(QString());
        setLocked(true);
        return;
    }
    ed.selectedPage = column;
    setLocked(false);
    setEditorText(g().index.field(column, IndexTable::Field(field)));
}

void IndexTreeModel::AddNode() {
    IndexTable &t = g().index;
    if (!t.isFull()) {
        const QString key = QStringLiteral("Page ") + QString::number(t.count() + 1) + QStringLiteral(": Added Page");
        if (!node(RootId)) BuildNodes();
        const int page = addPageNodes(key, true);
        if (page) {
            const QList<int> fields = children(page);
            setExpanded(page, true);
            if (!fields.isEmpty()) emit ensureVisible(fields.last());
        }
        t.append({key, QString(), QString(), QString(), QString()});
        g().flags.engineStale = true;
        main_.wizard().UpdateToolsMenu();
    }
    setRemoveEnabled(false);
}

void IndexTreeModel::RemoveNode() {
    const int p = indexOf(selected_);
    // The root holds the whole index; it is never removed.
    if (p < 0 || nodes_[p].id == RootId) return;
    const QString text = nodes_[p].text;
    const int removedId = nodes_[p].id;
    QSet<int> gone{removedId};
    for (const Node &n : nodes_)  // children always follow their parent in collection order
        if (gone.contains(n.parent)) gone.insert(n.id);
    for (const Node &n : nodes_)
        if (gone.contains(n.id) && !n.key.isEmpty()) keys_.remove(n.key);
    nodes_.removeIf([&gone](const Node &n) { return gone.contains(n.id); });
    emit nodeRemoved(removedId);
    IndexTable &t = g().index;
    const int column = columnOfKey(text);
    if (column > 0) t.page(column) = {QStringLiteral("(removed)"), QString(), QString(), QString(), QString()};
    if (p < nodes_.size() - 1) {
        // Selecting the next page this way is not a click: the editor stays as it is.
        setSelected(nodes_[p].id);
        emit focusTree();
    } else {
        setSelected(0);
        setRemoveEnabled(false);
    }
    g().flags.engineStale = true;
    main_.wizard().UpdateToolsMenu();
}

void IndexTreeModel::AddPageNode(int page) {
    const IndexTable &t = g().index;
    if (page < 1 || page > t.count()) return;
    addPageNodes(t.field(page, IndexTable::Key), true);
}

void IndexTreeModel::RefreshAfterAlter() {
    if (editorText().isEmpty()) return;
    const int column = main_.treeEditor.selectedPage;
    const IndexTable &t = g().index;
    int pageId = 0;
    if (column >= 1 && column <= t.count()) {
        const QString key = t.field(column, IndexTable::Key);
        for (const Node &n : nodes_)
            if (!pageId && n.parent == RootId && n.text == key) pageId = n.id;
    }
    if (!pageId) {  // the page's key is gone: fall back on the page of the selected field
        const Node *shown = node(selected_);
        if (shown && shown->parent > RootId) pageId = shown->parent;
    }
    if (!pageId) return;
    NodeClick(pageId);
}

QString IndexTreeModel::editorText() const { return main_.treeEditor.text; }

void IndexTreeModel::setEditorText(const QString &text) {
    if (main_.treeEditor.text == text) return;
    main_.treeEditor.text = text;
    g().flags.engineStale = true;
    main_.wizard().UpdateToolsMenu();
    emit editorChanged();
}

void IndexTreeModel::setLocked(bool on) {
    if (locked_ == on) return;
    locked_ = on;
    emit editorChanged();
}

void IndexTreeModel::setSelected(int id) {
    if (selected_ == id) return;
    selected_ = id;
    emit selectionChanged();
}

void IndexTreeModel::setRemoveEnabled(bool on) {
    main_.buttons.removeNode = on;
    emit buttonsChanged();
}

void IndexTreeModel::EditorEdited(const QString &text) {
    if (locked_) return;
    setEditorText(text);
    // Typing counts as much as a click: an edit reached with the Tab key is kept too.
    main_.treeEditor.editPending = true;
}

void IndexTreeModel::EditorClick() { main_.treeEditor.editPending = true; }

void IndexTreeModel::EditorLostFocus() {
    TreeEditorState &ed = main_.treeEditor;
    if (ed.selectedPage < 0 || ed.selectedField < 0 || !ed.editPending) return;
    // No events run here: the focus leaves as a click elsewhere is being taken (Add, Alter),
    // and a round of events now would take that click's release before its press.
    IndexTable &t = g().index;
    if (ed.selectedPage >= 1 && ed.selectedPage <= t.count() && ed.selectedField >= 1 && ed.selectedField <= 4)
        t.field(ed.selectedPage, IndexTable::Field(ed.selectedField)) = text::PrepareIndexText(ed.text);
    ed.editPending = false;
}

}  // namespace quill
