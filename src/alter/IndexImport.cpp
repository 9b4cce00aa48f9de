#include "alter/IndexImport.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/RegularFile.h"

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

// The separator of a CSV export with its header line ("URL", separator, "Title", ...); empty
// when the first line is no such header (the text form, or a CSV without header).
QString csvSeparator(const QString &firstLine) {
    if (firstLine.size() < 4 || !firstLine.startsWith(QLatin1String("URL"))) return QString();
    const QString sep = firstLine.mid(3, 1);
    const QString header = QStringLiteral("URL") + sep + QStringLiteral("Title") + sep +
                           QStringLiteral("Description") + sep + QStringLiteral("Content");
    return firstLine == header ? sep : QString();
}

// The fields of one CSV record starting at `at`, which ends after its line end. A field that
// begins with a double quote runs to the closing quote ("" standing for one quote, line breaks
// included) as the comma form is written; any other field runs to the separator as it stands,
// which also reads files written before fields were quoted.
QStringList csvRecord(const QString &text, qsizetype &at, QChar sep, bool quoted) {
    QStringList fields;
    QString field;
    const qsizetype size = text.size();
    for (;;) {
        if (quoted && at < size && text[at] == u'"') {
            for (++at; at < size; ++at) {
                if (text[at] != u'"') {
                    field += text[at];
                } else if (at + 1 < size && text[at + 1] == u'"') {
                    field += u'"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        }
        while (at < size && text[at] != sep && text[at] != u'\r' && text[at] != u'\n') field += text[at++];
        fields << field;
        field.clear();
        if (at < size && text[at] == sep) {
            ++at;
            continue;
        }
        if (at < size && text[at] == u'\r') ++at;
        if (at < size && text[at] == u'\n') ++at;
        return fields;
    }
}

}  // namespace

ImportOutcome ImportIndexFile(IndexTable &index, const QString &path,
                              const std::function<void(int)> &pageAdded) {
    ImportOutcome out;
    // Read whole before a record is appended: a file that cannot be read adds nothing.
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(path, MaxImportFileSize, &bytes, &why)) {
        out.failed = true;
        // "a pipe, not a regular file" -> "it is a pipe, not a regular file";
        // "the file cannot be read" -> "it cannot be read".
        out.refused = why.startsWith(QLatin1String("the file ")) ? QStringLiteral("it") + why.mid(8)
                                                                  : QStringLiteral("it is ") + why;
        return out;
    }
    const QString text = config::DecodeConfigBytes(bytes);
    bytes = QByteArray();

    const QString sep = csvSeparator(text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')));
    if (!sep.isEmpty()) {
        qsizetype at = text.indexOf(QLatin1Char('\n')) + 1;
        while (at > 0 && at < text.size()) {
            QStringList f = csvRecord(text, at, sep[0], sep == QLatin1String(","));
            // An unquoted comma inside a field (files written before quoting): the content, the
            // last and longest field, takes what is left over.
            while (f.size() > 4) {
                const QString rest = f.takeLast();
                f.last() += sep + rest;
            }
            if (f.size() < 4) {
                out.failed = true;
                break;
            }
            const int n = index.count() + 1;
            if (!index.append({QStringLiteral("Imported Page %1: ").arg(n) + f[0], f[0], f[1], f[2], f[3]})) {
                out.failed = true;
                break;
            }
            ++out.count;
            if (pageAdded) pageAdded(n);
        }
        return out;
    }

    const QStringList lines = linesOf(text);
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
        QString text;
        if (!out.refused.isEmpty())
            text = QStringLiteral("Could not import ") + path + QStringLiteral(": ") + out.refused;
        else
            text = QStringLiteral("There was an error importing the text indexes.");
        // The records before the error stay: say so, so a partial import is not taken for none.
        if (out.count > 0)
            text += QStringLiteral(" The %1 index entries before it were imported.").arg(out.count);
        showMessage(text, QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
        return;
    }
    if (hooks.hideDialog) hooks.hideDialog();
    showMessage(QStringLiteral("Imported %1 index entries").arg(out.count),
                QStringLiteral("Quillmaze"), MessagePort::Icon::Information);
}

}  // namespace quill::alter
