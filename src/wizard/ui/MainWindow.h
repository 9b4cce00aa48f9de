// MainWindow: the wizard's window. Eleven page frames on top of each other, the Back, Next and
// Finish row, the File, View, Search Engine and Help menus. It shows the state of the
// display-free MainController and forwards every press to it; nothing here decides what a
// button does.
#pragma once

#include "settings/Globals.h"
#include "wizard/MainController.h"
#include "wizard/PageLists.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QShortcut;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace quill {

namespace ui {
class ProgressList;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    MainController &controller() { return *main_; }

    // Shows the controller's and the project's state in the widgets.
    void refresh();
    // The place of the index tree editor on "9 - View and Edit Indexes".
    QWidget *treeEditorHolder() const { return treeHolder_; }
    // The Export submenu and "Create Advanced Search Page..." of the Search Engine menu; their
    // commands are connected by the export module. Their enabled state follows the menu state.
    QMenu *exportMenu() const { return exportMenu_; }
    QAction *advancedSearchPageAction() const { return advancedSearchPage_; }
    // The formatting rows (1..9) selected in the list of "7 - Font Formatting".
    QList<int> selectedFormattingRows() const;

    // Dialogs other modules provide. A command whose dialog is not set stays disabled.
    std::function<QStringList()> folderScan;                 // the paths of a folder's files
    std::function<QString(const QString &caption)> askAddress;  // "cancel" when cancelled
    std::function<void()> showAlterTools;     // AlterIndexesDialog on g().alterTool
    std::function<void()> showAdvancedSettings;
    std::function<void()> showOptions;
    std::function<void()> showFontDialog;        // FontFormatModel on the selected rows
    std::function<void()> showBackgroundDialog;  // BackgroundFormatModel on row 9
    // The tip dialogs; set to a dialog by default, tests replace it.
    std::function<void(const QString &key)> showTip;

