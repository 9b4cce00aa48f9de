/*
 * Shows an IndexTreeModel's tree in a QTreeWidget, with Add, Remove and Alter buttons, a splitter
 * bar and a text editor for the selected node. The model drives the widgets through its signals:
 * reset, rebuilt, nodes added or removed, selection and editor changes. The widgets report clicks,
 * expansion and edits back to it. The syncing_ flag is raised while the view writes to its own
 * widgets, so those writes are not reported back. Each item carries its node's id in Qt::UserRole,
 * and items_ maps ids to items; bindIndexTree() hands the model's build and clear to the
 * controller's services.
 */
#include "wizard/ui/IndexTreeView.h"

#include "wizard/MainController.h"
#include "wizard/ui/PageIcons.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

namespace {
// The splitter's arithmetic is in twips; the screen's are 15 to the pixel.
constexpr int kTwips = 15;
// In the splitter's frame the tree starts 400 twips below the window's top and the window has
// 1800 twips below the editor.
constexpr int kTreeTop = 400;
constexpr int kBelowEditor = 1800;
}  // namespace

IndexTreeView::IndexTreeView(MainController &main, QWidget *parent)
    : QWidget(parent), main_(main), model_(main) {
    setObjectName(QStringLiteral("indexTreeView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    treeRow_ = new QWidget;
    auto *row = new QHBoxLayout(treeRow_);
    row->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("ctlTreeView"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    row->addWidget(tree_, 1);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("picHolder"));
    auto *buttons = new QVBoxLayout(holder);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [buttons](const QString &text, const QString &name) {
        auto *b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    add_ = button(QStringLiteral("&Add"), QStringLiteral("cmdAddNode"));
    remove_ = button(QStringLiteral("&Remove"), QStringLiteral("cmdRemoveNode"));
    alter_ = button(QStringLiteral("Alt&er"), QStringLiteral("cmdAlterButton"));
    buttons->addStretch(1);
    row->addWidget(holder);
    // The tree row takes three parts of the spare height to the editor's one, until a drag fixes
    // the row's height.
    outer->addWidget(treeRow_, 3);

    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("picSplit"));
    // The bar is a plain 4-pixel widget, and its drags arrive through eventFilter().
    bar_->setFixedHeight(4);
    bar_->setCursor(Qt::SizeVerCursor);
    bar_->setAutoFillBackground(true);
    bar_->setBackgroundRole(QPalette::Button);
    bar_->installEventFilter(this);
    outer->addWidget(bar_);

    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("w5txt"));
    editor_->setReadOnly(true);
    editor_->installEventFilter(this);
    // The editor may shrink to a few lines: the splitter's limits leave it 53 pixels at least.
    editor_->setMinimumHeight(2 * editor_->fontMetrics().height());
    // Both the editor and its viewport are watched: mouse presses land on the viewport, focus
    // changes on the editor.
    editor_->viewport()->installEventFilter(this);
    outer->addWidget(editor_, 1);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The guard keeps current-item changes made by showSelection() and other view code from
        // reaching the model as a user's choice.
        if (!syncing_) nodeChosen(item);
    });
    // itemClicked also reaches the model when the clicked item is already current, a case
    // currentItemChanged does not report.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { nodeChosen(item); });
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!syncing_) model_.setExpanded(item->data(0, Qt::UserRole).toInt(), true);
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (!syncing_) model_.setExpanded(item->data(0, Qt::UserRole).toInt(), false);
    });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (syncing_) return;
        // Typing goes to the model, while setPlainText() from showEditor() is held back by
        // syncing_.
        model_.EditorEdited(editor_->toPlainText());
        emit changed();
    });
    connect(add_, &QPushButton::clicked, this, [this] {
        model_.AddNode();
        refreshButtons();
        emit changed();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        model_.RemoveNode();
        refreshButtons();
        emit changed();
    });
    connect(alter_, &QPushButton::clicked, this, [this] { emit alterRequested(); });

    // Signals are blocked while clearing, so removing the items does not report a change of
    // current item.
    connect(&model_, &IndexTreeModel::reset, this, [this] {
        items_.clear();
        const QSignalBlocker block(tree_);
        tree_->clear();  // a build shows its tree once, at the end
    });
    connect(&model_, &IndexTreeModel::rebuilt, this, [this] {
        showAll();
        // The controller enables the page's buttons once the build has returned.
        QTimer::singleShot(0, this, &IndexTreeView::refreshButtons);
    });
    // A new node gets its item under its parent's item, or at top level when the parent has no
    // item. Items for its direct children are added with it.
    connect(&model_, &IndexTreeModel::nodeAdded, this, [this](int id) {
        const IndexTreeModel::Node *n = model_.node(id);
        if (!n) return;
        syncing_ = true;
        QTreeWidgetItem *item = makeItem(*n);
        if (QTreeWidgetItem *parent = items_.value(n->parent)) parent->addChild(item);
        else tree_->addTopLevelItem(item);
        for (int child : model_.children(id))
            if (const IndexTreeModel::Node *c = model_.node(child)) item->addChild(makeItem(*c));
        syncing_ = false;
    });
    connect(&model_, &IndexTreeModel::nodeRemoved, this, [this](int id) {
        QTreeWidgetItem *item = items_.value(id);
        if (!item) return;
        syncing_ = true;
        // The ids of the whole subtree leave items_ before delete, which destroys the child items
        // too. Without this, items_ would keep pointers to deleted items.
        QList<QTreeWidgetItem *> stack{item};
        while (!stack.isEmpty()) {
            QTreeWidgetItem *i = stack.takeLast();
            items_.remove(i->data(0, Qt::UserRole).toInt());
            for (int c = 0; c < i->childCount(); ++c) stack << i->child(c);
        }
        delete item;
        syncing_ = false;
    });
    connect(&model_, &IndexTreeModel::ensureVisible, this, [this](int id) {
        if (QTreeWidgetItem *item = items_.value(id)) {
            syncing_ = true;
            // Ancestors are opened under syncing_, so this does not change the model's expanded
            // flags.
            for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
            tree_->scrollToItem(item);
            syncing_ = false;
        }
    });
    connect(&model_, &IndexTreeModel::selectionChanged, this, [this] { showSelection(); });
    connect(&model_, &IndexTreeModel::editorChanged, this, [this] { showEditor(); });
    connect(&model_, &IndexTreeModel::focusTree, this, [this] { tree_->setFocus(); });
    connect(&model_, &IndexTreeModel::buttonsChanged, this, &IndexTreeView::refreshButtons);
    refreshButtons();
}

