// The "Create Advanced Search Page" dialog without its display: which form fields the advanced
// search page offers its visitors. Its OK stores the choice and marks the page stale; the page
// is built by the command that opened the dialog.
#pragma once

#include <QString>
#include <array>

namespace quill {

class AdvancedPageOptionsModel {
public:
    enum class Outcome { StayOpen, Close };
    static constexpr int Count = 10;

    // The boxes' texts by field number, and the order they are shown in, top to bottom.
    static QString boxText(int field);
    static const std::array<int, Count> &displayOrder();

    // Form Load: the four element boxes follow step 5 (ticked when indexed and searched);
    // the other six are ticked. Earlier choices are not shown again.
    void load();

    bool box(int field) const { return boxes_.at(field); }
    void setBox(int field, bool on) { boxes_.at(field) = on; }

    // Checks the choice with the user when step 5 searches elements left out here, then stores
    // it in AdvancedPageFields and sets EngineStale. StayOpen when the user said No.
    Outcome ok();
    void help();

private:
    std::array<bool, Count> boxes_{true, true, true, true, true, true, true, true, true, true};
};

namespace script {
// What the command does after the dialog closed: when its OK left EngineStale set, builds the
// advanced search page, clears EngineStale and, when the build worked, tells the user. True when
// a page was built; the caller refreshes its menus and the size line either way.
bool BuildChosenAdvancedPage();
}  // namespace script

}  // namespace quill
