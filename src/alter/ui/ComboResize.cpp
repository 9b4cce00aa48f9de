#include "alter/ui/ComboResize.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace quill::comboResize {

void ResizeComboList(QComboBox *combo) {
    if (!combo) return;
    combo->setMaxVisibleItems(ToolCount);
    QAbstractItemView *view = combo->view();
    const int itemHeight = view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0)
                                                        : combo->fontMetrics().height();
    // Of the fourteen item heights two go to the closed box and its frame; the rest is the list.
    view->setMinimumHeight(ComboListHeight(itemHeight) - 2 * itemHeight);
}

}  // namespace quill::comboResize
