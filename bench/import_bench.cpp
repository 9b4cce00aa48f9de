// Memory of the index import: generates an export of about the size asked for (30,000 pages of
// words with a few accents and entities, as stored, unless another number is asked for), then
// imports it in a fresh process and prints the peak resident memory the import added, against
// the file's size.
//
//   import_bench make FILE [MB] [text|csv] [pages]   writes the export (100 MB, CSV with ";")
//   import_bench FILE                                imports it and prints the figures
#include "alter/IndexImport.h"
#include "generator/ExportIndexes.h"
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace quill;

namespace {

// A figure of /proc/self/status in KB ("VmRSS", "VmHWM").
qint64 statusKB(const char *name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(qsizetype(strlen(name)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int make(const QString &path, qint64 megabytes, bool csv, int pages) {
    static const char *words[] = {"harbour", "bakery", "caf\u00e9", "sourdough", "&amp;", "loaf", "ferry",
                                  "pier", "&quot;fresh&quot;", "opening", "hours", "cr\u00e8me", "rye", "seed"};
    const qint64 perPage = megabytes * 1024 * 1024 / pages;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    // Written as the export writes it, a page at a time: the table holds no more than 32,767.
    const QString sep = QStringLiteral(";");
    if (csv) f.write("\xEF\xBB\xBFURL;Title;Description;Content\r\n");
    for (int n = 1; n <= pages; ++n) {
        QString body;
        body.reserve(perPage + 32);
        for (int i = n; body.size() < perPage - 100; ++i) {
            body += QString::fromUtf8(words[(i * 7 + n) % 14]);
            body += u' ';
        }
        const QString fields[] = {QStringLiteral("http://site.test/section%1/page%2.html").arg(n % 97).arg(n),
                                  QStringLiteral("Page %1 &amp; more").arg(n),
                                  QStringLiteral("About page %1; the bakery").arg(n), body};
        QString record;
        for (const QString &field : fields) {
            if (csv) record += (record.isEmpty() ? QString() : sep) + exports::CsvField(field, sep);
            else record += field + QStringLiteral("\r\n");
        }
        if (csv) record += QStringLiteral("\r\n");
        f.write(record.toUtf8());
    }
    f.close();
    std::printf("%s: %.1f MB, %d pages\n", qPrintable(path), double(QFileInfo(path).size()) / 1048576.0, pages);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("make"))
        return make(args[1], args.size() > 2 ? args[2].toLongLong() : 100,
                    args.size() <= 3 || args[3] != QLatin1String("text"), args.size() > 4 ? args[4].toInt() : 30000);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: import_bench make FILE [MB] [text|csv] [pages] | import_bench FILE\n");
        return 2;
    }
    const qint64 fileBytes = QFileInfo(args[0]).size();
    const qint64 before = statusKB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    IndexTable t;
    const alter::ImportOutcome out = alter::ImportIndexFile(t, args[0]);
    const qint64 ms = clock.elapsed();
    const qint64 peak = statusKB("VmHWM:");
    const double added = double(peak - before) * 1024.0;
    std::printf("imported %d pages%s%s in %lld ms\n", out.count, out.failed ? " (failed: " : "",
                out.failed ? qPrintable(out.refused + u')') : "", ms);
    std::printf("file %.1f MB, peak memory added %.1f MB: %.2f times the file\n", double(fileBytes) / 1048576.0,
                added / 1048576.0, added / double(fileBytes));
    return out.failed ? 1 : 0;
}
