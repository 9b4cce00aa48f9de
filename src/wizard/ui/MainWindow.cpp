#include "wizard/ui/MainWindow.h"

#include "indexer/HttpControl.h"
#include "indexer/IndexAdmin.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/SettingsStore.h"
#include "wizard/PageCommands.h"
#include "wizard/SearchOutputs.h"
#include "alter/ui/frmConvert.h"
#include "alter/ui/frmRemoveText.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "wizard/ui/TipsAndAbout.h"
#include "wizard/ui/WindowTools.h"
#include "wizard/ui/WidgetPorts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

namespace {

const QColor kBannerBlue(0x74, 0x96, 0xE7);

QLabel *label(const QString &text, bool wrap = true) {
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

QPushButton *button(const QString &caption, const QString &name, const QString &tip = {}) {
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

QToolButton *toolButton(const QString &text, const QString &name, const QString &tip) {
    auto *b = new QToolButton;
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoRaise(false);
    b->setMinimumWidth(28);
    return b;
}

// Row icons of the progress list, drawn for the keys the indexer gives its rows: a page, a
// ticked page or a crossed page ("x.pdf-tick" and "tick" look alike here).
QIcon rowIcon(const QString &key) {
    static QHash<int, QIcon> cache;
    const int kind = key.endsWith(QLatin1String("tick")) ? 1 : key.endsWith(QLatin1String("cross")) ? 2 : 0;
    if (cache.contains(kind)) return cache[kind];
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x60, 0x70, 0x90));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 10, 13));
    p.setPen(QColor(0xa0, 0xb0, 0xd0));
    for (int y = 5; y <= 11; y += 3) p.drawLine(5, y, 10, y);
    if (kind == 1) {
        p.setPen(QPen(QColor(0x20, 0xa0, 0x30), 2.2));
        p.drawPolyline(QPolygonF({QPointF(6, 10), QPointF(9, 13), QPointF(15, 5)}));
    } else if (kind == 2) {
        p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2.2));
        p.drawLine(QPointF(7, 7), QPointF(14, 14));
        p.drawLine(QPointF(14, 7), QPointF(7, 14));
    }
    p.end();
    return cache[kind] = QIcon(pm);
}

void setTextIfDifferent(QLineEdit *box, const QString &text) {
    if (box->text() != text) {
        const QSignalBlocker block(box);
        box->setText(text);
    }
}

void setChecked(QAbstractButton *b, bool on) {
    if (b->isChecked() != on) {
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
}

}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    Globals &gl = g();
    gl.ports.messages = std::make_shared<BoxMessagePort>(this);
    gl.ports.shell = std::make_shared<DesktopShellPort>();
    gl.ports.files = std::make_shared<WidgetFileDialogPort>(this);
    gl.ports.events = std::make_shared<WindowEventPump>([this] { refresh(); });
    // A new configuration empties the progress list; the tree editor's owner empties the tree.
    gl.onProjectReset = [this] {
        IndexAdmin().queue().clear();
        if (main_ && main_->services().clearTree) main_->services().clearTree();
    };
    showTip = [this](const QString &key) {
        TipDialog tip(key, this);
        tip.exec();
    };

    WizardServices services = engineServices();
    services.clearTree = [] {};
    services.buildTree = [] {};
    main_ = std::make_unique<MainController>(services);
    pageList_ = std::make_unique<claPageListAdmin>(*main_);
    excludeList_ = std::make_unique<claExcludeListAdmin>(*main_);

    setWindowTitle(QStringLiteral("Quillmaze"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(500, 400);
    resize(640, 470);

    buildMenus();
    buildPages();
    buildShortcuts();
    // Next is the window's default button: Enter in the one-line boxes of the pages presses it.
    for (QLineEdit *box : {configPath_, address_->lineEdit(), defaultFile_->lineEdit(), frameName_, newWindowName_,
                           quoteCount_, resultsTemplate_, searchTemplate_, resultsStylesheet_, searchStylesheet_})
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (next_->isEnabled() && next_->isVisible()) next_->click();
        });

    IndexAdmin().queue().onChanged = [this](int n) { refreshProgressRow(n); };
    refreshProgressRow(0);

    // The settings dialogs, and the tree editor, folder scan, address dialogs and exports.
    ui::InstallDialogPorts(this);
    showAdvancedSettings = [this] { ui::ShowAdvancedSettings(this); };
    showOptions = [this] { ui::ShowOptions(this); };
    showFontDialog = [this] { ui::ShowFontDialog(this, selectedFormattingRows()); };
    showBackgroundDialog = [this] { ui::ShowBackgroundDialog(this, askAddress); };
    installWindowTools(*this);
    showAlterTools = [this] {
        alter::AlterHooks hooks;
        hooks.checkLastPage = [this] {
            main_->CheckLastPage();
            refresh();
        };
        if (IndexTreeView *tree = indexTreeOf(*this)) addTreeHooks(hooks, *tree);
        frmRemoveText::run(this, hooks);
    };
    // Delete on the index tree removes the selected node. It is bound to the tree alone, so the
    // key keeps deleting characters in the field editor beside it.
    if (QTreeView *tree = treeHolder_->findChild<QTreeView *>()) {
        auto *del = new QShortcut(QKeySequence(Qt::Key_Delete), tree, nullptr, nullptr, Qt::WidgetShortcut);
        connect(del, &QShortcut::activated, this, [this] {
            auto *remove = treeHolder_->findChild<QPushButton *>(QStringLiteral("cmdRemoveNode"));
            if (main_->page() == 8 && remove && remove->isEnabled()) remove->click();
        });
    }
    // The question after indexing local files offers the link converter.
    main_->services().showLinkConverter = [this] { frmConvert::run(g().index, this); };
    refresh();
}

MainWindow::~MainWindow() {
    // The quote box reports its editing finished when it loses the focus as the pages go; by
    // then the window's own parts are gone.
    quoteCount_->disconnect(this);
    IndexAdmin().queue().onChanged = nullptr;
    Globals &gl = g();
    gl.onProjectReset = nullptr;
    // The ports point at this window; what outlives it reports silently.
    gl.ports.messages = std::make_shared<StderrMessagePort>();
    gl.ports.files.reset();
    gl.ports.events = std::make_shared<QtEventPump>();
}

QWidget *MainWindow::pageFrame(int page) const {
    return page >= 0 && page < int(frames_.size()) ? frames_[page] : nullptr;
}

void MainWindow::act(const std::function<void()> &f) {
    f();
    refresh();
}

// ---- menus ----

