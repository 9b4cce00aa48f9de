// The stop word tool: removes every word of the stop list from the body text of each page.
#pragma once

#include "alter/ToolReports.h"

#include <QStringList>

namespace quill::alter {

// Characters that removing the stop words would save: each word found in the list (whole
// word, without regard to case) with its blank. A body of one word is never touched.
qint64 SavedByStopWords(const IndexTable &index, const QStringList &stopWords);
// Removes them. Bodies change only when something is removed anywhere; then every split body
// takes its rebuilt, trimmed form. Returns the characters saved.
qint64 RemoveStopWordsFrom(IndexTable &index, const QStringList &stopWords);

void TestRemoveStopWords(const IndexTable &index, const QStringList &stopWords);
void RemoveStopWords(IndexTable &index, const QStringList &stopWords);

}  // namespace quill::alter
