// The index import: reads the four-lines-per-page text export back, or a CSV export that
// begins with its header line, and appends every record as a new page, keyed
// "Imported Page " n ": " URL. A file is imported whole or not at all, and only as the export
// writes it: every line of the text form ends with CR LF (a last line without it was cut), and
// every page of it begins with an address, neither a CSV export's line nor a line of another
// file; a CSV's last line has its line end. A CSV saved again by a spreadsheet is read as well:
// its header's names may be quoted, and empty lines after its last record are passed over.
#pragma once

#include "settings/Project.h"

#include <QString>
#include <functional>

namespace quill::alter {

struct ImportOutcome {
    int count = 0;        // records appended
    bool failed = false;  // the file was refused, or a page could not be appended
    QString refused;      // why the file was refused ("it is a pipe, not a regular file")
};

// The largest file the import reads. Only a regular file is read, so a pipe or a device chosen
// under "All Files" cannot hold the window.
inline constexpr qint64 MaxImportFileSize = qint64(1024) * 1024 * 1024;

// Appends the records of `path` to the table; `pageAdded` runs for each new page number.
// The whole file is checked first: one that cannot be read, that is no export (a CSV without
// its header line, a text form whose lines do not make whole pages, do not end as the export
// ends them or whose page begins with no address, a file cut short) or whose pages do not all
// fit in the table is refused, with the reason and the line where there is one, and appends
// nothing.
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
