// Find and replace over the chosen fields of every page: matched without regard to case, the
// replacement inserted as typed.
#pragma once

#include "alter/ToolReports.h"

namespace quill::alter {

struct FindReplaceInput {
    QString find;
    QString replacement;
    FieldChoice fields = BodyTextOnly;
};

// Occurrences of the find text, overlapping ones each counted ("aa" is found three times in
// "aaaa"). Nothing changes.
qint64 CountFindHits(const IndexTable &index, const FindReplaceInput &in);
// Replaces the non-overlapping occurrences from left to right; text a replacement put in is
// never searched again. Returns the number of replacements.
qint64 ReplaceAll(IndexTable &index, const FindReplaceInput &in);

// The tool's test and apply: count or replace, then report. An empty find text does nothing.
void TestFindAndReplace(const IndexTable &index, const FindReplaceInput &in);
void FindAndReplace(IndexTable &index, const FindReplaceInput &in);

}  // namespace quill::alter
