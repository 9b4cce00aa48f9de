// The index import: reads the four-lines-per-page text export back, or a CSV export that
// begins with its header line, and appends every record as a new page, keyed
// "Imported Page " n ": " URL.
#pragma once

#include "settings/Project.h"

#include <QString>
#include <functional>

namespace quill::alter {

struct ImportOutcome {
    int count = 0;        // records appended
    bool failed = false;  // the file could not be read, ended inside a record, or the table is full
};

// Appends the records of `path` to the table; `pageAdded` runs for each new page number.
// Records appended before a failure stay.
ImportOutcome ImportIndexFile(IndexTable &index, const QString &path,
                              const std::function<void(int page)> &pageAdded = {});

// What the import needs of the windows around it; every hook may be empty.
struct ImportHooks {
    std::function<QString()> chooseFile;  // the open dialog; empty when cancelled
    std::function<bool()> treeHasNodes;
    std::function<void()> buildTreeNodes;
    std::function<void(int page)> addTreeNode;
    std::function<void()> hideDialog;
};

// The tool's apply: asks for the file, builds the index tree when it has no node yet,
// appends the records and reports the count, or the error.
void ImportSearchEngineIndexes(IndexTable &index, const ImportHooks &hooks);

inline const QString ImportFileFilter = QStringLiteral("Text Files *.txt|*.txt|All Files|*.*");

}  // namespace quill::alter
