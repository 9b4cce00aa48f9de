// The window's page "1 - Index Method": how the pages are chosen, or a saved configuration.
#include "wizard/ui/MainWindow.h"

#include "dialogs/ui/WrappingRadio.h"
#include "settings/Globals.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Builds the first page: three radio buttons in one exclusive group with ids 0 to 2, then a path
// box and a browse button for a saved configuration.
QWidget *MainWindow::buildMethodPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Select how you wish to choose the pages to index:")));
    l->addSpacing(6);
    const QStringList captions{QStringLiteral("&Index a whole website by automatically following links (recommended method)."),
                               QStringLiteral("&Select individual pages to index."),
                               QStringLiteral("&Open a previously saved configuration.")};
    auto *group = new QButtonGroup(page);
    // Each button's index is both its group id and the number passed to selectMethod. The caption
    // order therefore fixes the numbering: 0 follows links, 1 picks pages, 2 opens a
    // configuration.
    for (int i = 0; i < 3; ++i) {
        method_[i] = new ui::WrappingRadioButton(captions[i]);
        method_[i]->setObjectName(QStringLiteral("w0opt%1").arg(i));
        group->addButton(method_[i], i);
        l->addWidget(method_[i]);
        // toggled fires for the button turning off as well as the one turning on. Only the one
        // turning on reports, so one click makes one selectMethod call.
        connect(method_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) act([this, i] { main_->selectMethod(i); });
        });
    }
    configPath_ = new QLineEdit;
    configPath_->setObjectName(QStringLiteral("w0txtConfig"));
    // textEdited fires only for user edits, not for setText, so filling the box from code does not
    // feed back into setConfigPath.
    connect(configPath_, &QLineEdit::textEdited, this,
            [this](const QString &t) { act([this, t] { main_->setConfigPath(t); }); });
    auto *open = toolButton(QStringLiteral("..."), QStringLiteral("w0cmdOpen"), QStringLiteral("Open Configuration File"));
    connect(open, &QToolButton::clicked, this, [this] {
        act([this] {
            // The picker is passed as a callback, not as its result, so the dialog opens only if
            // pressOpenConfiguration calls it. It yields an empty string when there is no files
            // port or nothing is picked, because value(0) of an empty list is an empty QString.
            main_->pressOpenConfiguration([] {
                const auto &port = g().ports.files;
                return port ? port->openFiles(QString(), QStringLiteral("Quillmaze Configuration *.qmc|*.qmc"),
                                              QString(), false).value(0)
                            : QString();
            });
        });
    });
    auto *pathRow = new QHBoxLayout;
    // The 22-pixel left margin indents the path row under the options.
    pathRow->setContentsMargins(22, 0, 0, 0);
    pathRow->addWidget(configPath_, 1);
    pathRow->addWidget(open);
    l->addLayout(pathRow);
    l->addStretch();
    l->addWidget(label(QStringLiteral("Click Next to continue.")));
    return page;
}

}  // namespace quill
