// Find and replace over the chosen fields of every page: matched without regard to case, the
// replacement inserted as typed.
#pragma once

#include "alter/ToolReports.h"
#include "alter/ToolTurns.h"

namespace quill::alter {

struct FindReplaceInput {
    QString find;
    QString replacement;
    FieldChoice fields = BodyTextOnly;
};

// Occurrences of the find text, overlapping ones each counted ("aa" is found three times in
// "aaaa"). Nothing changes. Without `turns` events still run now and then, and nothing stops
// the pass.
qint64 CountFindHits(const IndexTable &index, const FindReplaceInput &in, ToolTurns *turns = nullptr);
// Replaces the non-overlapping occurrences from left to right; text a replacement put in is
// never searched again. Returns the number of replacements. A stopped pass leaves the pages
// before the stop changed: run it on a copy of the index when it may be stopped.
qint64 ReplaceAll(IndexTable &index, const FindReplaceInput &in, ToolTurns *turns = nullptr);

// The tool's test and apply: count or replace, then report. An empty find text does nothing; a
// stopped pass reports nothing.
void TestFindAndReplace(const IndexTable &index, const FindReplaceInput &in, ToolTurns *turns = nullptr);
void FindAndReplace(IndexTable &index, const FindReplaceInput &in, ToolTurns *turns = nullptr);

}  // namespace quill::alter
