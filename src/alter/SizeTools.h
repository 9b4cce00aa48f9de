// The size tools of the "Alter Indexes" dialog: a maximum page size (tool 1), a number of
// characters per page (tool 2) and the blanking of chosen fields (tool 4), with the figures
// behind their estimates.
#pragma once

#include "alter/AlterIndexes.h"
#include "alter/Minimize.h"

#include <optional>

namespace quill::alter {

// The fit of tool 1: the most characters every page body may keep for the written page to take
// at most `targetKB` KB (MinimizeModel::fitToSize, as the command line's /M3 fits the page).
MinimizeModel::SizeFit fitWrittenPage(const WrittenPage &page, qint64 targetKB);

// Tool 1's common limit of characters per page body for a page of sizeKB:
// (sizeKB x 1024 - baseSize) / pages, rounded half to even. 0 when a step leaves the signed
// 32-bit range or there are no pages.
int maximumSizeLimit(int sizeKB, int baseSize, int pages);
// Tool 2's estimate: the KB of a page keeping `chars` per page body; nothing when
// chars x pages + baseSize leaves the signed 32-bit range.
std::optional<int> charsPerPageSizeKB(int chars, int baseSize, int pages);

void TestSpecifyMaximumSize(ToolContext &ctx);
void SpecifyMaximumSize(ToolContext &ctx);
void TestSpecifyNumberOfCharacters(ToolContext &ctx);
void SpecifyNumberOfCharacters(ToolContext &ctx);
void TestRemoveAllText(ToolContext &ctx);
void RemoveAllText(ToolContext &ctx);

}  // namespace quill::alter