void MainWindow::buildMenus() {
    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    restart_ = file->addAction(QStringLiteral("Restart"), this, [this] { act([this] { main_->fileRestart(); }); });
    restart_->setObjectName(QStringLiteral("mnuMainFileRestart"));
    file->addSeparator();
    file->addAction(QStringLiteral("Exit"), this, &QWidget::close)->setObjectName(QStringLiteral("mnuMainFileExit"));

    QMenu *view = menuBar()->addMenu(QStringLiteral("View"));
    steps_ = new QActionGroup(this);
    steps_->setExclusive(true);
    for (int i = 0; i < 10; ++i) {
        QAction *a = view->addAction(claWizardAdmin::viewItemCaptions()[i]);
        a->setObjectName(QStringLiteral("mnuStep%1").arg(i));
        a->setCheckable(true);
        steps_->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { act([this, i] { main_->viewStep(i); }); });
        stepActions_[i] = a;
    }

    QMenu *tools = menuBar()->addMenu(QStringLiteral("Search Engine"));
    // Regenerating is arriving at the Finished page again while the page is stale.
    rebuildEngine_ = tools->addAction(QStringLiteral("Rebuild Search Engine"), this, [this] {
        act([this] {
            if (main_->page() == 9) main_->wizard().MoveBack();
            main_->GoToStep(9);
        });
    });
    rebuildEngine_->setObjectName(QStringLiteral("mnuMainToolsRebuildSearchEngine"));
    tools->addSeparator();
    saveAction_ = tools->addAction(QStringLiteral("Save..."), this, [this] {
        act([this] { modOutputs::SaveSearchEngine(showTip); });
    });
    previewAction_ = tools->addAction(QStringLiteral("Preview"), this, [this] {
        act([this] { modOutputs::PreviewSearchEngine(showTip); });
    });
    viewHtmlAction_ = tools->addAction(QStringLiteral("View HTML"), this, [this] { act(modOutputs::ViewSearchEngineHTML); });
    tools->addSeparator();
    advancedSearchPage_ = tools->addAction(QStringLiteral("Create Advanced Search Page..."));
    saveConfigAction_ = tools->addAction(QStringLiteral("Save Configuration..."), this,
                                         [this] { act(modOutputs::SaveConfiguration); });
    exportMenu_ = tools->addMenu(QStringLiteral("Export"));
    exportMenu_->addAction(QStringLiteral("Split HTML and JavaScript..."))->setObjectName(QStringLiteral("mnuToolsAdvancedExportSplit"));
    exportMenu_->addAction(QStringLiteral("Indexes as Text..."))->setObjectName(QStringLiteral("mnuToolsAdvancedExportIndexesAsText"));
    exportMenu_->addAction(QStringLiteral("Indexes as XML..."))->setObjectName(QStringLiteral("mnuExportXML"));
    exportMenu_->addAction(QStringLiteral("List of Unindexed Pages"))->setObjectName(QStringLiteral("mnuExportListOfUnindexedPages"));
    tools->addSeparator();
    alterMenu_ = tools->addMenu(QStringLiteral("Alter Indexes"));
    const QStringList alterItems{
        "Specify Maximum Size of Search Engine...", "Specify Number of Characters to Index Per Page...",
        "Remove Duplicate Words...", "Remove All Text...", "Remove Text Phrase...", "Find and Replace...",
        "Remove Stop Words from Stop List...", "Remove Small Words...", "Remove Large Words...",
        "Convert Absolute Links to Relative...", "Convert Relative Links to Absolute...",
        "Import Search Engine Indexes..."};
    for (int i = 0; i < alterItems.size(); ++i) {
        QAction *a = alterMenu_->addAction(alterItems[i]);
        a->setObjectName(QStringLiteral("mnuAlter%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { ShowAlterTool(i + 1); });
    }
    tools->addSeparator();
    advancedAction_ = tools->addAction(QStringLiteral("Advanced Settings..."), this, [this] {
        if (!showAdvancedSettings) return;
        showAdvancedSettings();
        act([this] { main_->CheckLastPage(); });
    });
    advancedAction_->setShortcut(QKeySequence(Qt::Key_F3));
    advancedAction_->setObjectName(QStringLiteral("mnuViewAdvanced"));
    optionsAction_ = tools->addAction(QStringLiteral("Options..."), this, [this] {
        if (!showOptions) return;
        showOptions();
        act([this] { main_->CheckLastPage(); });
    });
    optionsAction_->setObjectName(QStringLiteral("mnuSearchEngineOptions"));

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    QAction *thisPage = help->addAction(QStringLiteral("Help For This Page"), this,
                                        [this] { modPages::HelpOnThisPage(main_->page()); });
    thisPage->setShortcut(QKeySequence(Qt::Key_F1));
    thisPage->setObjectName(QStringLiteral("hlpHelpOnThisPage"));
    help->addAction(QStringLiteral("Contents Page"), this, [] { modGlobals::OpenHelpPage(QStringLiteral("index.html")); });
    help->addAction(QStringLiteral("Search Help Pages"), this, [] { modGlobals::OpenHelpPage(QStringLiteral("search.html")); });
    help->addSeparator();
    help->addAction(QStringLiteral("Online Support"), this, [] { modPages::OpenSupportPage(); });
    help->addSeparator();
    help->addAction(QStringLiteral("About Quillmaze"), this, [this] {
        AboutBox about(this);
        about.exec();
    })->setObjectName(QStringLiteral("hlpAbout"));
}

void MainWindow::ShowAlterTool(int tool) {
    g().alterTool = tool;
    if (showAlterTools) showAlterTools();
    refresh();
}

// ---- pages ----

void MainWindow::buildPages() {
    auto *central = new QWidget;
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(0);

    // The banner: the program's picture on the left, continued in its blue to the right edge.
    auto *banner = new QLabel;
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setFixedHeight(49);
    banner->setAutoFillBackground(true);
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, kBannerBlue);
    pal.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(pal);
    banner->setText(QStringLiteral("  Quillmaze"));
    QFont bannerFont = banner->font();
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.6);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    outer->addWidget(banner);

    pages_ = new QStackedWidget;
    const std::array<QWidget *(MainWindow::*)(), 11> builders{
        &MainWindow::buildMethodPage,     &MainWindow::buildPageListPage, &MainWindow::buildAddressPage,
        &MainWindow::buildScopePage,      &MainWindow::buildWindowPage,   &MainWindow::buildSettingsPage,
        &MainWindow::buildFormattingPage, &MainWindow::buildProgressPage, &MainWindow::buildTreePage,
        &MainWindow::buildFinishedPage,   &MainWindow::buildTemplatesPage};
    for (int i = 0; i < 11; ++i) {
        QWidget *frame = (this->*builders[i])();
        frame->setObjectName(QStringLiteral("fraW%1").arg(i));
        frame->layout()->setContentsMargins(14, 10, 14, 6);
        frames_[i] = frame;
        pages_->addWidget(frame);
    }
    outer->addWidget(pages_, 1);

    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    outer->addWidget(rule);

    back_ = button(QStringLiteral("< &Back"), QStringLiteral("cmdBack"));
    next_ = button(QStringLiteral("&Next >"), QStringLiteral("cmdNext"));
    finish_ = button(QStringLiteral("&Finish"), QStringLiteral("cmdFinish"));
    next_->setDefault(true);
    next_->setAutoDefault(true);
    for (QPushButton *b : {back_, next_, finish_}) b->setMinimumWidth(81);
    connect(back_, &QPushButton::clicked, this, [this] { act([this] { main_->pressBack(); }); });
    connect(next_, &QPushButton::clicked, this, [this] { act([this] { main_->pressNext(); }); });
    connect(finish_, &QPushButton::clicked, this, [this] { act([this] { main_->pressFinish(); }); });
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 0);
    row->addStretch();
    row->addWidget(back_);
    row->addWidget(next_);
    row->addSpacing(6);
    row->addWidget(finish_);
    outer->addLayout(row);
    setCentralWidget(central);
}

