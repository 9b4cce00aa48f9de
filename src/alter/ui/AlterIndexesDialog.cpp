/*
 * Builds the Alter Indexes window from fixed twip positions and keeps it a view of
 * AlterIndexesModel: user edits and presses go to the model, and refresh() redraws the controls
 * from the model's panel and inputs. The constructor builds the controls first, then fills any
 * empty hooks with the converter and stop-list dialogs, creates the model and ties its list, run
 * and progress callbacks to refresh() and the bar. refresh() sets refreshing_ while it writes to
 * controls, so their change signals are not sent back to the model. While a run is under way the
 * controls that could start or change a run are disabled, and Cancel stops it.
 */
#include "alter/ui/AlterIndexesDialog.h"

#include "alter/ui/ComboResize.h"
#include "alter/ui/LinkConverterDialog.h"
#include "alter/ui/RelToAbsDialog.h"
#include "alter/ui/StopListDialogs.h"
#include "settings/Globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalBlocker>

namespace quill {

namespace {

// Places a control at a design position given in twips (15 to the pixel).
void place(QWidget *w, int left, int top, int width, int height) {
    // Integer division truncates: 6240 twips give 416 pixels and 255 give 17.
    w->setGeometry(left / 15, top / 15, width / 15, height / 15);
}

}  // namespace

AlterIndexesDialog::AlterIndexesDialog(int alterTool, alter::AlterHooks hooks, QWidget *owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Alter Indexes"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    if (owner) setWindowIcon(owner->window()->windowIcon());
    // build() has to come before any hook or model callback, because those lambdas use the
    // controls it creates.
    build();

    // Only hooks the caller left empty get these defaults, so a caller can supply its own dialogs
    // for any of them.
    if (!hooks.showLinkConverter)
        hooks.showLinkConverter = [this] { LinkConverterDialog::run(g().index, this); };
    if (!hooks.showRelativeToAbsolute)
        hooks.showRelativeToAbsolute = [this] { RelToAbsDialog(g().index, this).exec(); };
    if (!hooks.hideDialog) hooks.hideDialog = [this] { hide(); };
    if (!hooks.showAddStopWord)
        hooks.showAddStopWord = [this](alter::StopListEditor &list) {
            // When the ask gives no word, the list stays as it is.
            if (const auto word = AddStopWordDialog::ask(this)) list.addWord(*word);
        };
    if (!hooks.showResetStopList)
        hooks.showResetStopList = [this](alter::StopListEditor &list) {
            if (const auto words = ResetStopListDialog::choose(this)) list.load(*words);
        };
    // The hooks are moved into the model, so every default above has to be set before this line.
    model_ = std::make_unique<alter::AlterIndexesModel>(alterTool, std::move(hooks));
    // Every change of the list shows at once (the word and reset dialogs change it while open).
    auto changed = model_->stopList().hooks.onListChanged;
    model_->stopList().hooks.onListChanged = [this, changed] {
        if (changed) changed();
        refresh();
    };
    model_->onRunningChanged = [this] {
        // Each start or end of a run sets the bar back to zero.
        barProgress->setValue(0);
        refresh();
    };
    model_->onProgress = [this](int page, int pages) {
        // Percent of pages done, worked out in 64 bits so that page * 100 cannot overflow: page 3
        // of 8 gives 37, and zero pages give 0.
        barProgress->setValue(pages > 0 ? int(qint64(page) * 100 / pages) : 0);
    };
    model_->inputUnderWay = [this] {
        // The model can ask whether the user is pressing something: a mouse button held down, or
        // Cancel held down.
        return QGuiApplication::mouseButtons() != Qt::NoButton || cmdCancel->isDown();
    };
    // Done after build() has filled the box, so that its rows have a height to measure.
    comboResize::ResizeComboList(cmbChoice);
    // Brings the controls in line with the model's starting tool.
    refresh();
}

void AlterIndexesDialog::reject() {
    // The model's run is stopped before the dialog closes.
    model_->cancelRun();
    QDialog::reject();
}

AlterIndexesDialog::~AlterIndexesDialog() = default;

void AlterIndexesDialog::run(QWidget *owner, alter::AlterHooks hooks) {
    AlterIndexesDialog dialog(g().alterTool, std::move(hooks), owner);
    dialog.exec();
}

void AlterIndexesDialog::build() {
    // 6480 x 5460 twips, which is 432 x 364 pixels; the size never changes.
    setFixedSize(6480 / 15, 5460 / 15);
    auto *label1 = new QLabel(
        QStringLiteral("Select a method of altering the indexes from the drop down list:"), this);
    place(label1, 120, 120, 6240, 255);
    cmbChoice = new QComboBox(this);
    // Items are added in tool order, so row i holds tool i + 1, since tools count from 1.
    for (int n = 1; n <= alter::AlterToolCount; ++n) cmbChoice->addItem(alter::alterToolName(n));
    place(cmbChoice, 120, 440, 6240, 315);

    frame_ = new QGroupBox(QStringLiteral("Options:"), this);
    place(frame_, 120, 900, 6240, 3840);
    lblOption = new QLabel(QStringLiteral("None"), frame_);
    place(lblOption, 120, 360, 5900, 255);
    txtRemove = new QLineEdit(frame_);
    place(txtRemove, 120, 600, 5900, 315);
    // The case box and the number box stand in the same place; refresh() decides from the panel
    // which of them shows.
    chkCase = new QCheckBox(QStringLiteral("Case Sensitive"), frame_);
    place(chkCase, 120, 680, 3000, 255);
    txtChars = new QLineEdit(frame_);
    txtChars->setMaxLength(9);
    place(txtChars, 120, 700, 1500, 315);
    lblChars = new QLabel(frame_);
    place(lblChars, 1700, 740, 1500, 255);
    lblReplace = new QLabel(QStringLiteral("Replace:"), frame_);
    place(lblReplace, 120, 960, 3000, 255);
    lblMaximum = new QLabel(frame_);
    place(lblMaximum, 120, 1100, 5900, 255);
    txtReplace = new QLineEdit(frame_);
    place(txtReplace, 120, 1200, 5900, 315);
    lblNote1 = new QLabel(
        QStringLiteral("Note: Only absolute links to Hard Disk/CD/DVD are converted."), frame_);
    place(lblNote1, 120, 2930, 5900, 255);
    // The index-item label and boxes get no place here: refresh() places them at the tops the
    // model gives.
    lblIndex = new QLabel(QStringLiteral("Index Items:"), frame_);
    const char *fieldNames[] = {"URL", "Title", "Description", "Body Text"};
    // This order fixes the index k used throughout: 0 URL, 1 Title, 2 Description, 3 Body Text.
    for (int k = 0; k < 4; ++k) chkIndexes[k] = new QCheckBox(QString::fromLatin1(fieldNames[k]), frame_);

    lstStop = new QListWidget(frame_);
    lstStop->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Shares the frame's top row with the option label; visibility decides which of them is seen.
    place(lstStop, 120, 360, 3600, 3300);
    cmdAdd = new QPushButton(QStringLiteral("Add Word"), frame_);
    cmdAdd->setToolTip(QStringLiteral("Add word to stop list"));
    cmdRemoveWord = new QPushButton(QStringLiteral("Remove Word"), frame_);
    cmdRemoveWord->setToolTip(QStringLiteral("Remove word from stop list"));
    cmdSaveListXP = new QPushButton(QStringLiteral("Save List"), frame_);
    cmdOpenListXP = new QPushButton(QStringLiteral("Open List"), frame_);
    cmdResetListXP = new QPushButton(QStringLiteral("Reset"), frame_);
    int top = 360;
    for (QPushButton *b : {cmdAdd, cmdRemoveWord, cmdSaveListXP, cmdOpenListXP, cmdResetListXP}) {
        // Stacked 480 twips apart, with tops at 360, 840, 1320, 1800 and 2280.
        place(b, 3900, top, 1800, 375);
        top += 480;
    }

    cmdTest = new QPushButton(QStringLiteral("&Test"), this);
    cmdRemove = new QPushButton(QStringLiteral("Remove"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    int left = 1200;
    for (QPushButton *b : {cmdTest, cmdRemove, cmdCancel, cmdHelp}) {
        place(b, left, 4900, 1215, 375);
        // With auto-default off, Enter in a text box presses none of these buttons.
        b->setAutoDefault(false);
        left += 1290;
    }
    // Both stay off until refresh() finds that the model allows them.
    cmdTest->setEnabled(false);
    cmdRemove->setEnabled(false);
    // Left of the buttons, where nothing else stands.
    barProgress = new QProgressBar(this);
    barProgress->setRange(0, 100);
    // The bar ends at 1120 twips, before the Test button at 1200.
    place(barProgress, 120, 4900, 1000, 375);
    barProgress->hide();

    connect(cmbChoice, &QComboBox::activated, this, [this](int i) {
        // activated fires only on the user's choice and not on the setCurrentIndex in refresh(),
        // so this cannot loop.
        model_->chooseTool(i + 1);
        refresh();
    });
    connect(txtChars, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Ignores the setText that refresh() itself does.
        if (refreshing_) return;
        model_->setCharsText(text);
        refresh();
    });
    connect(txtRemove, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (refreshing_) return;
        model_->setRemoveText(text);
        refresh();
    });
    connect(txtReplace, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!refreshing_) model_->setReplaceText(text);
    });
    for (int k = 0; k < 4; ++k)
        connect(chkIndexes[k], &QCheckBox::toggled, this, [this, k](bool on) {
            if (!refreshing_) model_->setFieldTicked(k, on);
        });
    connect(chkCase, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) model_->setCaseSensitive(on);
    });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { model_->stopList().pressAdd(); });
    connect(cmdRemoveWord, &QPushButton::clicked, this, [this] {
        // The model learns the selection first, so it removes the rows that are selected at the
        // press.
        pushStopSelection();
        model_->stopList().pressRemoveWord();
    });
    connect(cmdSaveListXP, &QPushButton::clicked, this, [this] { model_->stopList().save(); });
    connect(cmdOpenListXP, &QPushButton::clicked, this, [this] { model_->stopList().open(); });
    connect(cmdResetListXP, &QPushButton::clicked, this, [this] { model_->stopList().reset(); });
    // A tool may take a while over a large index: the busy pointer shows meanwhile.
    auto busy = [](const auto &work) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard puts the cursor back however work() leaves, including by a throw.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        return work();
    };
    connect(cmdTest, &QPushButton::clicked, this, [this, busy] { busy([this] { model_->pressTest(); }); });
    connect(cmdRemove, &QPushButton::clicked, this, [this, busy] {
        // The dialog closes only when the apply returns true; otherwise it stays open.
        if (busy([this] { return model_->pressApply(); })) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &AlterIndexesDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { model_->pressHelp(); });
    // F1 opens help whichever control has the focus.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // With window context the shortcut fires from any control inside the dialog.
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { model_->pressHelp(); });
}

