// AdvancedSettingsModel as a window: the settings list, the search mode and the custom order.
#include "dialogs/ui/SettingsDialogs.h"

#include "settings/Globals.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill::ui {

// The widgets that refresh and the click handlers use after construction, created in the
// constructor and held through c_.
struct AdvancedSettingsDialog::Controls {
    QTabWidget *tabs;
    QTreeWidget *list;
    std::array<QRadioButton *, 2> boolean;
    QButtonGroup *booleanGroup;
    std::array<QRadioButton *, 3> sort;
    QListWidget *order;
    QPushButton *up, *down;
};

// Defined here, where Controls is a complete type, because the unique_ptr holding it needs that
// type to be complete in order to destroy it.
AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

// An empty askValue is replaced by a default that opens AskNewValue with this dialog as the owner;
// the model calls it only later, from ChangeSelectedSetting.
AdvancedSettingsDialog::AdvancedSettingsDialog(QWidget *owner, ValueEntryDialog askValue)
    : HelpDialog(owner, AdvancedSettingsModel::HelpPage),
      model_(askValue ? std::move(askValue)
                      : ValueEntryDialog([this](const QString &caption, const QString &value, bool site) {
                            return AskNewValue(this, caption, value, site);
                        })),
      c_(std::make_unique<Controls>()) {
    setWindowTitle(QStringLiteral("Advanced Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("These settings will be applied to this search engine only.")));
    c_->tabs = new QTabWidget;
    c_->tabs->setObjectName(QStringLiteral("tsAdv"));
    layout->addWidget(c_->tabs);

    // Advanced List
    auto *listFrame = new QGroupBox(AdvancedSettingsModel::tabCaptions()[0]);
    listFrame->setObjectName(QStringLiteral("fraOptionList"));
    auto *listLayout = new QVBoxLayout(listFrame);
    c_->list = new QTreeWidget;
    c_->list->setObjectName(QStringLiteral("lvAdv"));
    c_->list->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    c_->list->setRootIsDecorated(false);
    c_->list->setColumnWidth(0, 420);
    c_->list->setMinimumSize(600, 300);
    // Model rows are numbered from 1 and tree items from 0, so setting n is item n-1 and
    // captions()[n] is its label.
    for (int n = 1; n <= AdvancedSettingsModel::RowCount; ++n)
        c_->list->addTopLevelItem(new QTreeWidgetItem({AdvancedSettingsModel::captions()[n], model_.value(n)}));
    c_->list->header()->setSectionsClickable(true);
    FlattenListHeader(c_->list->header());
    c_->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    listLayout->addWidget(c_->list);
    auto *change = new QPushButton(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("cmdChange"));
    change->setAutoDefault(false);
    listLayout->addWidget(change, 0, Qt::AlignLeft);
    c_->tabs->addTab(listFrame, AdvancedSettingsModel::tabCaptions()[0]);

    // Boolean Search Mode
    auto *boolFrame = new QGroupBox(AdvancedSettingsModel::tabCaptions()[1]);
    boolFrame->setObjectName(QStringLiteral("fraBoolean"));
    auto *boolLayout = new QVBoxLayout(boolFrame);
    for (const char *line :
         {"Choose the search mode that the search engine should use when more than",
          "one word is searched for. Only \"as a phrase\" searches can generate quotes.",
          "You can let the user change the search mode if you export an advanced search page."})
        boolLayout->addWidget(new QLabel(QString::fromLatin1(line)));
    c_->booleanGroup = new QButtonGroup(this);
    c_->booleanGroup->setExclusive(false);  // mode 2 shows neither option
    c_->boolean[0] = new QRadioButton(QStringLiteral("Search for the words \"as a phrase\" (AND mode)"));
    c_->boolean[1] = new QRadioButton(QStringLiteral("Search for any the words (OR mode)"));
    for (int i = 0; i < 2; ++i) {
        c_->boolean[i]->setObjectName(QStringLiteral("optBoolean%1").arg(i));
        // With auto-exclusion off, a click alone never unticks the other button; refresh sets
        // every tick from booleanOption, so the model stays the only source of the shown state.
        c_->boolean[i]->setAutoExclusive(false);
        boolLayout->addWidget(c_->boolean[i]);
        // Connected to clicked, not toggled, so refresh's setChecked calls do not feed back into
        // the model.
        connect(c_->boolean[i], &QRadioButton::clicked, this, [this, i] {
            model_.selectBooleanOption(i);
            refresh();
        });
    }
    boolLayout->addStretch();
    c_->tabs->addTab(boolFrame, AdvancedSettingsModel::tabCaptions()[1]);

    // Sorting Order
    auto *sortFrame = new QGroupBox(AdvancedSettingsModel::tabCaptions()[2]);
    sortFrame->setObjectName(QStringLiteral("fraSortingOrder"));
    auto *sortLayout = new QVBoxLayout(sortFrame);
    sortLayout->addWidget(new QLabel(QStringLiteral("Select the order in which the results are sorted:")));
    const char *sortCaptions[3] = {"Use &Default Sort Order", "Do N&ot Sort Results", "Use &Custom Sort Order:"};
    for (int i = 0; i < 3; ++i) {
        c_->sort[i] = new QRadioButton(QString::fromLatin1(sortCaptions[i]));
        c_->sort[i]->setObjectName(QStringLiteral("optSort%1").arg(i));
        // The same model-driven ticking as the search mode: refresh ticks the one button whose
        // index equals sortOption.
        c_->sort[i]->setAutoExclusive(false);
        sortLayout->addWidget(c_->sort[i]);
        connect(c_->sort[i], &QRadioButton::clicked, this, [this, i] {
            model_.selectSortOption(i);
            refresh();
        });
    }
    auto *orderRow = new QHBoxLayout;
    c_->order = new QListWidget;
    c_->order->setObjectName(QStringLiteral("lstSortOrder"));
    c_->order->setMaximumHeight(90);
    orderRow->addWidget(c_->order);
    auto *arrows = new QVBoxLayout;
    c_->up = new QPushButton(QString(QChar(0x25B2)));
    c_->up->setObjectName(QStringLiteral("cmdSortUp"));
    c_->down = new QPushButton(QString(QChar(0x25BC)));
    c_->down->setObjectName(QStringLiteral("cmdSortDown"));
    for (QPushButton *b : {c_->up, c_->down}) {
        b->setAutoDefault(false);
        arrows->addWidget(b);
    }
    orderRow->addLayout(arrows);
    orderRow->addStretch();
    sortLayout->addLayout(orderRow);
    sortLayout->addStretch();
    c_->tabs->addTab(sortFrame, AdvancedSettingsModel::tabCaptions()[2]);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(helpButton(QStringLiteral("mcdHelp")));
    layout->addLayout(buttons);

    // The list's design size gives the dialog its first size; on a small screen the list may
    // shrink, so OK, Cancel and Help stay within reach.
    const QSize designSize = sizeHint();
    // The 600x300 minimum is kept until sizeHint has been taken, then lowered so the window can
    // shrink below its first size.
    c_->list->setMinimumSize(240, 120);
    resize(designSize);

    c_->list->setCurrentItem(c_->list->topLevelItem(0));
    auto changeRow = [this] {
        // selectedRow is 1-based: the third item gives 3, and no selected item gives 0.
        // ChangeSelectedSetting then acts on that row, and refresh shows any value it changed.
        model_.selectedRow = c_->list->currentItem() && c_->list->currentItem()->isSelected()
                                 ? c_->list->indexOfTopLevelItem(c_->list->currentItem()) + 1
                                 : 0;
        model_.ChangeSelectedSetting();
        refresh();
    };
    connect(change, &QPushButton::clicked, this, changeRow);
    connect(c_->list, &QTreeWidget::itemDoubleClicked, this, changeRow);
    // Only the user's choice reaches sortSelected, because refresh blocks this list's signals
    // while it relabels the list and sets its current row.
    connect(c_->order, &QListWidget::currentRowChanged, this, [this](int row) { model_.sortSelected = row; });
    connect(c_->up, &QPushButton::clicked, this, [this] {
        model_.sortUp();
        refresh();
    });
    connect(c_->down, &QPushButton::clicked, this, [this] {
        model_.sortDown();
        refresh();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The model stores its changes before the window closes; Cancel rejects without calling
        // model_.ok.
        model_.ok();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

void AdvancedSettingsDialog::refresh() {
    // Every value is rewritten, since a change to one setting can alter what the model reports for
    // others.
    for (int n = 1; n <= AdvancedSettingsModel::RowCount; ++n) c_->list->topLevelItem(n - 1)->setText(1, model_.value(n));
    for (int i = 0; i < 2; ++i) c_->boolean[i]->setChecked(model_.booleanOption() == i);
    for (int i = 0; i < 3; ++i) c_->sort[i]->setChecked(model_.sortOption() == i);
    const QSignalBlocker block(c_->order);
    // The four order entries are created on the first refresh only; later calls relabel them in
    // place from sortRows.
    if (c_->order->count() != 4)
        for (int i = 0; i < 4; ++i) c_->order->addItem(QString());
    for (int i = 0; i < 4; ++i) c_->order->item(i)->setText(model_.sortRows()[i]);
    // Restores the selection after relabelling, so the arrows keep moving the same entry.
    c_->order->setCurrentRow(model_.sortSelected);
    // The order list and both arrows are enabled together, only while the model allows a custom
    // order.
    for (QWidget *w : {static_cast<QWidget *>(c_->order), static_cast<QWidget *>(c_->up),
                       static_cast<QWidget *>(c_->down)})
        w->setEnabled(model_.customOrderEnabled());
}

// Modal, with the default value entry box, since no askValue is passed.
void ShowAdvancedSettings(QWidget *owner) {
    AdvancedSettingsDialog dialog(owner);
    dialog.exec();
}

}  // namespace quill::ui
