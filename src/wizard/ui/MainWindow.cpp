// The window's wiring: the ports, the menus, the page stack with Back, Next and Finish, the
// keyboard, and showing the controller's state. Each page is built in pages/.
#include "wizard/ui/MainWindow.h"

#include "alter/ui/AlterIndexesDialog.h"
#include "alter/ui/LinkConverterDialog.h"
#include "dialogs/ui/ScreenFit.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "indexer/Crawler.h"
#include "indexer/HttpControl.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/SettingsStore.h"
#include "wizard/PageCommands.h"
#include "wizard/ui/AltLetters.h"
#include "wizard/SearchOutputs.h"
#include "wizard/ui/ProgressList.h"
#include "wizard/ui/TipsAndAbout.h"
#include "wizard/ui/WidgetPorts.h"
#include "wizard/ui/WindowTools.h"
#include "wizard/ui/pages/PageWidgets.h"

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
#include <QGuiApplication>
#include <QStyleHints>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelection>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

namespace {

const QColor kBannerBlue(0x74, 0x96, 0xE7);

// The access letter of a caption ("Add F&older": O), upper case; none when it has none ("&&" is
// an "&").
QChar accessLetter(const QString &text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

// A caption without its access letter ("Fi&le": "File").
QString withoutAccessLetter(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// A step of the View menu with its number as access letter, the last digit of it: "&1 - Index
// Method" to "1&0 - Finished".
QString stepItemCaption(const QString &caption) {
    const qsizetype dash = caption.indexOf(QLatin1String(" - "));
    return dash > 0 ? caption.left(dash - 1) + u'&' + caption.mid(dash - 1) : caption;
}

// Whether a press now comes within the double-click interval of `since`, as the second click of
// a double-click that began there would.
bool withinADoubleClick(const QElapsedTimer &since) {
    return since.isValid() && since.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    Ports ports;
    ports.messages = std::make_shared<BoxMessagePort>(this);
    ports.shell = std::make_shared<DesktopShellPort>();
    ports.files = std::make_shared<WidgetFileDialogPort>(this);
    ports.events = std::make_shared<WindowEventPump>([this] { refresh(); });
    ports_ = std::make_unique<PortsInForce>(std::move(ports));
    showTip = [this](const QString &key) {
        TipDialog tip(key, this);
        tip.exec();
    };

    WizardServices services = engineServices();
    services.clearTree = [] {};
    services.buildTree = [] {};
    main_ = std::make_unique<MainController>(services);
    pageList_ = std::make_unique<PageList>(*main_);
    excludeList_ = std::make_unique<ExcludeList>(*main_);

    setWindowTitle(QStringLiteral("Quillmaze"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(500, 400);
    resize(640, 470);

    buildMenus();
    buildPages();
    buildShortcuts();
    // The pages' controls set the least width, so no caption is cut when the window is narrowed.
    setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
    ui::KeepWindowsOnScreen();
    ui::KeepAltLettersOutOfFields();
    // Next is the window's default button: Enter in the one-line boxes of the pages presses it.
    for (QLineEdit *box : {configPath_, address_->lineEdit(), defaultFile_->lineEdit(), frameName_, newWindowName_,
                           quoteCount_, resultsTemplate_, searchTemplate_, resultsStylesheet_, searchStylesheet_})
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (next_->isEnabled() && next_->isVisible()) next_->click();
        });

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
        AlterIndexesDialog::run(this, hooks);
    };
    // Delete on the index tree removes the selected node. It is bound to the tree alone, so the
    // key keeps deleting characters in the field editor beside it.
    if (QTreeView *tree = treeHolder_->findChild<QTreeView *>()) {
        auto *del = new QShortcut(QKeySequence(Qt::Key_Delete), tree, nullptr, nullptr, Qt::WidgetShortcut);
        connect(del, &QShortcut::activated, this, [this] {
            auto *remove = treeHolder_->findChild<QPushButton *>(QStringLiteral("cmdRemoveNode"));
            if (main_->page() == WizardPage::EditIndexes && remove && remove->isEnabled()) remove->click();
        });
    }
    // The question after indexing local files offers the link converter.
    main_->services().showLinkConverter = [this] { LinkConverterDialog::run(g().index, this); };
    refresh();
}

MainWindow::~MainWindow() {
    // The quote box reports its editing finished when it loses the focus as the pages go; by
    // then the window's own parts are gone.
    quoteCount_->disconnect(this);
}


void MainWindow::act(const std::function<void()> &f, WhileWorking whileWorking) {
    if (main_->working() && !(whileWorking == WhileWorking::OnTheCrawl && main_->crawling())) return;
    {
        const MainController::Work work(*main_);
        f();
    }
    refresh();
}

void MainWindow::openOnce(QElapsedTimer &last, const std::function<void()> &open) {
    if (withinADoubleClick(last)) return;
    open();
    last.start();
}

void MainWindow::previewOnce() {
    openOnce(previewOpened_, [this] { searchOutputs::PreviewSearchEngine(showTip); });
}

void MainWindow::viewHtmlOnce() { openOnce(viewHtmlOpened_, searchOutputs::ViewSearchEngineHTML); }

// ---- menus ----

void MainWindow::buildMenus() {
    // Every menu and item has an access letter, so that the keyboard reaches every command: F10
    // or Alt and a title's letter opens a menu, an item's letter runs it. The titles' letters
    // are none of the Back, Next and Finish buttons' nor of Alt+H; where a step's control has
    // the letter of one, the title shows none there (showMenuLetters).
    QMenu *file = menuBar()->addMenu(QStringLiteral("Fi&le"));
    restart_ = file->addAction(QStringLiteral("&Restart"), this, [this] { act([this] { main_->fileRestart(); }); });
    restart_->setObjectName(QStringLiteral("mnuMainFileRestart"));
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close)->setObjectName(QStringLiteral("mnuMainFileExit"));

    QMenu *view = menuBar()->addMenu(QStringLiteral("Vie&w"));
    steps_ = new QActionGroup(this);
    steps_->setExclusive(true);
    for (int i = 0; i < 10; ++i) {
        QAction *a = view->addAction(stepItemCaption(WizardSteps::viewItemCaptions()[i]));
        a->setObjectName(QStringLiteral("mnuStep%1").arg(i));
        a->setCheckable(true);
        steps_->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { act([this, i] { main_->viewStep(i); }); });
        stepActions_[i] = a;
    }

