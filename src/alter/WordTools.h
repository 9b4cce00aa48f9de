// The word tools: remove small or large words from the chosen fields, and repeated words from
// the body text of each page.
#pragma once

#include "alter/ToolReports.h"

#include <QStringList>
#include <optional>

namespace quill::alter {

// The words of an index field, cut at every blank after one trailing blank is set aside. A
// field that is empty or holds no other blank has no words: these tools never change it. A
// leading blank or two blanks in a row give an empty word.
QStringList WordsOf(const QString &field);

// Blanks removed at both ends (only blanks: stored index text holds no other white space).
QString TrimBlanks(const QString &text);

// The number box of the small and large word tools: any number, rounded halves to even;
// nothing when the text is no number or beyond 32 bits.
std::optional<int> WordLengthLimit(const QString &text);

enum class WordSize { Small, Large };  // at most N characters / at least N characters

// Characters that removing the words would save (each word's length plus its blank).
qint64 SavedByWordSize(const IndexTable &index, WordSize tool, int limit, const FieldChoice &fields);
// Removes them; fields change only when something is removed, and then every split field
// takes its rebuilt form. Returns the characters saved.
qint64 RemoveWordsBySize(IndexTable &index, WordSize tool, int limit, const FieldChoice &fields);

// The test and apply of tools 8 and 9; `currentSizeKB` is the dialog's figure from its
// opening. A box without a valid number does nothing.
void TestRemoveWordsBySize(const IndexTable &index, WordSize tool, const QString &limitText,
                           const FieldChoice &fields, int currentSizeKB);
void RemoveWordsBySize(IndexTable &index, WordSize tool, const QString &limitText,
                       const FieldChoice &fields, int currentSizeKB);

// Repeated words within the body of each page (only the first occurrence stays); with
// `caseSensitive` off words equal without regard to case are repeats.
qint64 SavedByDuplicates(const IndexTable &index, bool caseSensitive);
// Rewrites every split body in its rebuilt form (trimmed), also when nothing repeats.
qint64 RemoveDuplicates(IndexTable &index, bool caseSensitive);

void TestRemoveDuplicateWords(const IndexTable &index, bool caseSensitive);
void RemoveDuplicateWords(IndexTable &index, bool caseSensitive);

}  // namespace quill::alter
