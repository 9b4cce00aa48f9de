// Times the search page build for growing indexes (7,500 to 30,000 pages) and prints the time
// and the page size of each, so the growth can be seen to be linear.
// Built only with -DQUILL_BENCHMARKS=ON: bench_search_page [pages-per-step]
#include "generator/SearchPage.h"
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace {

// A page of typical size: a 40-character address, a short title, a META description and
// about 1,500 characters of content (what the indexer keeps of an ordinary page).
quill::IndexTable::Record makePage(int n) {
    static const QString words = QStringLiteral(
        "search engine site page index quill maze content &quot;quoted&quot; words caf\u00e9 "
        "C:\\\\folder result ranking browser script visitor query phrase wildcard ");
    QString content;
    while (content.size() < 1500) content += words;
    return {QStringLiteral("Page %1").arg(n),
            QStringLiteral("http://www.example.com/section%1/page%2.html").arg(n % 50).arg(n),
            QStringLiteral("Example page number %1").arg(n),
            QStringLiteral("A description of page %1 as its META tag gives it, of middling length.")
                .arg(n),
            content};
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7500;
    const int step = std::clamp(wanted, 1, quill::IndexTable::MaxPages / 4);
    quill::resetGlobals();
    quill::g().flags.batchRun = true;
    out << "pages\tms (best of 3)\tpage KB\tns per page\n";
    for (int pages = step; pages <= 4 * step; pages += step) {
        quill::g().index.clear();
        for (int n = 1; n <= pages; ++n) quill::g().index.append(makePage(n));
        qint64 best = -1;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            quill::script::BuildSearchPage();
            const qint64 ns = timer.nsecsElapsed();
            best = best < 0 ? ns : std::min(best, ns);
        }
        out << pages << '\t' << QString::number(best / 1e6, 'f', 1) << '\t'
            << quill::g().engineText.size() / 1024 << '\t' << best / pages << '\n';
        out.flush();
    }
    return quill::g().flags.errorOccurred ? 1 : 0;
}