QWidget *MainWindow::buildMethodPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Select how you wish to choose the pages to index:")));
    l->addSpacing(6);
    const QStringList captions{QStringLiteral("&Index a whole website by automatically following links (recommended method)."),
                               QStringLiteral("&Select individual pages to index."),
                               QStringLiteral("&Open a previously saved configuration.")};
    auto *group = new QButtonGroup(page);
    for (int i = 0; i < 3; ++i) {
        method_[i] = new QRadioButton(captions[i]);
        method_[i]->setObjectName(QStringLiteral("w0opt%1").arg(i));
        group->addButton(method_[i], i);
        l->addWidget(method_[i]);
        connect(method_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) act([this, i] { main_->selectMethod(i); });
        });
    }
    configPath_ = new QLineEdit;
    configPath_->setObjectName(QStringLiteral("w0txtConfig"));
    connect(configPath_, &QLineEdit::textEdited, this,
            [this](const QString &t) { act([this, t] { main_->setConfigPath(t); }); });
    auto *open = toolButton(QStringLiteral("..."), QStringLiteral("w0cmdOpen"), QStringLiteral("Open Configuration File"));
    connect(open, &QToolButton::clicked, this, [this] {
        act([this] {
            main_->pressOpenConfiguration([] {
                const auto &port = g().ports.files;
                return port ? port->openFiles(QString(), QStringLiteral("Quillmaze Configuration *.qmc|*.qmc"),
                                              QString(), false).value(0)
                            : QString();
            });
        });
    });
    auto *pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(22, 0, 0, 0);
    pathRow->addWidget(configPath_, 1);
    pathRow->addWidget(open);
    l->addLayout(pathRow);
    l->addStretch();
    l->addWidget(label(QStringLiteral("Click Next to continue.")));
    return page;
}