    QMenu *tools = menuBar()->addMenu(QStringLiteral("Search En&gine"));
    // Regenerating is arriving at the Finished page again while the page is stale.
    rebuildEngine_ = tools->addAction(QStringLiteral("&Rebuild Search Engine"), this, [this] {
        act([this] {
            if (main_->page() == WizardPage::Finished) main_->wizard().MoveBack();
            main_->GoToStep(WizardSteps::viewItemOfPage(WizardPage::Finished));
        });
    });
    rebuildEngine_->setObjectName(QStringLiteral("mnuMainToolsRebuildSearchEngine"));
    tools->addSeparator();
    saveAction_ = tools->addAction(QStringLiteral("&Save..."), this, [this] {
        act([this] { searchOutputs::SaveSearchEngine(showTip); });
    });
    previewAction_ = tools->addAction(QStringLiteral("&Preview"), this, [this] {
        act([this] { previewOnce(); });
    });
    viewHtmlAction_ = tools->addAction(QStringLiteral("&View HTML"), this, [this] {
        act([this] { viewHtmlOnce(); });
    });
    tools->addSeparator();
    advancedSearchPage_ = tools->addAction(QStringLiteral("&Create Advanced Search Page..."));
    advancedSearchPage_->setObjectName(QStringLiteral("mnuSearchEngineCreateAdvancedSearchPage"));
    saveConfigAction_ = tools->addAction(QStringLiteral("Save Co&nfiguration..."), this,
                                         [this] { act(searchOutputs::SaveConfiguration); });
    saveConfigAction_->setObjectName(QStringLiteral("mnuSearchEngineSaveConfiguration"));
    exportMenu_ = tools->addMenu(QStringLiteral("&Export"));
    exportMenu_->addAction(QStringLiteral("&Split HTML and JavaScript..."))->setObjectName(QStringLiteral("mnuToolsAdvancedExportSplit"));
    exportMenu_->addAction(QStringLiteral("Indexes as &Text..."))->setObjectName(QStringLiteral("mnuToolsAdvancedExportIndexesAsText"));
    exportMenu_->addAction(QStringLiteral("Indexes as &XML..."))->setObjectName(QStringLiteral("mnuExportXML"));
    exportMenu_->addAction(QStringLiteral("&List of Unindexed Pages"))->setObjectName(QStringLiteral("mnuExportListOfUnindexedPages"));
    tools->addSeparator();
    alterMenu_ = tools->addMenu(QStringLiteral("&Alter Indexes"));
    const QStringList alterItems{
        "Specify &Maximum Size of Search Engine...", "Specify &Number of Characters to Index Per Page...",
        "Remove &Duplicate Words...", "Remove &All Text...", "Remove &Text Phrase...", "&Find and Replace...",
        "Remove &Stop Words from Stop List...", "Remove Smal&l Words...", "Remove Lar&ge Words...",
        "Convert Absolute Links to &Relative...", "Convert Relative Links to A&bsolute...",
        "&Import Search Engine Indexes..."};
    for (int i = 0; i < alterItems.size(); ++i) {
        QAction *a = alterMenu_->addAction(alterItems[i]);
        a->setObjectName(QStringLiteral("mnuAlter%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { ShowAlterTool(alter::AlterToolId(i + 1)); });
    }
    tools->addSeparator();
    advancedAction_ = tools->addAction(QStringLiteral("A&dvanced Settings..."), this, [this] {
        if (!showAdvancedSettings) return;
        act([this] {
            showAdvancedSettings();
            main_->CheckLastPage();
        });
    });
    advancedAction_->setShortcut(QKeySequence(Qt::Key_F3));
    advancedAction_->setObjectName(QStringLiteral("mnuViewAdvanced"));
    optionsAction_ = tools->addAction(QStringLiteral("&Options..."), this, [this] {
        if (!showOptions) return;
        act([this] {
            showOptions();
            main_->CheckLastPage();
        });
    });
    optionsAction_->setObjectName(QStringLiteral("mnuSearchEngineOptions"));

    QMenu *help = menuBar()->addMenu(QStringLiteral("H&elp"));
    QAction *thisPage = help->addAction(QStringLiteral("&Help For This Page"), this,
                                        [this] { pageCommands::HelpOnThisPage(main_->page()); });
    thisPage->setShortcut(QKeySequence(Qt::Key_F1));
    thisPage->setObjectName(QStringLiteral("hlpHelpOnThisPage"));
    help->addAction(QStringLiteral("&Contents Page"), this, [] { paths::OpenHelpPage(QStringLiteral("index.html")); });
    help->addAction(QStringLiteral("&Search Help Pages"), this, [] { paths::OpenHelpPage(QStringLiteral("search.html")); });
    help->addSeparator();
    help->addAction(QStringLiteral("&Online Support"), this, [] { pageCommands::OpenSupportPage(); })
        ->setObjectName(QStringLiteral("hlpHomePage"));
    help->addSeparator();
    help->addAction(QStringLiteral("&About Quillmaze"), this, [this] {
        AboutBox about(this);
        about.exec();
    })->setObjectName(QStringLiteral("hlpAbout"));

    for (QAction *title : menuBar()->actions()) menuTitles_.push_back({title, title->text()});
    // F10 opens the first menu with its first item chosen, as Alt and the title's letter does.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        QAction *first = menuBar()->actions().value(0);
        if (!first || !first->menu()) return;
        menuBar()->setActiveAction(first);
        QMenu *menu = first->menu();
        if (menu->isVisible() && !menu->activeAction())
            for (QAction *a : menu->actions())
                if (a->isEnabled() && a->isVisible() && !a->isSeparator()) {
                    menu->setActiveAction(a);
                    break;
                }
    });
}

