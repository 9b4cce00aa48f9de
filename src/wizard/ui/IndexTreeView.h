// The index tree editor's widgets on "9 - View and Edit Indexes": the tree, the Add, Remove and
// Alter buttons at its right, the splitter bar and the field editor. It owns the display-free
// IndexTreeModel and only shows it and forwards what the user does.
//
// Use: create it inside the page's holder with the window's controller; bind the controller's
// buildTree and clearTree services to model().BuildNodes and model().Clear (bindIndexTree does
// both); connect alterRequested() to the Alter Indexes command and changed() to the window's
// refresh, since Add, Remove and the editor change the page and menu state.
#pragma once

#include "wizard/IndexTreeModel.h"
#include "wizard/TreeSplitter.h"

#include <QHash>
#include <QIcon>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quill {

class MainController;

class IndexTreeView : public QWidget {
    Q_OBJECT
public:
    explicit IndexTreeView(MainController &main, QWidget *parent = nullptr);

    IndexTreeModel &model() { return model_; }
    QTreeWidget *tree() const { return tree_; }
    QPlainTextEdit *editor() const { return editor_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *removeButton() const { return remove_; }
    QPushButton *alterButton() const { return alter_; }
    QWidget *splitterBar() const { return bar_; }
    // Brings the Remove button in line with the controller's state.
    void refreshButtons();

signals:
    void alterRequested();
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTreeWidgetItem *makeItem(const IndexTreeModel::Node &n);
    void showAll();
    void showEditor();
    void showSelection();
    void nodeChosen(QTreeWidgetItem *item);
    void applySplitter();
    // The splitter's frame: the view's height as the client height H of its arithmetic.
    int clientHeight() const;
    QIcon iconFor(const QString &image) const;
    QIcon loadIcon(const QString &image) const;

    MainController &main_;
    IndexTreeModel model_;
    TreeSplitter splitter_;
    QTreeWidget *tree_ = nullptr;
    QPlainTextEdit *editor_ = nullptr;
    QPushButton *add_ = nullptr, *remove_ = nullptr, *alter_ = nullptr;
    QWidget *bar_ = nullptr;
    QWidget *treeRow_ = nullptr;
    QHash<int, QTreeWidgetItem *> items_;
    bool syncing_ = false;
    bool dragged_ = false;  // the tree row has the height a drag gave it, not the layout's share
    mutable QHash<QString, QIcon> icons_;
};

// Binds the controller's tree services to the view's model.
void bindIndexTree(MainController &main, IndexTreeView &view);

}  // namespace quill
