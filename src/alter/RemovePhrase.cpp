#include "alter/RemovePhrase.h"

#include <limits>

namespace quill::alter {

namespace {

constexpr IndexTable::Field Fields[] = {IndexTable::Url, IndexTable::Title,
                                        IndexTable::Description, IndexTable::Content};

QString report(bool applied, qint64 count, const QString &phrase) {
    if (count <= 0)
        return applied ? QStringLiteral("No occurences found. Indexes were unaltered.")
                       : QStringLiteral("No occurences found.");
    return QStringLiteral("%1 %2 occurence(s) totalling %3")
        .arg(applied ? QStringLiteral("Removed") : QStringLiteral("Found"))
        .arg(count)
        .arg(KBText(OccurrencesToKB(phrase.size(), count)));
}

}  // namespace

qint64 CountPhrase(const IndexTable &index, const QString &phrase, const FieldChoice &fields) {
    if (phrase.isEmpty()) return 0;
    qint64 count = 0;
    for (int i = 1; i <= index.count(); ++i) {
        for (int k = 0; k < 4; ++k) {
            if (!fields[k]) continue;
            const QString &text = index.field(i, Fields[k]);
            // The next search starts one character after the start of a hit, not after its end.
            for (qsizetype pos = text.indexOf(phrase, 0, Qt::CaseInsensitive); pos >= 0;
                 pos = text.indexOf(phrase, pos + 1, Qt::CaseInsensitive)) {
                ++count;
                if (pos >= text.size() - 1) break;
            }
        }
    }
    return count;
}

qint64 RemovePhraseFrom(IndexTable &index, const QString &phrase, const FieldChoice &fields) {
    if (phrase.isEmpty()) return 0;
    const qsizetype len = phrase.size();
    qint64 count = 0;
    for (int i = 1; i <= index.count(); ++i) {
        for (int k = 0; k < 4; ++k) {
            if (!fields[k]) continue;
            QString &text = index.field(i, Fields[k]);
            qsizetype pos = text.indexOf(phrase, 0, Qt::CaseInsensitive);
            while (pos >= 0) {
                ++count;
                text.remove(pos, len);
                // Searching again from the start finds the same as searching from the first
                // place a new occurrence can form: across the join, at most len - 1 back.
                pos = text.indexOf(phrase, qMax<qsizetype>(0, pos - len + 1), Qt::CaseInsensitive);
            }
        }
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
