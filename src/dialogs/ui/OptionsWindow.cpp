// OptionsModel as a window: five tabs over the options model.
#include "dialogs/ui/SettingsDialogs.h"

#include "settings/Globals.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill::ui {

// The widgets that refresh() rewrites from the model and that the handlers read. They sit in
// layouts under this window, so Qt's parent tree deletes them; this struct only holds the
// pointers.
struct OptionsWindow::Controls {
    QTabWidget *tabs;
    std::array<QCheckBox *, 4> groupBoxes;
    std::array<QLineEdit *, 4> groupLists;
    QCheckBox *indexAll;
    QTreeWidget *translation;
    // True only between the Edit button opening the cell editor and closeEditor firing. This keeps
    // editor closes that Edit did not start from reaching endTranslationEdit.
    bool editing = false;
    QListWidget *ignored;
    QLineEdit *userAgent;
    QLineEdit *editorCommand;
    QTreeWidget *test;
    QPushButton *testButton, *ok;
};

// Defined here, where Controls is a complete type, as std::unique_ptr needs to destroy it.
OptionsWindow::~OptionsWindow() = default;

namespace {

// With autoDefault off, a focused button does not become the default for Enter. keyPressEvent also
// drops Enter, so no key presses a button in this window.
QPushButton *plainButton(const QString &caption, const QString &name) {
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);  // Enter is bound to no button here
    return b;
}

// A label whose text wraps when the dialog is narrow.
QLabel *wrapped(const QString &text) {
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// The group box takes the layout as its own, so each tab page owns its controls; the frame caption
// is separate from the tab caption.
QWidget *tabPage(const QString &frameCaption, const QString &name, QLayout *content) {
    auto *frame = new QGroupBox(frameCaption);
    frame->setObjectName(name);
    frame->setLayout(content);
    return frame;
}

}  // namespace