void AlterIndexesDialog::pushStopSelection() {
    QSet<int> rows;
    for (int i = 0; i < lstStop->count(); ++i)
        if (lstStop->item(i)->isSelected()) rows.insert(i);
    model_->stopList().setSelected(rows);
}

void AlterIndexesDialog::refresh() {
    // There is nothing to show until the constructor has made the model.
    if (!model_) return;
    // While this is set, the change handlers ignore the signals sent by the setText and setChecked
    // calls below.
    refreshing_ = true;
    const alter::AlterIndexesModel &m = *model_;
    const auto &p = m.panel();
    // A tool below 1 leaves the box on the row it already shows.
    if (m.tool() >= 1) cmbChoice->setCurrentIndex(m.tool() - 1);
    lblOption->setVisible(p.optionVisible);
    lblOption->setText(p.optionText);
    txtRemove->setVisible(p.removeVisible);
    lblReplace->setVisible(p.replaceVisible);
    lblReplace->setText(p.replaceLabel);
    txtReplace->setVisible(p.replaceVisible);
    txtChars->setVisible(p.charsVisible);
    lblChars->setVisible(p.charsVisible);
    lblChars->setText(p.charsUnit);
    lblMaximum->setVisible(p.maximumVisible);
    lblMaximum->setText(m.maximumText);
    chkCase->setVisible(p.caseVisible);
    chkCase->setChecked(m.inputs().caseSensitive);
    lblNote1->setVisible(p.note1Visible);
    // Text is set only when it differs, so the caret and edit state of the box being typed in stay
    // put.
    if (txtRemove->text() != m.inputs().remove) txtRemove->setText(m.inputs().remove);
    if (txtReplace->text() != m.inputs().replace) txtReplace->setText(m.inputs().replace);
    if (txtChars->text() != m.inputs().chars) {
        // The filter writes the kept digits back; keep the caret where the typing was.
        const int caret = txtChars->cursorPosition();
        txtChars->setText(m.inputs().chars);
        // Clamped to the new length: a box holding "12a" with its caret at 3, against a model text
        // of "12", gets its caret at 2.
        txtChars->setCursorPosition(qMin(caret, int(m.inputs().chars.size())));
    }

    lblIndex->setVisible(p.indexItemsVisible);
    // The model gives each index-item control its top, worked out from the panel's top; the left
    // columns are fixed here.
    const auto tops = alter::AlterIndexesModel::placeIndexItems(p.indexItemsTop);
    place(lblIndex, 120, tops.label, 3000, 255);
    place(chkIndexes[1], 240, tops.title, 3000, 255);
    place(chkIndexes[0], 240, tops.url, 3000, 255);
    place(chkIndexes[2], 240, tops.description, 3000, 255);
    place(chkIndexes[3], 240, tops.body, 3000, 255);
    for (int k = 0; k < 4; ++k) {
        chkIndexes[k]->setVisible(p.indexItemsVisible);
        chkIndexes[k]->setEnabled(m.fieldEnabled[k]);
        chkIndexes[k]->setChecked(m.inputs().fields[k]);
    }
    showStopList();
    cmdRemove->setText(p.applyCaption);
    // While a tool runs, nothing that would start or change a run can be used; Cancel stops it.
    const bool idle = !m.running();
    cmdTest->setEnabled(m.testEnabled && idle);
    // Cancel and Help sit outside the frame and the combo, so they stay usable during a run.
    cmdRemove->setEnabled(m.applyEnabled && idle);
    cmbChoice->setEnabled(idle);
    frame_->setEnabled(idle);
    barProgress->setVisible(!idle);
    refreshing_ = false;
}

void AlterIndexesDialog::showStopList() {
    alter::StopListPanel panel;
    // The panel's two flags come from ShowStopList or HideStopList. One shows or hides the list
    // and its word buttons, the other the three file buttons.
    if (model_->panel().stopListVisible)
        alter::ShowStopList(panel);
    else
        alter::HideStopList(panel);
    lstStop->setVisible(panel.listVisible);
    cmdAdd->setVisible(panel.listVisible);
    cmdRemoveWord->setVisible(panel.listVisible);
    cmdSaveListXP->setVisible(panel.fileButtonsVisible);
    cmdOpenListXP->setVisible(panel.fileButtonsVisible);
    cmdResetListXP->setVisible(panel.fileButtonsVisible);

    const QStringList &entries = model_->stopList().entries();
    bool same = lstStop->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i) same = lstStop->item(i)->text() == entries[i];
    // The list is rebuilt only when an entry differs, because clear() would drop the user's
    // selection.
    if (!same) {
        lstStop->clear();
        lstStop->addItems(entries);
    }
}

}  // namespace quill
