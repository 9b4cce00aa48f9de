// The stop word tool: removes every word of the stop list from the body text of each page.
#pragma once

#include "alter/ToolReports.h"
#include "alter/ToolTurns.h"

#include <QStringList>

namespace quill::alter {

// Bytes that removing the stop words would take off the page: each word found in the list (whole
// word, without regard to case) with its blank. A body of one word is never touched.
// Turns are taken as the word tools take them (WordWeight); a stopped pass changes nothing and
// reports nothing.
qint64 SavedByStopWords(const IndexTable &index, const QStringList &stopWords, ToolTurns *turns = nullptr);
// Removes them. Bodies change only when something is removed anywhere; then every split body
// takes its rebuilt, trimmed form. Returns the bytes saved. The bodies are written back
// after the pass, with turns of their own (WriteBackFields); a stop there leaves the bodies
// before it changed: run it on a copy when it may stop.
qint64 RemoveStopWordsFrom(IndexTable &index, const QStringList &stopWords, ToolTurns *turns = nullptr);

void TestRemoveStopWords(const IndexTable &index, const QStringList &stopWords, ToolTurns *turns = nullptr);
void RemoveStopWords(IndexTable &index, const QStringList &stopWords, ToolTurns *turns = nullptr);

}  // namespace quill::alter
