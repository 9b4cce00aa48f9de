#include "alter/RemovePhrase.h"

#include "alter/PhraseMatch.h"

namespace quill::alter {

namespace {

constexpr IndexTable::Field Fields[] = {IndexTable::Url, IndexTable::Title,
                                        IndexTable::Description, IndexTable::Content};

QString report(bool applied, qint64 count, const QString &phrase) {
    if (count <= 0)
        return applied ? QStringLiteral("No occurrences found. Indexes were unaltered.")
                       : QStringLiteral("No occurrences found.");
    return QStringLiteral("%1 %2 occurrence(s) totalling %3")
        .arg(applied ? QStringLiteral("Removed") : QStringLiteral("Found"))
        .arg(count)
        .arg(KBText(OccurrencesToKB(phrase.size(), count)));
}

}  // namespace

qint64 CountPhrase(const IndexTable &index, const QString &phrase, const FieldChoice &fields) {
    if (phrase.isEmpty()) return 0;
    const PhraseMatcher matcher(phrase);
    EventBreaks breaks;
    qint64 count = 0;
    for (int i = 1; i <= index.count(); ++i) {
        qint64 units = 0;
        for (int k = 0; k < 4; ++k) {
            if (!fields[k]) continue;
            const QString &text = index.field(i, Fields[k]);
            count += matcher.countOverlapping(text);
            units += text.size();
        }
        breaks.pageDone(units);
    }
    return count;
}

qint64 RemovePhraseFrom(IndexTable &index, const QString &phrase, const FieldChoice &fields) {
    if (phrase.isEmpty()) return 0;
    const PhraseMatcher matcher(phrase);
    EventBreaks breaks;
    qint64 count = 0;
    for (int i = 1; i <= index.count(); ++i) {
        qint64 units = 0;
        for (int k = 0; k < 4; ++k) {
            if (!fields[k]) continue;
            StoredText &stored = index.field(i, Fields[k]);
            units += stored.size();
            QString text = stored;
            const qint64 removed = matcher.removeRepeatedly(text);
            if (removed > 0) stored = text;
            count += removed;
        }
        breaks.pageDone(units);
    }
    return count;
}

void TestRemoveTextPhrase(ToolContext &ctx) {
    Report(report(false, CountPhrase(ctx.index, ctx.in.remove, ctx.in.fields), ctx.in.remove));
}

void RemoveTextPhrase(ToolContext &ctx) {
    Report(report(true, RemovePhraseFrom(ctx.index, ctx.in.remove, ctx.in.fields), ctx.in.remove));
}

}  // namespace quill::alter
