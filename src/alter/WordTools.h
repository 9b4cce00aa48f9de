// The word tools: remove small or large words from the chosen fields, and repeated words from
// the body text of each page.
#pragma once

#include "alter/ToolReports.h"
#include "alter/ToolTurns.h"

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

// The word tools take a turn after each page (see ToolTurns); a unit of text split into words
// weighs this much against a unit the phrase tools read. Without `turns` events still run now
// and then, and nothing stops the pass; a stopped pass reports nothing, and one that changes
// the index may leave the pages before the stop changed: run it on a copy when it may stop.
inline constexpr qint64 WordWeight = 8;

// A tool that removes words rebuilds the fields aside during its pass, and writes them back only
// once the pass has found something to remove; on a large index that takes long enough to need
// turns of its own. Writing a unit of text back weighs this much: a copy into the index's own
// storage, cheap while the storage has room, but up to half the pass's cost for the unit when it
// must grow. The pass of such a tool fills the first part of the bar, in proportion to the two
// weights, and the writing the rest.
inline constexpr qint64 WriteBackWeight = 4;
inline constexpr int WordPassPart = int(ToolTurns::BarWhole * WordWeight / (WordWeight + WriteBackWeight));

// A field's text as the pass rebuilt it.
struct RebuiltField {
    int page;
    int field;
    QString text;
};
// Writes the rebuilt fields (in page order) into the index, taking turns as the pass took them;
// the bar goes on from the pass's part to full by pages written. A stop leaves the fields
// before it written.
void WriteBackFields(IndexTable &index, const QList<RebuiltField> &rebuilt, ToolTurns &turns);

// Bytes that removing the words would take off the page (each word's plus its blank).
qint64 SavedByWordSize(const IndexTable &index, WordSize tool, int limit, const FieldChoice &fields,
                       ToolTurns *turns = nullptr);
// Removes them; fields change only when something is removed, and then every split field
// takes its rebuilt form. Returns the bytes saved.
qint64 RemoveWordsBySize(IndexTable &index, WordSize tool, int limit, const FieldChoice &fields,
                         ToolTurns *turns = nullptr);

// The test and apply of tools 8 and 9; `pageBytes` is the dialog's figure from its opening
// (SizeBaseline). A box without a valid number does nothing.
void TestRemoveWordsBySize(const IndexTable &index, WordSize tool, const QString &limitText,
                           const FieldChoice &fields, qint64 pageBytes, ToolTurns *turns = nullptr);
void RemoveWordsBySize(IndexTable &index, WordSize tool, const QString &limitText,
                       const FieldChoice &fields, qint64 pageBytes, ToolTurns *turns = nullptr);

// Repeated words within the body of each page (only the first occurrence stays); with
// `caseSensitive` off words equal without regard to case are repeats.
qint64 SavedByDuplicates(const IndexTable &index, bool caseSensitive, ToolTurns *turns = nullptr);
// Rewrites every split body in its rebuilt form (trimmed), also when nothing repeats.
qint64 RemoveDuplicates(IndexTable &index, bool caseSensitive, ToolTurns *turns = nullptr);

void TestRemoveDuplicateWords(const IndexTable &index, bool caseSensitive, ToolTurns *turns = nullptr);
void RemoveDuplicateWords(IndexTable &index, bool caseSensitive, ToolTurns *turns = nullptr);

}  // namespace quill::alter
