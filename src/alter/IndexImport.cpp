#include "alter/IndexImport.h"

#include "settings/Config.h"
#include "settings/Globals.h"

#include <QFile>

namespace quill::alter {

namespace {

// The file's lines without their ends (CR LF, LF or CR); a last line without an end counts,
// a line end at the very end of the file starts no further line.
QStringList linesOf(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype p = 0; p < size; ++p) {
        const QChar c = text[p];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, p - start));
        if (c == QLatin1Char('\r') && p + 1 < size && text[p + 1] == QLatin1Char('\n')) ++p;
        start = p + 1;
    }
    if (start < size) lines.append(text.mid(start));
    return lines;
}

}  // namespace

ImportOutcome ImportIndexFile(IndexTable &index, const QString &path,
                              const std::function<void(int)> &pageAdded) {
    ImportOutcome out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.failed = true;
        return out;
    }
    const QStringList lines = linesOf(modConfig::DecodeConfigBytes(file.readAll()));
    file.close();

    for (qsizetype at = 0; at < lines.size(); at += 4) {
        if (at + 4 > lines.size()) {  // the file ends inside a record
            out.failed = true;
            break;
        }
        const int n = index.count() + 1;
        const QString key = QStringLiteral("Imported Page %1: ").arg(n) + lines[at];
        if (!index.append({key, lines[at], lines[at + 1], lines[at + 2], lines[at + 3]})) {
            out.failed = true;  // the table holds its greatest number of pages
            break;
        }
        ++out.count;
        if (pageAdded) pageAdded(n);
    }
    return out;
}

void ImportSearchEngineIndexes(IndexTable &index, const ImportHooks &hooks) {
    const QString path = hooks.chooseFile ? hooks.chooseFile() : QString();
    if (path.isEmpty()) return;  // cancelled
    if (hooks.treeHasNodes && !hooks.treeHasNodes() && hooks.buildTreeNodes) hooks.buildTreeNodes();

    const ImportOutcome out = ImportIndexFile(index, path, hooks.addTreeNode);
    if (out.failed) {
        showMessage(QStringLiteral("There was an error importing the text indexes."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
        return;
    }
    if (hooks.hideDialog) hooks.hideDialog();
    showMessage(QStringLiteral("Imported %1 index entries").arg(out.count),
                QStringLiteral("Quillmaze"), MessagePort::Icon::Information);
}

}  // namespace quill::alter
