// What the main window hosts from the tree editor, folder scan, address and export modules:
// installWindowTools puts the index tree editor on "9 - View and Edit Indexes", gives the
// window its folder scan and address dialogs, and connects the Search Engine menu's export
// commands. The window calls it once, at the end of its construction.
#pragma once

#include "alter/AlterIndexes.h"

namespace quill {

class IndexTreeView;
class MainWindow;

// Returns the tree editor it placed (owned by the window's page).
IndexTreeView *installWindowTools(MainWindow &window);
// The tree editor of a window that has its tools installed; nullptr otherwise.
IndexTreeView *indexTreeOf(MainWindow &window);

// The Alter Indexes dialog's hooks on the tree editor: after an apply the shown field's page is
// clicked (emptying the editor), and the index import builds the tree and adds its pages.
void addTreeHooks(alter::AlterHooks &hooks, IndexTreeView &tree);

}  // namespace quill
