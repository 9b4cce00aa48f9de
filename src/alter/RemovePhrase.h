// The "Remove Text Phrase" tool: deletes a typed phrase, matched without regard to case, from
// the chosen fields of every page.
#pragma once

#include "alter/AlterIndexes.h"

namespace quill::alter {

// Occurrences of the phrase in the chosen fields; overlapping ones each count ("aa" is found
// three times in "aaaa"). An empty phrase is found nowhere.
qint64 CountPhrase(const IndexTable &index, const QString &phrase, const FieldChoice &fields,
                   ToolTurns *turns = nullptr);
// Removes the phrase again and again from the start of each field, so a phrase that forms
// where the text around a removed one meets goes too ("aabb" less "ab" leaves nothing).
// Returns the number of removals. A stopped pass leaves the pages before the stop changed.
qint64 RemovePhraseFrom(IndexTable &index, const QString &phrase, const FieldChoice &fields,
                        ToolTurns *turns = nullptr);

// The tool's test and apply; a stopped pass reports nothing.
void TestRemoveTextPhrase(ToolContext &ctx);
void RemoveTextPhrase(ToolContext &ctx);

}  // namespace quill::alter