// Every handler follows the same pattern: it changes model_, then calls refresh() to copy the
// model's state back into the widgets. refresh() runs last, after all controls exist.
OptionsWindow::OptionsWindow(QWidget *owner, OptionsModel::Services services)
    : HelpDialog(owner, OptionsModel::HelpPage),
      model_([&] {
          // With no addIgnoredTag service given, Add opens AskIgnoredTag with this window as its
          // owner. A caller can pass its own service in place of the box.
          if (!services.addIgnoredTag) services.addIgnoredTag = [this] { return AskIgnoredTag(this); };
          return services;
      }()),
      c_(std::make_unique<Controls>()) {
    setWindowTitle(QStringLiteral("Options"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("These settings will be applied to all search engines that are created.")));
    c_->tabs = new QTabWidget;
    c_->tabs->setObjectName(QStringLiteral("tsOptions"));
    layout->addWidget(c_->tabs);

    // File Types
    auto *types = new QGridLayout;
    // Both arrays run parallel to each other and to model_.groups, groupBoxes and groupLists:
    // index i means the same file group in all of them.
    const char *groupCaptions[4] = {"HTML Files:", "Text Files", "Application Files:", "Image Files:"};
    const char *groupNames[4] = {"HTML", "Text", "Office", "Image"};
    for (int i = 0; i < 4; ++i) {
        c_->groupBoxes[i] = new QCheckBox(QString::fromLatin1(groupCaptions[i]));
        c_->groupBoxes[i]->setObjectName(QStringLiteral("chk%1Files").arg(QLatin1String(groupNames[i])));
        c_->groupLists[i] = new QLineEdit;
        c_->groupLists[i]->setObjectName(QStringLiteral("txt%1Files").arg(QLatin1String(groupNames[i])));
        c_->groupLists[i]->setMinimumWidth(420);
        types->addWidget(c_->groupBoxes[i], i, 0);
        types->addWidget(c_->groupLists[i], i, 1);
        // clicked fires only for user clicks, not for setChecked. refresh() can set the box
        // without this handler running again.
        connect(c_->groupBoxes[i], &QCheckBox::clicked, this, [this, i](bool on) {
            model_.setGroupChecked(i, on);
            refresh();
        });
        // textEdited, unlike textChanged, ignores setText, so refresh() writing the field does not
        // write back. No refresh runs while typing, so the caret is left alone.
        connect(c_->groupLists[i], &QLineEdit::textEdited, this,
                [this, i](const QString &t) { model_.groups[i].list = t; });
    }
    c_->indexAll = new QCheckBox(QStringLiteral("Index All Files "));
    c_->indexAll->setObjectName(QStringLiteral("chkIndexAll"));
    types->addWidget(c_->indexAll, 4, 0, 1, 2);
    connect(c_->indexAll, &QCheckBox::clicked, this, [this](bool on) {
        model_.setIndexAll(on);
        refresh();
    });
    QPushButton *reset = plainButton(QStringLiteral("Reset"), QStringLiteral("cmdReset"));
    types->addWidget(reset, 5, 0);
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.resetFileTypes();
        refresh();
    });
    c_->tabs->addTab(tabPage(QStringLiteral("File Types to Index"), QStringLiteral("fraFileTypes"), types),
                     OptionsModel::tabCaptions()[0]);

    // Translation
    auto *trans = new QVBoxLayout;
    c_->translation = new QTreeWidget;
    c_->translation->setObjectName(QStringLiteral("lvTrans"));
    c_->translation->setHeaderLabels({QStringLiteral("Current"), QStringLiteral("Default"), QStringLiteral("Description")});
    c_->translation->setRootIsDecorated(false);
    c_->translation->setColumnWidth(0, 220);
    c_->translation->setColumnWidth(1, 220);
    c_->translation->setMinimumSize(640, 260);
    // Editing never starts by double-click or key. Only the Edit button makes one item editable
    // and opens column 0 (Current).
    c_->translation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trans->addWidget(c_->translation);
    auto *transButtons = new QHBoxLayout;
    QPushButton *edit = plainButton(QStringLiteral("Edit"), QStringLiteral("cmdEditTrans"));
    QPushButton *save = plainButton(QStringLiteral("Save List"), QStringLiteral("cmdSaveListXP"));
    QPushButton *open = plainButton(QStringLiteral("Open List"), QStringLiteral("cmdOpenListXP"));
    QPushButton *resetTrans = plainButton(QStringLiteral("Reset"), QStringLiteral("cdmResetTrans"));
    for (QPushButton *b : {edit, save, open, resetTrans}) transButtons->addWidget(b);
    transButtons->addStretch();
    trans->addLayout(transButtons);
    // Needs a current row. It records that row, lets the model begin the edit, and sets OK from
    // the model's okEnabled before opening the editor.
    connect(edit, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem *item = c_->translation->currentItem();
        if (!item) return;
        c_->translation->setFocus();
        model_.translationSelected = c_->translation->indexOfTopLevelItem(item);
        model_.beginTranslationEdit();
        c_->editing = true;
        c_->ok->setEnabled(model_.okEnabled);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        c_->translation->editItem(item, 0);
    });
    // RevertModelCache (the editor cancelled) or a vanished item hands endTranslationEdit an empty
    // string instead of column 0's text. refresh() then restores the model's texts and the locked
    // flags.
    connect(c_->translation->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (!c_->editing) return;
                c_->editing = false;
                QTreeWidgetItem *item = c_->translation->currentItem();
                const QString text = hint == QAbstractItemDelegate::RevertModelCache || !item ? QString() : item->text(0);
                model_.endTranslationEdit(text);
                refresh();
            });
    connect(c_->translation, &QTreeWidget::itemClicked, this, [this] {
        model_.translationListClicked();
        c_->ok->setEnabled(model_.okEnabled);
    });
    connect(save, &QPushButton::clicked, this, [this] { model_.saveTranslationList(); });
    connect(open, &QPushButton::clicked, this, [this] {
        model_.openTranslationList();
        refresh();
    });
    connect(resetTrans, &QPushButton::clicked, this, [this] {
        model_.resetTranslation();
        refresh();
    });
    c_->tabs->addTab(tabPage(QStringLiteral("Language Translation"), QStringLiteral("fraTranslation"), trans),
                     OptionsModel::tabCaptions()[1]);

    // Ignored Tags
    auto *ignored = new QVBoxLayout;
    ignored->addWidget(new QLabel(QStringLiteral("Everything between these tags will not be indexed:")));
    c_->ignored = new QListWidget;
    c_->ignored->setObjectName(QStringLiteral("lstIgnore"));
    ignored->addWidget(c_->ignored);
    auto *ignoredButtons = new QHBoxLayout;
    QPushButton *add = plainButton(QStringLiteral("Add"), QStringLiteral("cmdAdd"));
    QPushButton *remove = plainButton(QStringLiteral("Remove"), QStringLiteral("cmdRemove"));
    QPushButton *resetIgnore = plainButton(QStringLiteral("Reset"), QStringLiteral("cmdResetIgnore"));
    for (QPushButton *b : {add, remove, resetIgnore}) ignoredButtons->addWidget(b);
    ignoredButtons->addStretch();
    ignored->addLayout(ignoredButtons);
    // Keeps the model's selected row in step with the list as the user moves through it.
    connect(c_->ignored, &QListWidget::currentRowChanged, this, [this](int row) { model_.ignoredSelected = row; });
    connect(add, &QPushButton::clicked, this, [this] {
        model_.addIgnoredTag();
        refresh();
    });
    // Asks the widget again instead of trusting ignoredSelected. A current item that is not
    // selected gives -1, so the model only gets a row the user really picked.
    connect(remove, &QPushButton::clicked, this, [this] {
        model_.ignoredSelected = c_->ignored->currentItem() && c_->ignored->currentItem()->isSelected()
                                     ? c_->ignored->currentRow()
                                     : -1;
        model_.removeIgnoredTag();
        refresh();
    });
    connect(resetIgnore, &QPushButton::clicked, this, [this] {
        model_.resetIgnoredTags();
        refresh();
    });
    c_->tabs->addTab(tabPage(QStringLiteral("Ignored Tags"), QStringLiteral("fraIgnored"), ignored),
                     OptionsModel::tabCaptions()[2]);

    // User Agent
    auto *agent = new QVBoxLayout;
    agent->addWidget(wrapped(QStringLiteral("The User Agent is the text that identifies Quillmaze to the website being indexed.")));
    c_->userAgent = new QLineEdit;
    c_->userAgent->setObjectName(QStringLiteral("txtUserAgent"));
    agent->addWidget(c_->userAgent);
    QPushButton *defaultAgent = plainButton(QStringLiteral("Default"), QStringLiteral("cmdDefault"));
    agent->addWidget(defaultAgent, 0, Qt::AlignLeft);
    agent->addStretch();
    connect(c_->userAgent, &QLineEdit::textEdited, this, [this](const QString &t) { model_.userAgent = t; });
    connect(defaultAgent, &QPushButton::clicked, this, [this] {
        model_.defaultUserAgent();
        refresh();
    });
    c_->tabs->addTab(tabPage(QStringLiteral("User Agent"), QStringLiteral("fraUserAgent"), agent),
                     OptionsModel::tabCaptions()[3]);

    // Other
    auto *other = new QGridLayout;
    QPushButton *resetAll = plainButton(QStringLiteral("Reset All"), QStringLiteral("cmdResetAll"));
    QPushButton *clear = plainButton(QStringLiteral("Clear"), QStringLiteral("cmdClear"));
    other->addWidget(resetAll, 0, 0);
    other->addWidget(wrapped(QStringLiteral("Reset all options to initial default values.")), 0, 1);
    other->addWidget(clear, 1, 0);
    other->addWidget(wrapped(QStringLiteral("Clear remembered pages and websites from drop down list.")), 1, 1);
    other->addWidget(new QLabel(QStringLiteral("Application Test:")), 2, 0);
    other->addWidget(wrapped(QStringLiteral("Click to test whether application documents will be indexed.")), 2, 1);
    c_->test = new QTreeWidget;
    c_->test->setObjectName(QStringLiteral("lvTest"));
    c_->test->setHeaderLabels({QStringLiteral("File Types"), QStringLiteral("Application"), QStringLiteral("Status")});
    c_->test->setRootIsDecorated(false);
    c_->test->setColumnWidth(0, 220);
    c_->test->setColumnWidth(1, 160);
    c_->test->setMaximumHeight(110);
    // The test rows are added once, here. Later, refresh() changes only their Status column and
    // expects at least three rows.
    for (const auto &row : model_.testRows) c_->test->addTopLevelItem(new QTreeWidgetItem({row.fileTypes, row.application, row.status}));
    other->addWidget(c_->test, 3, 0, 1, 2);
    c_->testButton = plainButton(QStringLiteral("Test"), QStringLiteral("cmdTest"));
    other->addWidget(c_->testButton, 4, 0);
    other->addWidget(wrapped(QStringLiteral("Only the PC creating the search engine needs these applications, not the PC using the search.")), 4, 1);
    other->addWidget(new QLabel(QStringLiteral("HTML editor:")), 5, 0);
    c_->editorCommand = new QLineEdit;
    c_->editorCommand->setObjectName(QStringLiteral("txtHTMLEditor"));
    c_->editorCommand->setToolTip(QStringLiteral("The command that opens a template for editing; %1 stands for the file."));
    other->addWidget(c_->editorCommand, 5, 1);
    other->setRowStretch(6, 1);
    connect(c_->editorCommand, &QLineEdit::textEdited, this, [this](const QString &t) { model_.editorCommand = t; });
    connect(resetAll, &QPushButton::clicked, this, [this] {
        model_.resetAll();
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] { model_.clear(); });
    connect(c_->testButton, &QPushButton::clicked, this, [this] {
        model_.runTest();
        refresh();
    });
    c_->tabs->addTab(tabPage(QStringLiteral("Other"), QStringLiteral("fraAppTest"), other),
                     OptionsModel::tabCaptions()[4]);

    // The headers of both lists get their flat look once the lists are filled.
    for (QTreeWidget *list : {c_->test, c_->translation}) {
        list->header()->setSectionsClickable(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        FlattenListHeader(list->header());
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    c_->ok = plainButton(QStringLiteral("OK"), QStringLiteral("cmdOK"));
    QPushButton *cancel = plainButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"));
    buttons->addWidget(c_->ok);
    buttons->addWidget(cancel);
    buttons->addWidget(helpButton(QStringLiteral("cmdHelp")));
    layout->addLayout(buttons);
    // The model commits its state before the dialog closes as accepted.
    connect(c_->ok, &QPushButton::clicked, this, [this] {
        model_.ok();
        accept();
    });
    // Cancel rejects without telling the model. keyPressEvent swallows Esc, so the ways out are
    // OK, Cancel and the title-bar close button.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The lists' design sizes give the dialog its first size; on a small screen they may shrink,
    // so OK, Cancel and Help stay within reach.
    const QSize designSize = sizeHint();
    c_->translation->setMinimumSize(240, 120);
    for (QLineEdit *list : c_->groupLists) list->setMinimumWidth(160);
    resize(designSize);
    refresh();
}

// Returning early keeps QDialog from rejecting on Esc or pressing a default button on Enter. Every
// other key, including F1 for help, goes on to HelpDialog.
void OptionsWindow::keyPressEvent(QKeyEvent *event) {
    // Neither Enter nor Esc is bound to a button in this dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    HelpDialog::keyPressEvent(event);
}

// Copies the whole model into the widgets and can run any number of times. Every model-changing
// handler calls it, as does the end of the constructor.
void OptionsWindow::refresh() {
    for (int i = 0; i < 4; ++i) {
        const OptionsModel::GroupBox &box = model_.groups[i];
        c_->groupBoxes[i]->setChecked(box.checked);
        c_->groupBoxes[i]->setEnabled(box.checkEnabled);
        // Writes only when the text differs, so an unchanged field keeps its caret and selection.
        if (c_->groupLists[i]->text() != box.list) {
            c_->groupLists[i]->setText(box.list);
            c_->groupLists[i]->setCursorPosition(0);  // a long list shows its start, not its end
        }
        c_->groupLists[i]->setEnabled(box.listEnabled);
    }
    c_->indexAll->setChecked(model_.indexAll);
    c_->indexAll->setEnabled(model_.indexAllEnabled);

    // Blocks the tree's own signals until refresh returns, so rebuilding items raises no item
    // signals. The delegate's closeEditor is a different object and is not blocked.
    const QSignalBlocker block(c_->translation);
    // Extra rows are removed from the end, then existing items are reused and missing ones
    // appended, so row i shows model_.translation[i]. For example, 5 rows against 3 entries
    // deletes rows 4 and 3; against 6 entries it appends three.
    while (c_->translation->topLevelItemCount() > model_.translation.size())
        delete c_->translation->takeTopLevelItem(c_->translation->topLevelItemCount() - 1);
    for (int i = 0; i < model_.translation.size(); ++i) {
        QTreeWidgetItem *item = c_->translation->topLevelItem(i);
        if (!item) c_->translation->addTopLevelItem(item = new QTreeWidgetItem);
        // Removes the editable flag the Edit handler set, so no row stays editable after an edit
        // or reload.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setText(0, model_.translation[i].current);
        item->setText(1, model_.translation[i].defaultText);
        item->setText(2, model_.translation[i].description);
    }

    // The ignored list is rebuilt from scratch each time, so the widget loses its selection after
    // every refresh.
    c_->ignored->clear();
    c_->ignored->addItems(model_.ignoredList);
    if (c_->userAgent->text() != model_.userAgent) {
        c_->userAgent->setText(model_.userAgent);
        c_->userAgent->setCursorPosition(0);
    }
    if (c_->editorCommand->text() != model_.editorCommand) {
        c_->editorCommand->setText(model_.editorCommand);
        c_->editorCommand->setCursorPosition(0);
    }
    // Only the Status column changes; it assumes both the tree and testRows hold at least three
    // rows.
    for (int r = 0; r < 3; ++r) c_->test->topLevelItem(r)->setText(2, model_.testRows[r].status);
    c_->testButton->setEnabled(model_.testEnabled);
    c_->ok->setEnabled(model_.okEnabled);
}

// Modal and owned by this stack frame. The default services mean Add uses AskIgnoredTag; OK
// commits through the model before exec returns.
void ShowOptions(QWidget *owner) {
    OptionsWindow dialog(owner);
    dialog.exec();
}

}  // namespace quill::ui
