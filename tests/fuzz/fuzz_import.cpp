// Fuzz target: the index import. Whatever a file holds, the import either refuses it and adds
// nothing, or adds pages whose every field comes back unchanged through the CSV export with each
// separator the export offers.
#include "FuzzSupport.h"
#include "alter/IndexImport.h"
#include "generator/ExportIndexes.h"

#include <QDir>
#include <QFile>

namespace {

QString folder;

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    folder = quill::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace quill;
    const QString first = QDir(folder).filePath(QStringLiteral("first.txt"));
    const QString second = QDir(folder).filePath(QStringLiteral("second.csv"));
    if (!writeFile(first, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))) return 0;
    IndexTable imported;
    const alter::ImportOutcome out = alter::ImportIndexFile(imported, first);
    if (!out.refused.isEmpty() && imported.count() != 0) __builtin_trap();  // a refused file adds nothing
    if (out.count != imported.count()) __builtin_trap();
    for (const QString &box : ExportIndexesModel::separatorChoices().mid(1)) {
        const QString csv = QChar(0xFEFF) + exports::IndexesAsCsv(imported, exports::SeparatorFromBox(box), true);
        if (!writeFile(second, csv.toUtf8())) return 0;
        IndexTable again;
        const alter::ImportOutcome back = alter::ImportIndexFile(again, second);
        if (back.failed || again.count() != imported.count()) __builtin_trap();
        for (int n = 1; n <= imported.count(); ++n)
            for (int f = IndexTable::Url; f <= IndexTable::Content; ++f)
                if (!(again.page(n)[f] == imported.page(n)[f])) __builtin_trap();
    }
    return 0;
}
