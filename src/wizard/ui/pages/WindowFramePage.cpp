// The window's page "4 - Window/Frame Options": where results and result links open.
#include "wizard/ui/MainWindow.h"

#include "settings/Globals.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Every control on this page writes its choice straight into g().wizard through act(), passing
// g().flags along; nothing is read back here, so the page only reports changes the user makes.
QWidget *MainWindow::buildWindowPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Choose where the search results appear:")));
    sameWindow_ = new QRadioButton(QStringLiteral("Use &Same Window"));
    newWindow_ = new QRadioButton(QStringLiteral("Use Ne&w Window"));
    frameWindow_ = new QRadioButton(QStringLiteral("Use &Another Frame, Named:"));
    sameWindow_->setObjectName(QStringLiteral("w3opt0"));
    newWindow_->setObjectName(QStringLiteral("w3opt1"));
    frameWindow_->setObjectName(QStringLiteral("w3opt5"));
    frameName_ = new QLineEdit;
    frameName_->setObjectName(QStringLiteral("txtFramename"));
    // All seven radio buttons end up as children of page, where Qt would make them exclusive as
    // one set; the two button groups split them so one results choice and one click choice can
    // both be on.
    auto *results = new QButtonGroup(page);
    const std::array<std::pair<QRadioButton *, ResultsWindow>, 3> where{
        std::pair{sameWindow_, ResultsWindow::Same}, std::pair{newWindow_, ResultsWindow::New},
        std::pair{frameWindow_, ResultsWindow::Frame}};
    for (const auto &[b, w] : where) {
        results->addButton(b);
        // toggled fires for the button turned off as well as the one turned on, so the on test
        // keeps it to one setResultsWindow call per choice.
        connect(b, &QRadioButton::toggled, this, [this, w](bool on) {
            if (on) act([w] { g().wizard.setResultsWindow(w, g().flags); });
        });
    }
    // textEdited fires only for typing, not for setText, so filling the box from stored settings
    // does not write the name back.
    connect(frameName_, &QLineEdit::textEdited, this,
            [this](const QString &t) { act([t] { g().wizard.setFrameName(t, g().flags); }); });
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->addWidget(sameWindow_, 0, 0);
    grid->addWidget(newWindow_, 1, 0);
    grid->addWidget(frameWindow_, 2, 0);
    grid->addWidget(frameName_, 2, 1);
    // The empty third column takes the spare width, holding the buttons and name box to the left.
    grid->setColumnStretch(2, 1);
    l->addLayout(grid);
    l->addSpacing(10);
    l->addWidget(label(QStringLiteral("Choose what happens when one of the search results is clicked:")));
    // Their letters keep clear of Back (B), Next (N) and Finish (F) and the results window's.
    const QStringList captions{QStringLiteral("&Default Behavior (Use Same Frame or Window)"),
                               QStringLiteral("Break out of F&rames"), QStringLiteral("&Open in New Window"),
                               QStringLiteral("Opens &in Frame or Window Named:")};
    auto *clicks = new QButtonGroup(page);
    auto *grid2 = new QGridLayout;
    grid2->setContentsMargins(16, 0, 0, 0);
    // i serves as the group id and as the ClickAction value, so the captions are taken in
    // ClickAction order: the fourth button (i = 3) sets ClickAction(3), the named-window choice.
    for (int i = 0; i < 4; ++i) {
        clickAction_[i] = new QRadioButton(captions[i]);
        clickAction_[i]->setObjectName(QStringLiteral("optWindow%1").arg(i));
        clicks->addButton(clickAction_[i], i);
        grid2->addWidget(clickAction_[i], i, 0);
        connect(clickAction_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) act([i] { g().wizard.setClickAction(ClickAction(i), g().flags); });
        });
    }
    newWindowName_ = new QLineEdit;
    newWindowName_->setObjectName(QStringLiteral("txtNewWindow"));
    connect(newWindowName_, &QLineEdit::textEdited, this,
            [this](const QString &t) { act([t] { g().wizard.setNewWindowName(t, g().flags); }); });
    // The window name box sits in row 3, beside the fourth click button it goes with.
    grid2->addWidget(newWindowName_, 3, 1);
    grid2->setColumnStretch(2, 1);
    l->addLayout(grid2);
    l->addStretch();
    return page;
}

}  // namespace quill
