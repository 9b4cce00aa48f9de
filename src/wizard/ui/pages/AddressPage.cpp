// The window's page "2 - Website or File Address": the start address, relative links and the
// default file name.
#include "wizard/ui/MainWindow.h"

#include "settings/Globals.h"
#include "wizard/PageCommands.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

QWidget *MainWindow::buildAddressPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Enter the address of the website or files you wish to index:")));
    address_ = new QComboBox;
    address_->setObjectName(QStringLiteral("w2cmb"));
    address_->setEditable(true);
    address_->setInsertPolicy(QComboBox::NoInsert);
    // Enter must not count as choosing a listed address (which sets the relative-links box):
    // with duplicates allowed the box does not look its text up in the list.
    address_->setDuplicatesEnabled(true);
    // refreshing_ is set while the program fills the fields itself, so text it writes is not sent
    // back as typing.
    connect(address_, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!refreshing_) act([this, t] { pageCommands::AddressTyped(*main_, t); });
    });
    // activated comes only from the user picking an entry; the text is read by index before act
    // runs.
    connect(address_, &QComboBox::activated, this, [this](int index) {
        const QString t = address_->itemText(index);
        act([this, t] { pageCommands::AddressChosen(*main_, t); });
    });
    auto *fromWeb = toolButton(QStringLiteral("www"), QStringLiteral("cmdAddressURL"), QStringLiteral("Open Internet Website"));
    auto *fromDisk = toolButton(QStringLiteral("..."), QStringLiteral("cmdAddressFile"), QStringLiteral("Open Local Website on Disk"));
    connect(fromWeb, &QToolButton::clicked, this, [this] {
        // The answer goes to AddressFromDialog even when it is empty, and that call decides what
        // an empty answer means. Focus moves to Next only when Next is enabled.
        const QString answer = askAddressOr(QStringLiteral("Enter Internet URL"));
        act([this, answer] { pageCommands::AddressFromDialog(*main_, answer); });
        if (next_->isEnabled()) next_->setFocus();
    });
    connect(fromDisk, &QToolButton::clicked, this, [this] {
        const auto &port = g().ports.files;
        // With no file port, or a cancelled dialog, value(0) of the empty list gives an empty
        // path. AddressFromFile is still called with it, but focus stays where it is.
        const QString path = port ? port->openFiles(QString(), pageCommands::HtmlPagesFilter(), QString(), false).value(0) : QString();
        act([this, path] { pageCommands::AddressFromFile(*main_, path); });
        if (!path.isEmpty() && next_->isEnabled()) next_->setFocus();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(address_, 1);
    row->addWidget(fromWeb);
    row->addWidget(fromDisk);
    l->addLayout(row);
    l->addSpacing(10);
    l->addWidget(label(QStringLiteral("The search engine can use relative or absolute links.")));
    relativeLinks_ = new QCheckBox(QStringLiteral("Use &Relative Links"));
    relativeLinks_->setObjectName(QStringLiteral("w2chk1"));
    connect(relativeLinks_, &QCheckBox::toggled, this, [this](bool on) {
        // The flags are passed along so the settings can record the change themselves.
        act([on] { g().wizard.setUseRelativeLinks(on, g().flags); });
    });
    l->addWidget(relativeLinks_);
    l->addSpacing(10);
    l->addWidget(label(QStringLiteral("What is the default filename on the server?")));
    defaultFile_ = new QComboBox;
    defaultFile_->setObjectName(QStringLiteral("cmbDefault"));
    defaultFile_->setEditable(true);
    defaultFile_->setInsertPolicy(QComboBox::NoInsert);  // Enter presses Next; it adds no name to the fixed list
    // The fixed choices come from WizardSettings; typed text is used without being added to the
    // list.
    defaultFile_->addItems(WizardSettings::defaultFileChoices());
    connect(defaultFile_, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (refreshing_) return;
        // Typing writes the setting directly, without going through act. A changed default name
        // marks the built indexes stale.
        g().wizard.defaultFile = t;
        g().flags.indexesStale = true;
    });
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(label(QStringLiteral("Default Filename:"), false));
    fileRow->addWidget(defaultFile_);
    fileRow->addStretch();
    l->addLayout(fileRow);
    l->addStretch();
    return page;
}

}  // namespace quill
