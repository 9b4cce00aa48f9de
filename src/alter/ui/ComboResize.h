// Makes the open list of the Alter Indexes tool choice tall enough for every tool.
#pragma once

class QComboBox;

namespace quill::comboResize {

inline constexpr int ToolCount = 12;

// The open list's height in pixels for an item height: the twelve tools and two more.
constexpr int ComboListHeight(int itemHeight) { return (ToolCount + 2) * itemHeight; }

// Shows all twelve items without a scroll bar; the combo box keeps its width and place.
void ResizeComboList(QComboBox *combo);

}  // namespace quill::comboResize
