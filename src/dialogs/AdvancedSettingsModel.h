// AdvancedSettingsModel, "Advanced Settings": the 54 advanced settings of the project, the result order and
// the search mode. Edits live in the dialog until OK, which writes them to the project, marks
// the page (and, for settings the indexer reads, the indexes) to be made again and refreshes
// the menus.
#pragma once

#include "dialogs/ValueEntry.h"

#include <QString>
#include <array>

namespace quill {

class AdvancedSettingsModel {
public:
    static constexpr int RowCount = 54;
    enum Tab { AdvancedList = 0, BooleanMode = 1, SortingOrder = 2 };

    // The row captions, 1..54 (slot 0 empty).
    static const std::array<QString, RowCount + 1> &captions();
    static const std::array<QString, 3> &tabCaptions();
    // The four element names of the custom order, in element order (title, description, URL,
    // content).
    static const std::array<QString, 4> &elementNames();
    // Rows whose setting the indexer reads.
    static bool isIndexRow(int row);

    // Load: from the project data in g().
    explicit AdvancedSettingsModel(ValueEntryDialog askValue = {});

    // The list.
    const QString &value(int row) const { return values_[row]; }
    int selectedRow = 1;  // 0: none
    void ChangeSelectedSetting();

    Tab tab = AdvancedList;

    // Sorting order.
    int sortOption() const { return sortOption_; }
    void selectSortOption(int index);
    bool customOrderEnabled() const { return sortOption_ == 2; }
    const std::array<QString, 4> &sortRows() const { return sortRows_; }
    int sortSelected = -1;  // row of the custom-order list, -1 none
    void sortUp();
    void sortDown();

    // Search mode: -1 when the project's mode has no option (mode 2).
    int booleanOption() const { return booleanOption_; }
    void selectBooleanOption(int index);

    bool settingsChanged() const { return settingsChanged_; }
    bool indexSettingsChanged() const { return indexSettingsChanged_; }

    void ok();

    static constexpr const char *HelpPage = "advanced.html";

private:
    void moveSortRow(int to);

    ValueEntryDialog askValue_;
    std::array<QString, RowCount + 1> values_;
    int sortOption_ = 0;
    std::array<QString, 4> sortRows_;
    int booleanOption_ = -1;
    bool settingsChanged_ = false;
    bool indexSettingsChanged_ = false;
};

}  // namespace quill
