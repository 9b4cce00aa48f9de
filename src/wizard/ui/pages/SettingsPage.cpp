// The window's page "5 - Search Engine Settings": what is indexed and searched, quotes and match
// details; the quote box's keys.
#include "wizard/ui/MainWindow.h"

#include "settings/Globals.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Builds the settings page: a grid of index and search checkboxes per element, the two quote
// options with a count box, the match-details box and the Advanced Settings button. Each control
// writes its value straight to the global wizard state through act.
QWidget *MainWindow::buildSettingsPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    // A plain QLabel rather than label(), which forces plain text. Here the <b> and &amp; render
    // as markup.
    auto *heading = new QLabel(QStringLiteral("Choose the elements to <b>index &amp; display</b>, and to <b>search</b>:"));
    l->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->addWidget(label(QStringLiteral("Index & Display"), false), 0, 1, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Search"), false), 0, 2, Qt::AlignHCenter);
    const QStringList rows{QStringLiteral("Title:"), QStringLiteral("Description:"), QStringLiteral("URL:"),
                           QStringLiteral("Content:")};
    // Row i is Element(i), so Title, Description, URL and Content are elements 0 to 3 in this
    // order.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(label(rows[i], false), i + 1, 0);
        indexed_[i] = new QCheckBox;
        searched_[i] = new QCheckBox;
        indexed_[i]->setObjectName(QStringLiteral("chkIndexed%1").arg(i));
        searched_[i]->setObjectName(QStringLiteral("chkSearched%1").arg(i));
        grid->addWidget(indexed_[i], i + 1, 1, Qt::AlignHCenter);
        grid->addWidget(searched_[i], i + 1, 2, Qt::AlignHCenter);
        // Each box writes its own element and column through setIndexed or setSearched, together
        // with the flags. Toggles made from code also reach these handlers.
        connect(indexed_[i], &QCheckBox::toggled, this,
                [this, i](bool on) { act([i, on] { g().wizard.setIndexed(Element(i), on, g().flags); }); });
        connect(searched_[i], &QCheckBox::toggled, this,
                [this, i](bool on) { act([i, on] { g().wizard.setSearched(Element(i), on, g().flags); }); });
    }
    grid->setColumnMinimumWidth(1, 100);
    grid->setColumnMinimumWidth(2, 100);
    // Column 3 takes the spare width, so the two checkbox columns stay at their minimum of 100
    // pixels.
    grid->setColumnStretch(3, 1);
    l->addLayout(grid);
    l->addSpacing(8);
    l->addWidget(label(QStringLiteral("When a search word is found in the content (body text) of a page a quote can be displayed.")));
    limitQuotes_ = new QRadioButton(QStringLiteral("&Limit Quotes for Each Page:"));
    noQuotes_ = new QRadioButton(QStringLiteral("&Don't Show Quotes"));
    limitQuotes_->setObjectName(QStringLiteral("w4opt1"));
    noQuotes_->setObjectName(QStringLiteral("w4opt0"));
    quoteCount_ = new QLineEdit;
    quoteCount_->setObjectName(QStringLiteral("txtQuote"));
    // Two characters at most: "99" or "1." fit, while "100" or "1.5" cannot be typed.
    quoteCount_->setMaxLength(2);
    quoteCount_->setFixedWidth(36);
    // Digits and the full stop pass; a typed character chooses the limit option, kept or not.
    quoteCount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), quoteCount_));
    // The window's eventFilter sees the box's key presses before the box handles them.
    quoteCount_->installEventFilter(this);
    connect(quoteCount_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Stores the raw text on each edit; validateQuoteCount only runs when editing finishes.
        act([t] { g().wizard.quoteCount = t; });
        chooseQuoteLimit();  // also a paste or a deletion by the box's own menu
    });
    connect(quoteCount_, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes with Return or loss of focus, and that is when the stored count is
        // validated.
        act([] { g().wizard.validateQuoteCount(); });
    });
    auto *quotes = new QButtonGroup(page);
    // The group makes the two options exclusive. No ids are needed because only limitQuotes_ has a
    // handler.
    quotes->addButton(limitQuotes_);
    quotes->addButton(noQuotes_);
    // Choosing Don't Show Quotes unchecks this option, which fires toggled(false). That is how
    // turning quotes off is recorded without a handler on noQuotes_.
    connect(limitQuotes_, &QRadioButton::toggled, this, [this](bool on) {
        act([this, on] {
            g().wizard.setLimitQuotes(on, g().flags);
            // The Formatting page is checked again after every change to the quote limit.
            main_->PageCheck(WizardPage::Formatting);
        });
    });
    auto *qrow = new QHBoxLayout;
    qrow->setContentsMargins(16, 0, 0, 0);
    qrow->addWidget(limitQuotes_);
    qrow->addWidget(quoteCount_);
    qrow->addSpacing(20);
    qrow->addWidget(noQuotes_);
    qrow->addStretch();
    l->addLayout(qrow);
    matchDetails_ = new QCheckBox(QStringLiteral("Show the quote &count and match details for each page."));
    matchDetails_->setObjectName(QStringLiteral("w3chk4"));
    connect(matchDetails_, &QCheckBox::toggled, this,
            [this](bool on) { act([on] { g().wizard.setShowMatchDetails(on, g().flags); }); });
    auto *mrow = new QHBoxLayout;
    mrow->setContentsMargins(16, 0, 0, 0);
    mrow->addWidget(matchDetails_);
    l->addLayout(mrow);
    l->addStretch();
    advanced_ = button(QStringLiteral("Advanced Settings"), QStringLiteral("cmdAdvan"));
    // The button fires the same advancedAction_ as elsewhere, so both run one handler.
    connect(advanced_, &QPushButton::clicked, this, [this] { advancedAction_->trigger(); });
    auto *arow = new QHBoxLayout;
    arow->addWidget(advanced_);
    arow->addWidget(label(QStringLiteral("Access to advanced search engine configurations")), 1);
    l->addLayout(arow);
    return page;
}

// A character typed in the quote box, also one the box drops, or a paste chooses the quote
// limit. Keys that only move the caret or the focus (Tab, arrows, Shift) leave the choice.
bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    // Only key presses in the quote box are inspected; every other event passes straight through.
    if (watched == quoteCount_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows and Shift carry empty text, and Tab and Backspace carry control characters, which
        // are not printable, so none of them counts. Deletions reach chooseQuoteLimit through
        // textEdited instead.
        const bool typed = !key->text().isEmpty() && key->text().front().isPrint();
        // The paste shortcut's text is a control character, so it needs its own check.
        if (typed || key->matches(QKeySequence::Paste)) chooseQuoteLimit();
    }
    // The event is never consumed, so the key still reaches the box, including characters the
    // validator then drops.
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace quill