QWidget *MainWindow::buildPageListPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Select the pages to index:")));
    pageListBox_ = new QListWidget;
    pageListBox_->setObjectName(QStringLiteral("lstPageList"));
    pageListBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(pageListBox_, &QListWidget::itemSelectionChanged, this, [this] {
        if (refreshing_) return;
        for (int i = 0; i < pageListBox_->count(); ++i)
            pageList_->setSelected(i, pageListBox_->item(i)->isSelected());
        pageList_->current = pageListBox_->currentRow();
    });
    connect(pageListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_) pageList_->current = row;
    });
    l->addWidget(pageListBox_, 1);
    addFile_ = button(QStringLiteral("&Add Files"), QStringLiteral("cmdAddFileXP"), QStringLiteral("Add Page From File"));
    addFolder_ = button(QStringLiteral("Add F&older"), QStringLiteral("cmdAddFolderXP"));
    addUrl_ = button(QStringLiteral("Add &URL"), QStringLiteral("cmdAddURLXP"), QStringLiteral("Add Page From Internet"));
    remove_ = button(QStringLiteral("&Remove"), QStringLiteral("cmdRemove"), QStringLiteral("Remove Selected Page"));
    up_ = button(QStringLiteral("U&p"), QStringLiteral("cmdUp"), QStringLiteral("Move Page Up"));
    down_ = button(QStringLiteral("&Down"), QStringLiteral("cmdDown"), QStringLiteral("Move Page Down"));
    connect(addFile_, &QPushButton::clicked, this, [this] { act([this] { pageList_->addFiles(); }); });
    connect(addFolder_, &QPushButton::clicked, this, [this] { AddFolderPages(); });
    connect(addUrl_, &QPushButton::clicked, this, [this] { AddInternetPage(); });
    connect(remove_, &QPushButton::clicked, this, [this] { act([this] { pageList_->remove(); }); });
    connect(up_, &QPushButton::clicked, this, [this] { act([this] { pageList_->up(); }); });
    connect(down_, &QPushButton::clicked, this, [this] { act([this] { pageList_->down(); }); });
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("picHoldStep23"));
    for (QPushButton *b : {addFile_, addFolder_, addUrl_}) row->addWidget(b);
    row->addStretch();
    for (QPushButton *b : {remove_, up_, down_}) row->addWidget(b);
    l->addLayout(row);
    l->addWidget(label(QStringLiteral("Note: Links to other pages will not be followed.")));
    return page;
}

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
    connect(address_, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!refreshing_) act([this, t] { modPages::AddressTyped(*main_, t); });
    });
    connect(address_, &QComboBox::activated, this, [this](int index) {
        const QString t = address_->itemText(index);
        act([this, t] { modPages::AddressChosen(*main_, t); });
    });
    auto *fromWeb = toolButton(QStringLiteral("www"), QStringLiteral("cmdAddressURL"), QStringLiteral("Open Internet Website"));
    auto *fromDisk = toolButton(QStringLiteral("..."), QStringLiteral("cmdAddressFile"), QStringLiteral("Open Local Website on Disk"));
    connect(fromWeb, &QToolButton::clicked, this, [this] {
        const QString answer = askAddressOr(QStringLiteral("Enter Internet URL"));
        act([this, answer] { modPages::AddressFromDialog(*main_, answer); });
        if (next_->isEnabled()) next_->setFocus();
    });
    connect(fromDisk, &QToolButton::clicked, this, [this] {
        const auto &port = g().ports.files;
        const QString path = port ? port->openFiles(QString(), modPages::HtmlPagesFilter(), QString(), false).value(0) : QString();
        act([this, path] { modPages::AddressFromFile(*main_, path); });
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
        act([on] { g().wizard.setUseRelativeLinks(on, g().flags); });
    });
    l->addWidget(relativeLinks_);
    l->addSpacing(10);
    l->addWidget(label(QStringLiteral("What is the default filename on the server?:")));
    defaultFile_ = new QComboBox;
    defaultFile_->setObjectName(QStringLiteral("cmbDefault"));
    defaultFile_->setEditable(true);
    defaultFile_->setInsertPolicy(QComboBox::NoInsert);  // Enter presses Next; it adds no name to the fixed list
    defaultFile_->addItems(WizardSettings::defaultFileChoices());
    connect(defaultFile_, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (refreshing_) return;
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

QWidget *MainWindow::buildScopePage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Select how many pages you wish to index:")));
    const QStringList captions{
        QStringLiteral("&Index every linked page on this domain only. Pages on other web sites will not be indexed."),
        QStringLiteral("Index every linked page on this domain, but only at this level or &deeper.  Pages on other web sites will not be indexed."),
        QStringLiteral("Index &every page found, regardless of domain.")};
    auto *group = new QButtonGroup(page);
    for (int i = 0; i < 3; ++i) {
        // Option texts do not wrap by themselves: the second sentence goes on its own line.
        QString shown = captions[i];
        const qsizetype cut = shown.indexOf(QLatin1String(" Pages on other"));
        if (cut > 0) shown = shown.left(cut).trimmed() + QLatin1Char('\n') + shown.mid(cut + 1);
        scope_[i] = new QRadioButton(shown);
        scope_[i]->setObjectName(QStringLiteral("w7opt%1").arg(i));
        group->addButton(scope_[i], i);
        l->addWidget(scope_[i]);
        connect(scope_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) act([i] { g().wizard.setScope(CrawlScope(i), g().flags); });
        });
    }
    l->addSpacing(6);
    l->addWidget(label(QStringLiteral("Do not index these pages:")));
    excludeBox_ = new QListWidget;
    excludeBox_->setObjectName(QStringLiteral("lstExcludeList"));
    excludeBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(excludeBox_, &QListWidget::itemSelectionChanged, this, [this] {
        if (refreshing_) return;
        for (int i = 0; i < excludeBox_->count(); ++i)
            excludeList_->setSelected(i, excludeBox_->item(i)->isSelected());
        excludeList_->current = excludeBox_->currentRow();
    });
    connect(excludeBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_) excludeList_->current = row;
    });
    l->addWidget(excludeBox_, 1);
    excludeAddFile_ = button(QStringLiteral("&Add Files"), QStringLiteral("cmdExcludeAddFilesXP"));
    excludeAddFolder_ = button(QStringLiteral("Add F&older"), QStringLiteral("cmdExcludeAllXP"));
    excludeAddUrl_ = button(QStringLiteral("Add &URL"), QStringLiteral("cmdExcludeAddURLXP"));
    mark_ = button(QStringLiteral("* A&ll *"), QStringLiteral("cmdMark"));
    edit_ = button(QStringLiteral("&Edit"), QStringLiteral("cmdEdit"));
    excludeRemove_ = button(QStringLiteral("&Remove"), QStringLiteral("cmdExcludeRemove"));
    connect(excludeAddFile_, &QPushButton::clicked, this, [this] { act([this] { excludeList_->addFiles(); }); });
    connect(excludeAddFolder_, &QPushButton::clicked, this, [this] { AddExcludeFolder(); });
    connect(excludeAddUrl_, &QPushButton::clicked, this, [this] { AddExcludeURL(); });
    connect(mark_, &QPushButton::clicked, this, [this] { act([this] { excludeList_->markToggle(); }); });
    connect(excludeRemove_, &QPushButton::clicked, this, [this] { act([this] { excludeList_->remove(); }); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        if (excludeList_->selectedRows().isEmpty()) return;
        const int current = excludeList_->current;
        const QString old = excludeList_->entries().value(current);
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Edit URL"), QString(),
                                                   QLineEdit::Normal, old, &ok);
        if (ok) act([this, text] { excludeList_->editCurrent(text); });
    });
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {excludeAddFile_, excludeAddFolder_, excludeAddUrl_}) row->addWidget(b);
    row->addStretch();
    for (QPushButton *b : {mark_, edit_, excludeRemove_}) row->addWidget(b);
    l->addLayout(row);
    return page;
}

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
    auto *results = new QButtonGroup(page);
    const std::array<std::pair<QRadioButton *, ResultsWindow>, 3> where{
        std::pair{sameWindow_, ResultsWindow::Same}, std::pair{newWindow_, ResultsWindow::New},
        std::pair{frameWindow_, ResultsWindow::Frame}};
    for (const auto &[b, w] : where) {
        results->addButton(b);
        connect(b, &QRadioButton::toggled, this, [this, w](bool on) {
            if (on) act([w] { g().wizard.setResultsWindow(w, g().flags); });
        });
    }
    connect(frameName_, &QLineEdit::textEdited, this,
            [this](const QString &t) { act([t] { g().wizard.setFrameName(t, g().flags); }); });
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->addWidget(sameWindow_, 0, 0);
    grid->addWidget(newWindow_, 1, 0);
    grid->addWidget(frameWindow_, 2, 0);
    grid->addWidget(frameName_, 2, 1);
    grid->setColumnStretch(2, 1);
    l->addLayout(grid);
    l->addSpacing(10);
    l->addWidget(label(QStringLiteral("Choose what happens when one of the search results is clicked:")));
    const QStringList captions{QStringLiteral("&Default Behavior (Use Same Frame or Window)"),
                               QStringLiteral("&Break out of Frames"), QStringLiteral("Open in &New Window"),
                               QStringLiteral("Opens in &Frame or Window Named:")};
    auto *clicks = new QButtonGroup(page);
    auto *grid2 = new QGridLayout;
    grid2->setContentsMargins(16, 0, 0, 0);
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
    grid2->addWidget(newWindowName_, 3, 1);
    grid2->setColumnStretch(2, 1);
    l->addLayout(grid2);
    l->addStretch();
    return page;
}

