/*
 * Runs the "Auto Minimize Size" window over its own MinimizeModel and keeps the two in step.
 * Option clicks and box edits go to the model, and refresh copies the model's three estimate texts
 * and its chosen option back into the labels and radio buttons. Each edit is handed to the model
 * first; the box is then rewritten with the text the model kept, and the cursor stays after the
 * same digits. OK closes the window only when the model's ok() agrees, and run wraps a fresh
 * dialog and calls back after acceptance.
 */
#include "alter/ui/MinimizeDialog.h"

#include "dialogs/ui/WrappingRadio.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quill {

MinimizeDialog::MinimizeDialog(QWidget *owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Auto Minimize Size"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    if (owner) setWindowIcon(owner->window()->windowIcon());
    // build must come first, because refresh writes into the labels and option buttons that build
    // creates.
    build();
    refresh();
}

void MinimizeDialog::build() {
    auto *layout = new QVBoxLayout(this);
    // SetFixedSize gives the dialog its layout's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *heading = new QLabel(QStringLiteral(
        "Choose one of the following options to automatically minimize the size of the generated "
        "search.html file:"), this);
    heading->setWordWrap(true);
    heading->setFixedWidth(420);
    layout->addWidget(heading);

    // An option, then its row of controls indented below it.
    auto addOption = [&](int i, const QString &caption) {
        // Slot i of optMin stands for MinimizeModel::Option(i), and refresh relies on this when it
        // indexes optMin with model_.option.
        optMin[i] = new ui::WrappingRadioButton(caption, this);
        optMin[i]->setObjectName(QStringLiteral("optMin%1").arg(i));
        layout->addWidget(optMin[i]);
        connect(optMin[i], &QRadioButton::clicked, this,
                [this, i] { model_.selectOption(MinimizeModel::Option(i)); });
    };
    auto indented = [&](QWidget *w) {
        auto *row = new QHBoxLayout;
        // Indents every control row by 24 pixels under the option above it.
        row->addSpacing(24);
        row->addWidget(w);
        row->addStretch();
        layout->addLayout(row);
        return row;
    };
    auto numberBox = [&](const char *name, int maxLength, const QString &unit) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxLength(maxLength);
        box->setFixedWidth(90);
        QHBoxLayout *row = indented(box);
        // The row holds the spacing (0), the box (1) and the stretch (2), so index 2 puts the unit
        // label right after the box and ahead of the stretch.
        row->insertWidget(2, new QLabel(unit, this));
        return box;
    };

    addOption(0, QStringLiteral("&Remove all body text (page content) from the indexes, leaving "
                                "only page title, description and URL."));
    lblEst1 = new QLabel(this);
    lblEst1->setObjectName(QStringLiteral("lblEst1"));
    indented(lblEst1);

    addOption(1, QStringLiteral("Specify maximum &amount of characters to index for each page."));
    txtChars = numberBox("txtChars", MinimizeModel::CharsBoxLength, QStringLiteral("characters"));
    lblEst2 = new QLabel(this);
    lblEst2->setObjectName(QStringLiteral("lblEst2"));
    indented(lblEst2);

    addOption(2, QStringLiteral("Specify maximum &size of search.html file."));
    txtSize = numberBox("txtSize", MinimizeModel::SizeBoxLength, QStringLiteral("KB maximum"));
    lblEst3 = new QLabel(this);
    lblEst3->setObjectName(QStringLiteral("lblEst3"));
    indented(lblEst3);

    // The boxes start with the texts the model loaded, without selecting their options again.
    {
        const QSignalBlocker c(txtChars), s(txtSize);
        txtChars->setText(model_.charsText);
        txtSize->setText(model_.sizeText);
    }
    // The handlers are connected only after the boxes are filled, so the loaded texts never pass
    // through setCharsText or setSizeText.
    connect(txtChars, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_.setCharsText(text);
        boxChanged(txtChars, model_.charsText);
    });
    connect(txtSize, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_.setSizeText(text);
        boxChanged(txtSize, model_.sizeText);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOKMinimize = new QPushButton(QStringLiteral("&OK"), this);
    cmdOKMinimize->setObjectName(QStringLiteral("cmdOKMinimize"));
    cmdOKMinimize->setDefault(true);
    cmdOKMinimize->setAutoDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdOKMinimize);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Esc rejects the dialog as QDialog does; Cancel does the same.
    connect(cmdOKMinimize, &QPushButton::clicked, this, &MinimizeDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &MinimizeDialog::reject);
}

// Writes the model's kept digits back into the box without raising its change again, leaving
// the cursor after the same digits it followed.
void MinimizeDialog::boxChanged(QLineEdit *box, const QString &kept) {
    // For example, if "1a23" is typed with the cursor after "1a2" and the model keeps "123", two
    // digits precede the cursor, so it is put back after "12". qMin clamps the position when the
    // kept text is shorter.
    const QString typed = box->text();
    if (typed != kept) {
        int cursor = 0;
        const QString before = typed.left(box->cursorPosition());
        for (QChar c : before)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++cursor;
        // Without the blocker, setText would raise textChanged again and feed the model the text
        // it has just returned.
        const QSignalBlocker block(box);
        box->setText(kept);
        box->setCursorPosition(qMin(cursor, int(kept.size())));
    }
    // This runs whether or not the text was rewritten, so the estimates follow every edit.
    refresh();
}

void MinimizeDialog::refresh() {
    lblEst1->setText(model_.estimateAllText);
    lblEst2->setText(model_.estimateChars);
    lblEst3->setText(model_.estimatePerPage);
    // model_.option must lie in 0..2, because it indexes the three-slot optMin.
    optMin[model_.option]->setChecked(true);
}

void MinimizeDialog::accept() {
    // When ok() returns false, the dialog stays open. Enter on the default OK button also comes
    // here.
    if (model_.ok()) QDialog::accept();
}

bool MinimizeDialog::run(QWidget *owner, const std::function<void()> &afterChange) {
    MinimizeDialog dialog(owner);
    // The dialog lives on the stack, so each call starts with a newly made model.
    const bool reduced = dialog.exec() == QDialog::Accepted;
    // afterChange runs only after acceptance, and only when a callable was passed.
    if (reduced && afterChange) afterChange();
    return reduced;
}

}  // namespace quill