    // The Alter Indexes command of the Search Engine menu (tool 1..12).
    void ShowAlterTool(alter::AlterToolId tool);
    void AddFolderPages();
    void AddExcludeFolder();
    void AddInternetPage();
    void AddExcludeURL();

protected:
    void closeEvent(class QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildPages();
    QWidget *buildMethodPage();
    QWidget *buildPageListPage();
    QWidget *buildAddressPage();
    QWidget *buildScopePage();
    QWidget *buildWindowPage();
    QWidget *buildSettingsPage();
    QWidget *buildFormattingPage();
    QWidget *buildProgressPage();
    QWidget *buildTreePage();
    QWidget *buildFinishedPage();
    QWidget *buildTemplatesPage();
    void buildShortcuts();
    // The menu titles' access letters on `page`: a title whose letter a control or Alt key of the
    // step takes shows none there, so that Alt and the letter do one thing.
    void showMenuLetters(int page);

    // A press forwarded to the controller, then the view brought up to date. The press holds a
    // MainController::Work while it runs; one that arrives while other work runs is refused,
    // unless it is one that acts on a crawl (Stop, Back) and a crawl is under way.
    enum class WhileWorking { Refused, OnTheCrawl };
    void act(const std::function<void()> &f, WhileWorking whileWorking = WhileWorking::Refused);
    // Preview and View HTML start a program and return at once, so the second click of a
    // double-click (or a held key's repeat) would start it again: a press that comes within the
    // double-click interval of the end of the last one that opened is taken for part of it.
    // `last` is that command's own clock. Called within a press (act).
    static void openOnce(QElapsedTimer &last, const std::function<void()> &open);
    // Preview and View HTML as the button, the menu item and the key each start them.
    void previewOnce();
    void viewHtmlOnce();
    void refreshLists();
    void progressContextMenu(const QPoint &at);
    // Typing or pasting in the quote box chooses "Limit Quotes" and marks the page for rebuild.
    void chooseQuoteLimit();
    void changeFormatting(bool doubleClick);
    QString askAddressOr(const QString &caption);

    std::unique_ptr<MainController> main_;
    std::unique_ptr<PageList> pageList_;
    std::unique_ptr<ExcludeList> excludeList_;
    bool refreshing_ = false;
    // Whether the Finish button, when it could last be pressed, read Restart, and since when.
    bool finishRestarts_ = false;
    QElapsedTimer restartShown_;
    QElapsedTimer previewOpened_, viewHtmlOpened_;
    QStringList shownPageList_, shownExcludeList_;

    QStackedWidget *pages_ = nullptr;
    QPushButton *back_ = nullptr, *next_ = nullptr, *finish_ = nullptr;
    QAction *restart_ = nullptr;
    QActionGroup *steps_ = nullptr;
    std::array<QAction *, 10> stepActions_{};
    QAction *rebuildEngine_ = nullptr, *saveAction_ = nullptr, *previewAction_ = nullptr,
            *viewHtmlAction_ = nullptr, *advancedSearchPage_ = nullptr, *saveConfigAction_ = nullptr,
            *advancedAction_ = nullptr, *optionsAction_ = nullptr;
    QMenu *exportMenu_ = nullptr, *alterMenu_ = nullptr;
    QList<QShortcut *> pageShortcuts_;  // enabled only on their page, so mnemonics elsewhere work
    struct MenuTitle {
        QAction *action;
        QString caption;  // with its access letter
    };
    std::vector<MenuTitle> menuTitles_;
    QString menuLettersShownFor_;  // the page and the Finish caption the titles' letters were set for

    // page 0
    std::array<QRadioButton *, 3> method_{};
    QLineEdit *configPath_ = nullptr;
    // page 1
    QListWidget *pageListBox_ = nullptr;
    QPushButton *addFile_ = nullptr, *addFolder_ = nullptr, *addUrl_ = nullptr, *remove_ = nullptr,
                *up_ = nullptr, *down_ = nullptr;
    // page 2
    QComboBox *address_ = nullptr;
    QCheckBox *relativeLinks_ = nullptr;
    QComboBox *defaultFile_ = nullptr;
    // page 3
    std::array<QRadioButton *, 3> scope_{};
    QListWidget *excludeBox_ = nullptr;
    QPushButton *excludeAddFile_ = nullptr, *excludeAddUrl_ = nullptr, *excludeAddFolder_ = nullptr,
                *excludeRemove_ = nullptr, *edit_ = nullptr, *mark_ = nullptr;
    // page 4
    QRadioButton *sameWindow_ = nullptr, *newWindow_ = nullptr, *frameWindow_ = nullptr;
    QLineEdit *frameName_ = nullptr;
    std::array<QRadioButton *, 4> clickAction_{};
    QLineEdit *newWindowName_ = nullptr;
    // page 5
    std::array<QCheckBox *, 4> indexed_{}, searched_{};
    QRadioButton *limitQuotes_ = nullptr, *noQuotes_ = nullptr;
    QLineEdit *quoteCount_ = nullptr;
    QCheckBox *matchDetails_ = nullptr;
    QPushButton *advanced_ = nullptr;
    // page 6
    QTreeWidget *formatting_ = nullptr;
    QPushButton *change_ = nullptr, *changeAll_ = nullptr;
    // page 7
    QLabel *status_ = nullptr;
    QToolButton *go_ = nullptr, *skip_ = nullptr;
    ui::ProgressList *progress_ = nullptr;
    // page 8
    QWidget *treeHolder_ = nullptr;
    // page 9
    QLabel *size_ = nullptr;
    QPushButton *save_ = nullptr, *preview_ = nullptr, *viewHtml_ = nullptr;
    QToolButton *saveConfig_ = nullptr;
    // page 10
    QLineEdit *resultsTemplate_ = nullptr, *searchTemplate_ = nullptr, *resultsStylesheet_ = nullptr,
              *searchStylesheet_ = nullptr;
    QToolButton *resultsEdit_ = nullptr, *resultsTick_ = nullptr, *searchEdit_ = nullptr,
                *searchTick_ = nullptr;

    // Last, so they go first: the ports point at this window.
    std::unique_ptr<PortsInForce> ports_;
};

}  // namespace quill