QIcon IndexTreeView::iconFor(const QString &image) const {
    if (const auto it = icons_.constFind(image); it != icons_.constEnd()) return *it;
    // Each image name is loaded once and then served from icons_.
    return icons_[image] = loadIcon(image);
}

QIcon IndexTreeView::loadIcon(const QString &image) const {
    QStyle *s = style();
    if (image == QLatin1String("globe")) return s->standardIcon(QStyle::SP_DriveNetIcon);
    if (image == QLatin1String("field")) return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (image == QLatin1String("content")) return s->standardIcon(QStyle::SP_FileDialogContentsView);
    // "x.pdf", the desktop's icon of that file type, or "internet", a page on the web: the
    // pictures the progress list shows for the same pages.
    return ui::PageIcon(image);
}

QTreeWidgetItem *IndexTreeView::makeItem(const IndexTreeModel::Node &n) {
    auto *item = new QTreeWidgetItem(QStringList{n.text});
    item->setData(0, Qt::UserRole, n.id);
    item->setIcon(0, iconFor(n.image));
    items_.insert(n.id, item);
    return item;
}

void IndexTreeView::showAll() {
    syncing_ = true;
    const QSignalBlocker block(tree_);
    tree_->clear();
    items_.clear();
    QList<QTreeWidgetItem *> expand;
    // A node goes under its parent only if the parent came earlier in nodes(); otherwise it lands
    // at top level. Expansion waits until every item is in place.
    for (const IndexTreeModel::Node &n : model_.nodes()) {
        QTreeWidgetItem *item = makeItem(n);
        if (QTreeWidgetItem *parent = items_.value(n.parent)) parent->addChild(item);
        else tree_->addTopLevelItem(item);
        if (n.expanded) expand << item;
    }
    for (QTreeWidgetItem *item : expand) item->setExpanded(true);
    syncing_ = false;
    showSelection();
    showEditor();
}

void IndexTreeView::showEditor() {
    syncing_ = true;
    // Text is rewritten only when it differs, so an unchanged model text keeps the cursor and
    // scroll position.
    if (editor_->toPlainText() != model_.editorText()) editor_->setPlainText(model_.editorText());
    editor_->setReadOnly(model_.editorLocked());
    syncing_ = false;
}