void MainWindow::showMenuLetters(int page) {
    const QString shownFor = QString::number(page) + u' ' + finish_->text();
    if (shownFor == menuLettersShownFor_) return;
    menuLettersShownFor_ = shownFor;
    // The letters the step's controls and keys take: its buttons and options, the button row,
    // and the Alt keys of the window and of the step.
    QSet<QChar> taken;
    for (const QAbstractButton *b : pages_->widget(page)->findChildren<QAbstractButton *>())
        taken.insert(accessLetter(b->text()));
    for (const QAbstractButton *b : {back_, next_, finish_}) taken.insert(accessLetter(b->text()));
    for (const QShortcut *s : findChildren<QShortcut *>()) {
        const QKeyCombination key = s->key()[0];
        const QVariant onPage = s->property("page");
        if (key.keyboardModifiers() == Qt::AltModifier && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z &&
            (!onPage.isValid() || onPage.toInt() == page))
            taken.insert(QChar(char16_t(key.key())));
    }
    for (const MenuTitle &title : menuTitles_) {
        const QString shown =
            taken.contains(accessLetter(title.caption)) ? withoutAccessLetter(title.caption) : title.caption;
        if (title.action->text() != shown) title.action->setText(shown);
    }
}

void MainWindow::ShowAlterTool(alter::AlterToolId tool) {
    act([this, tool] {
        g().alterTool = tool;
        if (showAlterTools) showAlterTools();
    });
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
    connect(back_, &QPushButton::clicked, this,
            [this] { act([this] { main_->pressBack(); }, WhileWorking::OnTheCrawl); });
    connect(next_, &QPushButton::clicked, this, [this] { act([this] { main_->pressNext(); }); });
    connect(finish_, &QPushButton::clicked, this, [this] {
        // The second click of a double-click on Finish arrives once a small site is already built
        // and the button reads Restart: it would throw the new page and the settings away. A
        // click that comes within the double-click interval of the button becoming Restart is
        // taken for that second click.
        if (finishRestarts_ && withinADoubleClick(restartShown_)) return;
        act([this] { main_->pressFinish(); });
    });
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

void MainWindow::chooseQuoteLimit() {
    Globals &gl = g();
    if (!gl.wizard.limitQuotes) gl.wizard.setLimitQuotes(true, gl.flags);
    gl.flags.engineStale = true;
    main_->wizard().UpdateToolsMenu();
    refresh();
}

// ---- keyboard ----

void MainWindow::buildShortcuts() {
    // A key bound to a page is live only there; one without a page everywhere.
    auto add = [this](const QKeySequence &key, std::optional<WizardPage> page, const std::function<void()> &f,
                      WhileWorking whileWorking = WhileWorking::Refused) {
        auto *s = new QShortcut(key, this);
        connect(s, &QShortcut::activated, this, [this, f, whileWorking] { act(f, whileWorking); });
        if (page) {
            s->setProperty("page", pageNumber(*page));
            pageShortcuts_ << s;
        }
    };
    const auto create = WizardPage::CreateIndexes, finished = WizardPage::Finished;
    add(QKeySequence(Qt::Key_F5), create, [this] { if (go_->isEnabled()) main_->pressRebuild(); });
    add(QKeySequence(Qt::ALT | Qt::Key_G), create, [this] { if (go_->isEnabled()) main_->pressRebuild(); });
    add(QKeySequence(Qt::ALT | Qt::Key_S), create, [this] { if (skip_->isEnabled()) main_->pressStop(); },
        WhileWorking::OnTheCrawl);
    add(QKeySequence(Qt::ALT | Qt::Key_S), finished, [this] { if (save_->isEnabled()) searchOutputs::SaveSearchEngine(showTip); });
    add(QKeySequence(Qt::ALT | Qt::Key_P), finished, [this] {
        if (preview_->isEnabled()) previewOnce();
    });
    add(QKeySequence(Qt::ALT | Qt::Key_V), finished, [this] {
        if (viewHtml_->isEnabled()) viewHtmlOnce();
    });
    add(QKeySequence(Qt::ALT | Qt::Key_H), std::nullopt, [this] { pageCommands::HelpOnThisPage(main_->page()); });
    add(QKeySequence(Qt::ALT | Qt::Key_Right), std::nullopt, [this] { if (main_->buttons.next) main_->pressNext(); });
    add(QKeySequence(Qt::ALT | Qt::Key_Left), std::nullopt, [this] { if (back_->isEnabled()) main_->pressBack(); },
        WhileWorking::OnTheCrawl);
}

// ---- showing the state ----

void MainWindow::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    const Globals &gl = g();
    const WizardSettings &w = gl.wizard;
    const MainController &m = *main_;
    const ButtonStates &b = m.buttons;
    const int page = pageNumber(m.page());
    // While work runs (see MainController::Work) only what acts on a crawl stays enabled: the
    // crawl's page with Stop, and Back. Every other control waits for the work's end.
    const bool idle = !m.working();
    const bool crawl = m.crawling();

    setWindowTitle(m.caption);
    if (pages_->currentIndex() != page) pages_->setCurrentIndex(page);
    for (int i = 0; i < pages_->count(); ++i) pages_->widget(i)->setEnabled(idle || (crawl && i == page));
    back_->setEnabled(b.back && (idle || crawl));
    next_->setEnabled(b.next && idle);
    next_->setVisible(b.nextVisible);
    finish_->setEnabled(b.finish && idle);
    finish_->setText(b.finishCaption);
    // When the button last became one that restarts: a caption that changes while the button
    // cannot be pressed counts from the moment it can.
    if (finish_->isEnabled()) {
        const bool restart = b.finishCaption == QLatin1String("&Restart");
        if (restart && !finishRestarts_) restartShown_.start();
        finishRestarts_ = restart;
    }
    restart_->setEnabled(m.restartEnabled && idle);
    for (QShortcut *s : pageShortcuts_) s->setEnabled(s->property("page").toInt() == page);
    showMenuLetters(page);

    for (int i = 0; i < 10; ++i) {
        stepActions_[i]->setEnabled(m.viewMenu.enabled[i] && idle);
        stepActions_[i]->setChecked(m.viewMenu.checked[i]);
    }
    const ToolsMenuState &t = m.toolsMenu;
    rebuildEngine_->setEnabled(t.rebuildSearchEngine && idle);
    saveAction_->setEnabled(t.save && idle);
    previewAction_->setEnabled(t.preview && idle);
    viewHtmlAction_->setEnabled(t.viewHtml && idle);
    advancedSearchPage_->setEnabled(t.advancedSearchPage && idle);
    saveConfigAction_->setEnabled(t.saveConfiguration && idle);
    exportMenu_->setEnabled(t.exportMenu && idle);
    alterMenu_->setEnabled(t.alterIndexes && showAlterTools && idle);
    // The settings a crawl or a build reads are not changed under it.
    advancedAction_->setEnabled(bool(showAdvancedSettings) && idle);
    optionsAction_->setEnabled(bool(showOptions) && idle);
    advanced_->setEnabled(bool(showAdvancedSettings) && idle);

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
    progress_->refresh();
    go_->setEnabled(b.rebuild && idle);
    skip_->setEnabled(b.stop && (idle || crawl));
    // page 9
    size_->setText(m.sizeLabel);
    save_->setEnabled(b.save && idle);
    preview_->setEnabled(b.preview && idle);
    viewHtml_->setEnabled(b.viewHtml && idle);
    saveConfig_->setEnabled(b.saveConfig && idle);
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
        // The selection goes to the box in one change, as runs of rows: item by item, a list of
        // thousands (a folder added) took minutes, each change copying the selection so far.
        QItemSelection wanted;
        bool differs = false;
        int runStart = -1;
        for (int i = 0; i <= box->count(); ++i) {
            const bool on = i < box->count() && list.isSelected(i);
            if (i < box->count() && box->item(i)->isSelected() != on) differs = true;
            if (on && runStart < 0) runStart = i;
            if (!on && runStart >= 0) {
                wanted.select(box->model()->index(runStart, 0), box->model()->index(i - 1, 0));
                runStart = -1;
            }
        }
        if (differs) box->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    };
    show(pageListBox_, *pageList_, shownPageList_);
    show(excludeBox_, *excludeList_, shownExcludeList_);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    Globals &gl = g();
    main_->close();  // sets Closing: loops still running return at their next test
    // The index goes now or, while work that reads it runs, once that work has returned.
    if (!main_->working()) gl.index.clear();
    gl.flags.stopIndexing = true;
    if (httpControl().stillExecuting()) httpControl().cancel();
    if (!gl.flags.indexesStale && !gl.flags.engineStale) userSettings::AddRecentAddress();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    event->accept();
}

}  // namespace quill
