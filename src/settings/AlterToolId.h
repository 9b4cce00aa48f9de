// The twelve tools of the Alter Indexes dialog, by their number in its list. The window
// remembers the last one chosen, so the number lives beside the run's other state.
#pragma once

namespace quill::alter {

enum AlterToolId {
    ToolMaximumSize = 1,
    ToolCharsPerPage = 2,
    ToolDuplicateWords = 3,
    ToolRemoveAllText = 4,
    ToolRemovePhrase = 5,
    ToolFindReplace = 6,
    ToolStopWords = 7,
    ToolSmallWords = 8,
    ToolLargeWords = 9,
    ToolAbsoluteToRelative = 10,
    ToolRelativeToAbsolute = 11,
    ToolImport = 12,
};
inline constexpr int AlterToolCount = 12;

}  // namespace quill::alter
