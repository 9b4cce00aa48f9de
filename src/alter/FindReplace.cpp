#include "alter/FindReplace.h"

#include "alter/PhraseMatch.h"

namespace quill::alter {

namespace {

QString sizeChange(const FindReplaceInput &in, qint64 count) {
    const qint64 change = qint64(in.replacement.size()) - in.find.size();
    return KBText(OccurrencesToKB(change, count));
}

}  // namespace

qint64 CountFindHits(const IndexTable &index, const FindReplaceInput &in) {
    if (in.find.isEmpty()) return 0;
    const PhraseMatcher matcher(in.find);
    EventBreaks breaks;
    qint64 count = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        qint64 units = 0;
        for (int f = 1; f <= 4; ++f) {
            if (!in.fields[f - 1]) continue;
            const QString &text = index.page(n)[f];
            count += matcher.countOverlapping(text);
            units += text.size();
        }
        breaks.pageDone(units);
    }
    return count;
}

qint64 ReplaceAll(IndexTable &index, const FindReplaceInput &in) {
    if (in.find.isEmpty()) return 0;
    const PhraseMatcher matcher(in.find);
    EventBreaks breaks;
    qint64 count = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        qint64 units = 0;
        for (int f = 1; f <= 4; ++f) {
            if (!in.fields[f - 1]) continue;
            StoredText &stored = index.page(n)[f];
            units += stored.size();
            QString text = stored;
            const qint64 replaced = matcher.replaceAll(text, in.replacement);
            if (replaced > 0) stored = text;
            count += replaced;
        }
        breaks.pageDone(units);
    }
    return count;
}

void TestFindAndReplace(const IndexTable &index, const FindReplaceInput &in) {
    if (in.find.isEmpty()) return;
    const qint64 count = CountFindHits(index, in);
    if (count > 0)
        Report(QStringLiteral("Found %1 occurrence(s), search engine changed by %2")
                   .arg(count)
                   .arg(sizeChange(in, count)));
    else
        Report(QStringLiteral("No occurrences found."));
}

void FindAndReplace(IndexTable &index, const FindReplaceInput &in) {
    if (in.find.isEmpty()) return;
    const qint64 count = ReplaceAll(index, in);
    if (count > 0)
        Report(QStringLiteral("Removed %1 occurrence(s) totalling %2")
                   .arg(count)
                   .arg(sizeChange(in, count)));
    else
        Report(QStringLiteral("No occurrences found. Indexes were unaltered."));
}

}  // namespace quill::alter