QWidget *MainWindow::buildSettingsPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    auto *heading = new QLabel(QStringLiteral("Choose the elements to <b>index &amp; display</b>, and to <b>search</b>:"));
    l->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->addWidget(label(QStringLiteral("Index & Display"), false), 0, 1, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Search"), false), 0, 2, Qt::AlignHCenter);
    const QStringList rows{QStringLiteral("Title:"), QStringLiteral("Description:"), QStringLiteral("URL:"),
                           QStringLiteral("Content:")};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(label(rows[i], false), i + 1, 0);
        indexed_[i] = new QCheckBox;
        searched_[i] = new QCheckBox;
        indexed_[i]->setObjectName(QStringLiteral("chkIndexed%1").arg(i));
        searched_[i]->setObjectName(QStringLiteral("chkSearched%1").arg(i));
        grid->addWidget(indexed_[i], i + 1, 1, Qt::AlignHCenter);
        grid->addWidget(searched_[i], i + 1, 2, Qt::AlignHCenter);
        connect(indexed_[i], &QCheckBox::toggled, this,
                [this, i](bool on) { act([i, on] { g().wizard.setIndexed(Element(i), on, g().flags); }); });
        connect(searched_[i], &QCheckBox::toggled, this,
                [this, i](bool on) { act([i, on] { g().wizard.setSearched(Element(i), on, g().flags); }); });
    }
    grid->setColumnMinimumWidth(1, 100);
    grid->setColumnMinimumWidth(2, 100);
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
    quoteCount_->setMaxLength(2);
    quoteCount_->setFixedWidth(36);
    // Digits and the full stop pass; a typed character chooses the limit option, kept or not.
    quoteCount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), quoteCount_));
    quoteCount_->installEventFilter(this);
    connect(quoteCount_, &QLineEdit::textEdited, this, [this](const QString &t) {
        act([t] { g().wizard.quoteCount = t; });
        chooseQuoteLimit();  // also a paste or a deletion by the box's own menu
    });
    connect(quoteCount_, &QLineEdit::editingFinished, this, [this] {
        act([] { g().wizard.validateQuoteCount(); });
    });
    auto *quotes = new QButtonGroup(page);
    quotes->addButton(limitQuotes_);
    quotes->addButton(noQuotes_);
    connect(limitQuotes_, &QRadioButton::toggled, this, [this](bool on) {
        act([this, on] {
            g().wizard.setLimitQuotes(on, g().flags);
            main_->PageCheck(6);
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
    connect(advanced_, &QPushButton::clicked, this, [this] { advancedAction_->trigger(); });
    auto *arow = new QHBoxLayout;
    arow->addWidget(advanced_);
    arow->addWidget(label(QStringLiteral("Access to advanced search engine configurations")), 1);
    l->addLayout(arow);
    return page;
}

QWidget *MainWindow::buildFormattingPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Specify the formatting of the search engine if you're not using a template or stylesheet.")));
    l->addWidget(label(QStringLiteral("Or use these options to override formatting or specify actual style classes.")));
    formatting_ = new QTreeWidget;
    formatting_->setObjectName(QStringLiteral("lvFont"));
    formatting_->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Setting"), QStringLiteral("Details")});
    formatting_->setRootIsDecorated(false);
    formatting_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    formatting_->setSelectionBehavior(QAbstractItemView::SelectRows);
    formatting_->setColumnWidth(0, 140);
    formatting_->setColumnWidth(1, 80);
    for (int r = 1; r <= FormattingRows::Count; ++r) formatting_->addTopLevelItem(new QTreeWidgetItem(QStringList(3, QString())));
    connect(formatting_, &QTreeWidget::itemDoubleClicked, this, [this] { changeFormatting(true); });
    l->addWidget(formatting_, 1);
    change_ = button(QStringLiteral("&Change"), QStringLiteral("cmdChange"));
    changeAll_ = button(QStringLiteral("Change &All"), QStringLiteral("cmdChangeAll"));
    connect(change_, &QPushButton::clicked, this, [this] { changeFormatting(false); });
    connect(changeAll_, &QPushButton::clicked, this, [this] {
        formatting_->selectAll();
        if (showFontDialog) showFontDialog();
        refresh();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(change_);
    row->addWidget(changeAll_);
    row->addStretch();
    l->addLayout(row);
    return page;
}

QList<int> MainWindow::selectedFormattingRows() const {
    QList<int> rows;
    for (int r = 0; r < formatting_->topLevelItemCount(); ++r)
        if (formatting_->topLevelItem(r)->isSelected()) rows << r + 1;
    return rows;
}

void MainWindow::selectFormattingRows(const QList<int> &rows) {
    for (int r = 0; r < formatting_->topLevelItemCount(); ++r)
        formatting_->topLevelItem(r)->setSelected(rows.contains(r + 1));
}

void MainWindow::changeFormatting(bool doubleClick) {
    const QList<int> rows = selectedFormattingRows();
    if (doubleClick) {
        if (rows.contains(9)) {
            if (showBackgroundDialog) showBackgroundDialog();
        } else if (showFontDialog) {
            showFontDialog();
        }
    } else if (rows.isEmpty()) {
        return;
    } else if (rows == QList<int>{9}) {
        if (showBackgroundDialog) showBackgroundDialog();
    } else if (showFontDialog) {
        showFontDialog();
    }
    refresh();
}

QWidget *MainWindow::buildProgressPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    status_ = label(QStringLiteral("Indexing Pages - Please Wait ..."), false);
    status_->setObjectName(QStringLiteral("w5lbl"));
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);
    go_ = toolButton(QStringLiteral("Rebuild"), QStringLiteral("cmdGo"), QStringLiteral("Rebuild Indexes"));
    skip_ = toolButton(QStringLiteral("Stop"), QStringLiteral("cmdSkip"), QStringLiteral("Stop Indexing Now"));
    connect(go_, &QToolButton::clicked, this, [this] { act([this] { main_->pressRebuild(); }); });
    connect(skip_, &QToolButton::clicked, this, [this] { act([this] { main_->pressStop(); }); });
    auto *top = new QHBoxLayout;
    top->addWidget(status_, 1);
    top->addWidget(go_);
    top->addWidget(skip_);
    l->addLayout(top);
    progress_ = new QTreeWidget;
    progress_->setObjectName(QStringLiteral("ctlListView"));
    progress_->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Status")});
    progress_->setRootIsDecorated(false);
    progress_->setUniformRowHeights(true);
    progress_->setSelectionMode(QAbstractItemView::SingleSelection);
    progress_->header()->setStretchLastSection(false);
    progress_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    progress_->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    progress_->setColumnWidth(1, 130);
    progress_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(progress_, &QTreeWidget::customContextMenuRequested, this, &MainWindow::progressContextMenu);
    connect(progress_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = progress_->selectedItems();
        IndexAdmin().queue().selectedRow = sel.isEmpty() ? 0 : progress_->indexOfTopLevelItem(sel.first()) + 1;
    });
    l->addWidget(progress_, 1);
    return page;
}

void MainWindow::refreshProgressRow(int n) {
    const CrawlQueue &q = IndexAdmin().queue();
    if (n == 0 || q.count() < progress_->topLevelItemCount()) {
        progress_->clear();
        n = 0;
    }
    // New rows are appended; a changed row is updated in place.
    while (progress_->topLevelItemCount() < q.count()) {
        const int row = progress_->topLevelItemCount() + 1;
        auto *item = new QTreeWidgetItem({q.row(row).address, q.row(row).status});
        item->setIcon(0, rowIcon(q.row(row).iconKey));
        progress_->addTopLevelItem(item);
        if (row == q.count()) progress_->scrollToItem(item);
    }
    if (n >= 1 && n <= q.count()) {
        QTreeWidgetItem *item = progress_->topLevelItem(n - 1);
        item->setText(0, q.row(n).address);
        item->setText(1, q.row(n).status);
        item->setIcon(0, rowIcon(q.row(n).iconKey));
    }
}

void MainWindow::progressContextMenu(const QPoint &at) {
    CrawlQueue &q = IndexAdmin().queue();
    // The menu acts on the row under the pointer: the indexer moves its own selected row to the
    // page it fetches, which need not be the row the list shows selected.
    QTreeWidgetItem *item = progress_->itemAt(at);
    if (!item) {
        const QList<QTreeWidgetItem *> sel = progress_->selectedItems();
        item = sel.isEmpty() ? nullptr : sel.first();
    }
    if (item) item->setSelected(true);
    const int row = item ? progress_->indexOfTopLevelItem(item) + 1 : 0;
    q.selectedRow = row;
    QMenu menu(this);
    QAction *open = menu.addAction(QStringLiteral("Open in Browser"));
    menu.addSeparator();
    QAction *skip = menu.addAction(QStringLiteral("Do Not Index This Page"));
    skip->setEnabled(modPages::CanSkipProgressRow(q, row));
    QAction *chosen = menu.exec(progress_->viewport()->mapToGlobal(at));
    if (chosen == open && row >= 1 && row <= q.count()) modApi32::ShellOpenChecked(q.row(row).address);
    else if (chosen == skip) IndexAdmin().SkipRow(row);
}

QWidget *MainWindow::buildTreePage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Review and change the indexes that have been created:")));
    treeHolder_ = new QWidget;
    treeHolder_->setObjectName(QStringLiteral("treeEditorHolder"));
    auto *holder = new QVBoxLayout(treeHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    l->addWidget(treeHolder_, 1);
    return page;
}

QWidget *MainWindow::buildFinishedPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    size_ = label(QString());
    size_->setObjectName(QStringLiteral("w1lbl7"));
    l->addWidget(size_);
    l->addSpacing(12);
    save_ = button(QStringLiteral("Save"), QStringLiteral("cmdSaveXP"));
    preview_ = button(QStringLiteral("Preview"), QStringLiteral("cmdPreviewXP"));
    viewHtml_ = button(QStringLiteral("View HTML"), QStringLiteral("cmdViewHTMLXP"));
    connect(save_, &QPushButton::clicked, this, [this] { saveAction_->setEnabled(true), act([this] { modOutputs::SaveSearchEngine(showTip); }); });
    connect(preview_, &QPushButton::clicked, this, [this] { act([this] { modOutputs::PreviewSearchEngine(showTip); }); });
    connect(viewHtml_, &QPushButton::clicked, this, [this] { act(modOutputs::ViewSearchEngineHTML); });
    const std::array<std::pair<QPushButton *, QString>, 3> rows{
        std::pair{save_, QStringLiteral("Save the search engine to your website's folder.")},
        std::pair{preview_, QStringLiteral("Preview the search engine in your browser.")},
        std::pair{viewHtml_, QStringLiteral("View the HTML code of the search engine.")}};
    auto *grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        rows[i].first->setMinimumWidth(100);
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(label(rows[i].second), i, 1);
    }
    saveConfig_ = toolButton(QStringLiteral("Save Config"), QStringLiteral("cmdSaveConfig"), QString());
    saveConfig_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(saveConfig_, &QToolButton::clicked, this, [this] { act(modOutputs::SaveConfiguration); });
    saveConfig_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid->addWidget(saveConfig_, 3, 0);
    grid->addWidget(label(QStringLiteral("Save current configuration for later use.")), 3, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    l->addStretch();
    l->addWidget(label(QStringLiteral("Click Restart to create another search engine.")));
    return page;
}

