/*
 * Wires the tree editor, the dialogs and the export menu commands into a MainWindow.
 * installWindowTools creates an IndexTreeView in the window's tree editor holder when none is
 * there yet, binds it to the controller and relays its signals to the window. It then sets the
 * window's folderScan and askAddress callbacks and connects export actions, which it finds by
 * object name. Each export runs inside a MainController::Work scope that closes before the window
 * refreshes. indexTreeOf finds the view again among the holder's children, and addTreeHooks lends
 * the tree's model to the alter hooks.
 */
#include "wizard/ui/WindowTools.h"

#include "dialogs/ui/AdvancedPageOptionsDialog.h"
#include "dialogs/ui/ExportIndexesDialog.h"
#include "dialogs/ui/ExportSplitDialog.h"
#include "dialogs/ui/ExportXmlDialog.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "wizard/ExportCommands.h"
#include "wizard/ui/AddressDialog.h"
#include "wizard/ui/FolderScanDialog.h"
#include "wizard/ui/IndexTreeView.h"
#include "wizard/ui/MainWindow.h"

#include <QAction>
#include <QLayout>
#include <QMenu>

namespace quill {

namespace {

// The dialog is built on the stack with owner as its parent, runs modally, and is destroyed when
// exec returns.
template <typename Dialog>
void showModal(QWidget *owner) {
    Dialog dialog(owner);
    dialog.exec();
}

// With no export menu, or no action of that object name, nothing is connected; each action that
// matches gets the handler.
void connectExport(MainWindow &w, const char *name, const std::function<void()> &run) {
    if (!w.exportMenu()) return;
    for (QAction *a : w.exportMenu()->actions())
        if (a->objectName() == QLatin1String(name))
            QObject::connect(a, &QAction::triggered, &w, [&w, run] {
                {
                    // The inner braces end the Work before refresh, so the window refreshes only
                    // after the work scope has closed, even for a run that opens a dialog.
                    const MainController::Work work(w.controller());
                    run();
                }
                w.refresh();
            });
}

}  // namespace

// Null when the window has no holder or the holder has no IndexTreeView among its children.
IndexTreeView *indexTreeOf(MainWindow &window) {
    QWidget *holder = window.treeEditorHolder();
    return holder ? holder->findChild<IndexTreeView *>() : nullptr;
}

void addTreeHooks(alter::AlterHooks &hooks, IndexTreeView &tree) {
    // The hooks keep only the model's raw address, so they rely on the model still existing
    // whenever they are called.
    IndexTreeModel *model = &tree.model();
    hooks.refreshTreeEditor = [model] { model->RefreshAfterAlter(); };
    hooks.treeHasNodes = [model] { return model->hasNodes(); };
    hooks.buildTreeNodes = [model] { model->BuildNodes(); };
    hooks.addTreeNode = [model](int page) { model->AddPageNode(page); };
}

IndexTreeView *installWindowTools(MainWindow &w) {
    IndexTreeView *tree = indexTreeOf(w);
    // A second call finds the existing view and adds no other; with no holder, tree stays null but
    // the callbacks below are still set.
    if (!tree && w.treeEditorHolder()) {
        tree = new IndexTreeView(w.controller(), w.treeEditorHolder());
        // A holder without a layout still parents the view, but does not place it.
        if (QLayout *l = w.treeEditorHolder()->layout()) l->addWidget(tree);
        bindIndexTree(w.controller(), *tree);
        QObject::connect(tree, &IndexTreeView::alterRequested, &w, [&w] { w.ShowAlterTool(alter::ToolMaximumSize); });
        QObject::connect(tree, &IndexTreeView::changed, &w, [&w] { w.refresh(); });
    }

    w.folderScan = [&w] { return FolderScanDialog::scan(&w); };
    // The exclude list asks with its own dialog; the page list and the start address place
    // theirs beside the window, the stylesheets and the background centre it.
    w.askAddress = [&w](const QString &caption) {
        const bool addressPage = w.controller().page() == WizardPage::Address;
        const QString start = g().wizard.startAddress;
        // The caption must match exactly to get the exclude dialog, which takes no placement
        // argument.
        if (caption == QLatin1String("Do Not Index Page"))
            return AddressDialog::ask(&w, AddressDialogModel::Kind::Exclude, caption, addressPage, start);
        // For example, "Enter Internet URL" asked on the Address page is placed beside the window;
        // asked from any other page, it is not.
        const bool beside = caption == QLatin1String("Add Internet Page") || addressPage;
        return AddressDialog::ask(&w, AddressDialogModel::Kind::Url, caption, addressPage, start, beside);
    };

    connectExport(w, "mnuToolsAdvancedExportSplit", [&w] { showModal<ExportSplitDialog>(&w); });
    connectExport(w, "mnuToolsAdvancedExportIndexesAsText", [&w] { showModal<ExportIndexesDialog>(&w); });
    connectExport(w, "mnuExportXML", [&w] { showModal<ExportXmlDialog>(&w); });
    // This export opens no dialog; it works on IndexAdmin's queue.
    connectExport(w, "mnuExportListOfUnindexedPages", [] { exportCommands::ListUnindexedPages(IndexAdmin().queue()); });
    if (QAction *advanced = w.advancedSearchPageAction())
        QObject::connect(advanced, &QAction::triggered, &w, [&w] {
            {
                const MainController::Work work(w.controller());
                // The options dialog is passed as a callback, so CreateAdvancedSearchPage decides
                // whether it is shown.
                exportCommands::CreateAdvancedSearchPage(w.controller(), [&w] { showModal<AdvancedPageOptionsDialog>(&w); });
            }
            w.refresh();
        });
    // One refresh at the end shows the new tree editor and the state of the connected tools.
    w.refresh();
    return tree;
}

}  // namespace quill
