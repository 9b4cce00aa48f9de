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
    return CountInFields(index, PhraseMatcher(in.find), in.fields);
}

qint64 ReplaceAll(IndexTable &index, const FindReplaceInput &in) {
    if (in.find.isEmpty()) return 0;
    const PhraseMatcher matcher(in.find);
    return EditFields(index, in.fields, [&](QString &text) { return matcher.replaceAll(text, in.replacement); });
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