QWidget *MainWindow::buildTemplatesPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    int r = 0;
    auto addRow = [&](const QString &caption, QLineEdit *&box, const QString &name,
                      const QList<QToolButton *> &buttons) {
        box = new QLineEdit;
        box->setObjectName(name);
        grid->addWidget(label(caption, false), r, 0);
        grid->addWidget(box, r, 1);
        int c = 2;
        for (QToolButton *b : buttons) grid->addWidget(b, r, c++);
        ++r;
    };
    grid->addWidget(label(QStringLiteral("Choose a template for the results or search page if required:")), r++, 0, 1, 5);
    auto *browseResults = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseResults"), QStringLiteral("Select template to use for results page"));
    resultsEdit_ = toolButton(QStringLiteral("Edit"), QStringLiteral("cmdResultsEdit"), QStringLiteral("Edit template"));
    resultsTick_ = toolButton(QStringLiteral("\u2713"), QStringLiteral("cmdRseultsTick"), QStringLiteral("Verify <!--QMZ--> text marker exists."));
    addRow(QStringLiteral("Results Page:"), resultsTemplate_, QStringLiteral("txtResultsTemplate"), {browseResults, resultsEdit_, resultsTick_});
    auto *browseSearch = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseSearch"), QStringLiteral("Select template to use for search page"));
    searchEdit_ = toolButton(QStringLiteral("Edit"), QStringLiteral("cmdSearchEdit"), QStringLiteral("Edit template"));
    searchTick_ = toolButton(QStringLiteral("\u2713"), QStringLiteral("cmdSearchTick"), QStringLiteral("Verify <!--QMZ--> tag exists."));
    addRow(QStringLiteral("Search Page:"), searchTemplate_, QStringLiteral("txtSearchTemplate"), {browseSearch, searchEdit_, searchTick_});
    grid->addWidget(label(QStringLiteral("Use templates if you want the results and search pages to match your site's look. "
                                         "A template is one of your HTML files whose formatting you wish to use.")),
                    r++, 0, 1, 5);
    grid->setRowMinimumHeight(r++, 10);
    grid->addWidget(label(QStringLiteral("Choose a stylesheet for the results or search page if required:")), r++, 0, 1, 5);
    auto *browseResultsCss = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseResultsStylesheet"), QStringLiteral("Select stylesheet to use for search results"));
    auto *resultsCssUrl = toolButton(QStringLiteral("www"), QStringLiteral("cmdResultsStylesheetURL"), QStringLiteral("Select Stylesheet from Internet"));
    addRow(QStringLiteral("Results Page:"), resultsStylesheet_, QStringLiteral("txtResultsStylesheet"), {browseResultsCss, resultsCssUrl});
    auto *browseSearchCss = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseSearchStylesheet"), QStringLiteral("Select stylesheet to use for search page"));
    auto *searchCssUrl = toolButton(QStringLiteral("www"), QStringLiteral("cmdSearchStylesheetURL"), QStringLiteral("Select Stylesheet from Internet"));
    addRow(QStringLiteral("Search Page:"), searchStylesheet_, QStringLiteral("txtSearchStylesheet"), {browseSearchCss, searchCssUrl});
    grid->addWidget(label(QStringLiteral("Stylesheets are not required if they are linked from the above templates.")), r++, 0, 1, 5);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    l->addStretch();

    auto boxChanged = [this](QLineEdit *box, int which, bool stylesheet) {
        // Any key in a stylesheet box means its kept full path no longer applies.
        connect(box, &QLineEdit::textEdited, this, [this, which, stylesheet](const QString &t) {
            act([this, which, stylesheet, t] {
                Globals &gl = g();
                if (stylesheet) {
                    modPages::StylesheetKeyPressed(which);
                    if (which == 1) gl.wizard.setResultsStylesheet(t, gl.flags);
                    else gl.wizard.setSearchStylesheet(t, gl.flags);
                } else if (which == 1) {
                    gl.wizard.setResultsTemplate(t, gl.flags);
                } else {
                    gl.wizard.setSearchTemplate(t, gl.flags);
                }
                main_->PageCheck(10);
            });
        });
    };
    boxChanged(resultsTemplate_, 1, false);
    boxChanged(searchTemplate_, 2, false);
    boxChanged(resultsStylesheet_, 1, true);
    boxChanged(searchStylesheet_, 2, true);

    auto open = [](const QString &filter) {
        const auto &port = g().ports.files;
        return port ? port->openFiles(QString(), filter, QString(), false).value(0) : QString();
    };
    auto browseTemplate = [this, open](int which) {
        const QString path = open(modPages::HtmlPagesFilter());
        act([this, which, path] {
            modPages::TemplateChosen(which, path);
            main_->PageCheck(10);
        });
    };
    auto browseStylesheet = [this, open](int which) {
        const QString path = open(QStringLiteral("Stylesheets *.css|*.css|All Files|*.*"));
        act([this, which, path] {
            modPages::StylesheetChosen(which, path);
            main_->PageCheck(10);
        });
    };
    auto stylesheetUrl = [this](int which) {
        const QString answer = askAddressOr(QStringLiteral("Enter Internet URL"));
        act([this, which, answer] {
            modPages::StylesheetFromDialog(which, answer);
            main_->PageCheck(10);
        });
    };
    auto editTemplate = [this](int which) {
        modPages::EditTemplateHooks hooks;
        hooks.setClipboard = [](const QString &t) { QApplication::clipboard()->setText(t); };
        hooks.markerCopied = [this] {
            if (modIni::TipEnabled(QStringLiteral("EditWarningMessage")) && showTip)
                showTip(QStringLiteral("EditWarningMessage"));
        };
        modPages::EditTemplate(which, hooks);
    };
    connect(browseResults, &QToolButton::clicked, this, [browseTemplate] { browseTemplate(1); });
    connect(browseSearch, &QToolButton::clicked, this, [browseTemplate] { browseTemplate(2); });
    connect(browseResultsCss, &QToolButton::clicked, this, [browseStylesheet] { browseStylesheet(1); });
    connect(browseSearchCss, &QToolButton::clicked, this, [browseStylesheet] { browseStylesheet(2); });
    connect(resultsCssUrl, &QToolButton::clicked, this, [stylesheetUrl] { stylesheetUrl(1); });
    connect(searchCssUrl, &QToolButton::clicked, this, [stylesheetUrl] { stylesheetUrl(2); });
    connect(resultsEdit_, &QToolButton::clicked, this, [editTemplate] { editTemplate(2); });
    connect(searchEdit_, &QToolButton::clicked, this, [editTemplate] { editTemplate(1); });
    connect(resultsTick_, &QToolButton::clicked, this, [] { modPages::VerifyTemplateMarker(2); });
    connect(searchTick_, &QToolButton::clicked, this, [] { modPages::VerifyTemplateMarker(1); });
    return page;
}