void IndexTreeView::showSelection() {
    syncing_ = true;
    QTreeWidgetItem *item = items_.value(model_.selectedNode());
    // An id with no item gives a null current item, and the selection is cleared as well.
    tree_->setCurrentItem(item);
    if (!item) tree_->clearSelection();
    syncing_ = false;
}

void IndexTreeView::nodeChosen(QTreeWidgetItem *item) {
    if (!item) return;
    model_.NodeClick(item->data(0, Qt::UserRole).toInt());
    refreshButtons();
    emit changed();
}

void IndexTreeView::refreshButtons() {
    // The buttons mirror the controller's flags; the view never decides them itself.
    add_->setEnabled(main_.buttons.addNode);
    remove_->setEnabled(main_.buttons.removeNode);
    alter_->setEnabled(main_.buttons.alter);
}

void IndexTreeView::applySplitter() {
    QPalette p = bar_->palette();
    // The bar is red while splitter_.dragColour is set, and otherwise has the widget's own button
    // colour.
    p.setColor(QPalette::Button, splitter_.dragColour ? QColor(255, 0, 0) : palette().color(QPalette::Button));
    bar_->setPalette(p);
}

void IndexTreeView::showEvent(QShowEvent *event) {
    refreshButtons();
    QWidget::showEvent(event);
}

// The height is in twips: a 300-pixel view gives 300 * 15 + 400 + 1800 = 6700.
int IndexTreeView::clientHeight() const { return height() * kTwips + kTreeTop + kBelowEditor; }

void IndexTreeView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A dragged tree keeps its height while the window allows it; a smaller window pulls the
    // splitter up so the editor stays in view below it.
    if (!dragged_ || splitter_.dragging()) return;
    // The splitter's top is in twips: a 200-pixel tree row gives 200 * 15 + 400 = 3400.
    splitter_.top = treeRow_->height() * kTwips + kTreeTop;
    // keepInside() returning true means the layout moved. For example, a treeHeight of 3000 twips
    // sets the row to 200 pixels, and never less than 1.
    if (splitter_.keepInside(clientHeight()))
        treeRow_->setFixedHeight(std::max(splitter_.layout.treeHeight / kTwips, 1));
}

bool IndexTreeView::eventFilter(QObject *watched, QEvent *event) {
    // The bar's filter is installed before editor_ exists, so events that arrive before then go
    // straight to QWidget.
    if (!editor_) return QWidget::eventFilter(watched, event);
    if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonPress) {
        model_.EditorClick();
    } else if (watched == editor_ && event->type() == QEvent::FocusOut) {
        model_.EditorLostFocus();
        emit changed();
    } else if (watched == bar_) {
        // The view's width is converted to twips, plus 200.
        const int W = width() * kTwips + 200;
        const int H = clientHeight();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            splitter_.top = bar_->y() * kTwips + kTreeTop;
            // The button is passed as an int and y in twips. The event is consumed so the bar does
            // nothing else with it.
            splitter_.mouseDown(int(e->button()), e->position().y() * kTwips, W, H);
            applySplitter();
            return true;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            splitter_.mouseMove(int(e->buttons()), e->position().y() * kTwips, W);
            // During a drag the row follows the splitter's top: a top of 3400 twips gives (3400 -
            // 400) / 15 = 200 pixels.
            if (splitter_.dragging()) treeRow_->setFixedHeight(std::max((splitter_.top - kTreeTop) / kTwips, 1));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *e = static_cast<QMouseEvent *>(event);
            // A release that does not end a drag is swallowed with no change.
            if (!splitter_.dragging()) return true;
            splitter_.mouseUp(e->position().y() * kTwips, W, H);
            treeRow_->setFixedHeight(std::max(splitter_.layout.treeHeight / kTwips, 1));
            // From here on, resizeEvent keeps the dragged height inside the window.
            dragged_ = true;
            applySplitter();
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void bindIndexTree(MainController &main, IndexTreeView &view) {
    IndexTreeModel *model = &view.model();
    // The lambdas hold the view's model by pointer, so the view must outlive every call to these
    // services.
    main.services().buildTree = [model] { model->BuildNodes(); };
    main.services().clearTree = [model] { model->Clear(); };
}

}  // namespace quill