QString MainWindow::askAddressOr(const QString &caption) {
    if (askAddress) return askAddress(caption);
    bool ok = false;
    const QString text = QInputDialog::getText(this, caption, QStringLiteral("Address:"), QLineEdit::Normal,
                                               QStringLiteral("http://"), &ok);
    return ok ? text : QStringLiteral("cancel");
}

void MainWindow::AddFolderPages() {
    if (!folderScan) return;
    const QStringList result = folderScan();
    act([this, result] { pageList_->addFolderResult(result); });
}

void MainWindow::AddExcludeFolder() {
    if (!folderScan) return;
    const QStringList result = folderScan();
    act([this, result] { excludeList_->addFolderResult(result); });
}

void MainWindow::AddInternetPage() {
    const QString answer = askAddressOr(QStringLiteral("Add Internet Page"));
    act([this, answer] { pageList_->addInternetPage(answer); });
}

void MainWindow::AddExcludeURL() {
    g().flags.indexesStale = true;
    const QString answer = askAddressOr(QStringLiteral("Do Not Index Page"));
    act([this, answer] { excludeList_->addAddress(answer); });
}

// A character typed in the quote box, also one the box drops, or a paste chooses the quote
// limit. Keys that only move the caret or the focus (Tab, arrows, Shift) leave the choice.
bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == quoteCount_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool typed = !key->text().isEmpty() && key->text().front().isPrint();
        if (typed || key->matches(QKeySequence::Paste)) chooseQuoteLimit();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::chooseQuoteLimit() {
    Globals &gl = g();
    if (!gl.wizard.limitQuotes) gl.wizard.setLimitQuotes(true, gl.flags);
    gl.flags.engineStale = true;
    main_->wizard().UpdateToolsMenu();
    refresh();
}

// ---- keyboard ----

void MainWindow::buildShortcuts() {
    auto add = [this](const QKeySequence &key, int page, const std::function<void()> &f) {
        auto *s = new QShortcut(key, this);
        s->setProperty("page", page);
        connect(s, &QShortcut::activated, this, [this, f] { act(f); });
        if (page >= 0) pageShortcuts_ << s;
    };
    add(QKeySequence(Qt::Key_F5), 7, [this] { if (go_->isEnabled()) main_->pressRebuild(); });
    add(QKeySequence(Qt::ALT | Qt::Key_G), 7, [this] { if (go_->isEnabled()) main_->pressRebuild(); });
    add(QKeySequence(Qt::ALT | Qt::Key_S), 7, [this] { if (skip_->isEnabled()) main_->pressStop(); });
    add(QKeySequence(Qt::ALT | Qt::Key_S), 9, [this] { modOutputs::SaveSearchEngine(showTip); });
    add(QKeySequence(Qt::ALT | Qt::Key_P), 9, [this] { modOutputs::PreviewSearchEngine(showTip); });
    add(QKeySequence(Qt::ALT | Qt::Key_V), 9, [] { modOutputs::ViewSearchEngineHTML(); });
    add(QKeySequence(Qt::ALT | Qt::Key_H), -1, [this] { modPages::HelpOnThisPage(main_->page()); });
    add(QKeySequence(Qt::ALT | Qt::Key_Right), -1, [this] { if (main_->buttons.next) main_->pressNext(); });
    add(QKeySequence(Qt::ALT | Qt::Key_Left), -1, [this] { if (main_->buttons.back) main_->pressBack(); });
}

// ---- showing the state ----

void MainWindow::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    const Globals &gl = g();
    const WizardSettings &w = gl.wizard;
    const MainController &m = *main_;
    const ButtonStates &b = m.buttons;
    const int page = m.page();

    setWindowTitle(m.caption);
    if (pages_->currentIndex() != page) pages_->setCurrentIndex(page);
    back_->setEnabled(b.back);
    next_->setEnabled(b.next);
    next_->setVisible(b.nextVisible);
    finish_->setEnabled(b.finish);
    finish_->setText(b.finishCaption);
    restart_->setEnabled(m.restartEnabled);
    for (QShortcut *s : pageShortcuts_) s->setEnabled(s->property("page").toInt() == page);

    for (int i = 0; i < 10; ++i) {
        stepActions_[i]->setEnabled(m.viewMenu.enabled[i]);
        stepActions_[i]->setChecked(m.viewMenu.checked[i]);
    }
    const ToolsMenuState &t = m.toolsMenu;
    rebuildEngine_->setEnabled(t.rebuildSearchEngine);
    saveAction_->setEnabled(t.save);
    previewAction_->setEnabled(t.preview);
    viewHtmlAction_->setEnabled(t.viewHtml);
    advancedSearchPage_->setEnabled(t.advancedSearchPage);
    saveConfigAction_->setEnabled(t.saveConfiguration);
    exportMenu_->setEnabled(t.exportMenu);
    alterMenu_->setEnabled(t.alterIndexes && showAlterTools);
    advancedAction_->setEnabled(bool(showAdvancedSettings));
    optionsAction_->setEnabled(bool(showOptions));
    advanced_->setEnabled(bool(showAdvancedSettings));

    // page 0
    setChecked(method_[int(w.method)], true);
    setTextIfDifferent(configPath_, w.configPath);
    // page 1
    refreshLists();
    addFolder_->setEnabled(bool(folderScan));
    remove_->setEnabled(b.remove);
    up_->setEnabled(b.up);
    down_->setEnabled(b.down);
    // page 2
    QStringList recent;
    for (int i = 0; i < address_->count(); ++i) recent << address_->itemText(i);
    if (recent != w.recentAddresses) {
        const QSignalBlocker block(address_);
        address_->clear();
        address_->addItems(w.recentAddresses);
    }
    if (address_->currentText() != w.startAddress) {
        const QSignalBlocker block(address_);
        address_->setEditText(w.startAddress);
    }
    setChecked(relativeLinks_, w.useRelativeLinks);
    if (defaultFile_->currentText() != w.defaultFile) {
        const QSignalBlocker block(defaultFile_);
        defaultFile_->setEditText(w.defaultFile);
    }
    // page 3
    setChecked(scope_[int(w.scope)], true);
    excludeAddFolder_->setEnabled(bool(folderScan));
    for (QPushButton *x : {mark_, excludeRemove_, edit_}) x->setEnabled(excludeList_->buttonsEnabled());
    // page 4
    setChecked(w.resultsWindow == ResultsWindow::Frame ? frameWindow_
               : w.resultsWindow == ResultsWindow::New ? newWindow_
                                                        : sameWindow_,
               true);
    setTextIfDifferent(frameName_, w.frameName);
    setChecked(clickAction_[int(w.clickAction)], true);
    setTextIfDifferent(newWindowName_, w.newWindowName);
    // page 5
    for (int i = 0; i < 4; ++i) {
        setChecked(indexed_[i], w.indexed[i]);
        setChecked(searched_[i], w.searched[i]);
    }
    setChecked(w.limitQuotes ? limitQuotes_ : noQuotes_, true);
    if (!quoteCount_->hasFocus()) setTextIfDifferent(quoteCount_, w.quoteCount);
    setChecked(matchDetails_, w.showMatchDetails);
    // page 6
    for (int r = 1; r <= FormattingRows::Count; ++r) {
        QTreeWidgetItem *item = formatting_->topLevelItem(r - 1);
        const FormattingRows::Row &row = gl.formatting.row(r);
        const QString item0 = row.item.isEmpty() ? QString::fromLatin1(FormattingRows::itemNames()[r - 1]) : row.item;
        if (item->text(0) != item0) item->setText(0, item0);
        if (item->text(1) != row.setting) item->setText(1, row.setting);
        if (item->text(2) != row.details) item->setText(2, row.details);
    }
    change_->setEnabled(bool(showFontDialog) || bool(showBackgroundDialog));
    changeAll_->setEnabled(bool(showFontDialog));
    // page 7
    status_->setText(m.statusLabel.isEmpty() ? QStringLiteral("Indexing Pages - Please Wait ...") : m.statusLabel);
    go_->setEnabled(b.rebuild);
    skip_->setEnabled(b.stop);
    // page 9
    size_->setText(m.sizeLabel);
    save_->setEnabled(b.save);
    preview_->setEnabled(b.preview);
    viewHtml_->setEnabled(b.viewHtml);
    saveConfig_->setEnabled(b.saveConfig);
    // page 10
    setTextIfDifferent(resultsTemplate_, w.resultsTemplate);
    setTextIfDifferent(searchTemplate_, w.searchTemplate);
    setTextIfDifferent(resultsStylesheet_, w.resultsStylesheet);
    setTextIfDifferent(searchStylesheet_, w.searchStylesheet);
    searchEdit_->setEnabled(b.searchEdit);
    searchTick_->setEnabled(b.searchTick);
    resultsEdit_->setEnabled(b.resultsEdit);
    resultsTick_->setEnabled(b.resultsTick);

    if (m.busyPointer != (QApplication::overrideCursor() != nullptr)) {
        if (m.busyPointer) QApplication::setOverrideCursor(Qt::BusyCursor);
        else QApplication::restoreOverrideCursor();
    }
    if (!m.focus.isEmpty()) {
        if (m.focus == QLatin1String("next") && next_->isEnabled()) next_->setFocus();
        else if (m.focus == QLatin1String("preview") && preview_->isEnabled()) preview_->setFocus();
        main_->focus.clear();
    }
    refreshing_ = false;
}

void MainWindow::refreshLists() {
    const auto show = [](QListWidget *box, ListSelection &list, QStringList &shown) {
        if (shown != list.entries()) {
            box->clear();
            box->addItems(list.entries());
            shown = list.entries();
        }
        for (int i = 0; i < box->count(); ++i) {
            const bool on = list.isSelected(i);
            if (box->item(i)->isSelected() != on) box->item(i)->setSelected(on);
        }
    };
    show(pageListBox_, *pageList_, shownPageList_);
    show(excludeBox_, *excludeList_, shownExcludeList_);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    Globals &gl = g();
    main_->close();  // sets Closing: loops still running return at their next test
    gl.index.clear();
    gl.flags.stopIndexing = true;
    if (httpControl().stillExecuting()) httpControl().cancel();
    if (!gl.flags.indexesStale && !gl.flags.engineStale) modIni::AddRecentAddress();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    event->accept();
}

}  // namespace quill
