// The project as data: every choice of the wizard's pages, the formatting rows, the advanced
// settings and the index. The window binds to these fields; the configuration reader, the
// indexer and the generator read and write them directly.
#pragma once

#include "settings/Hook.h"
#include "settings/StoredText.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace quill {

// Where the results appear (step 4). The numbers are the option buttons' indexes.
enum class ResultsWindow { Same = 0, New = 1, Frame = 5 };

// What a clicked result does (step 4).
enum class ClickAction { Default = 0, BreakOut = 1, NewWindow = 2, Named = 3 };

// The crawl scope (step 3).
enum class CrawlScope { ThisDomain = 0, ThisFolderAndBelow = 1, AllPages = 2 };

// Step 1: how the pages are chosen.
enum class IndexMethod { WholeSite = 0, IndividualPages = 1, OpenConfiguration = 2 };

// The four page elements, in the order of the index-and-display and search boxes.
enum Element { Title = 0, Description = 1, Url = 2, Content = 3 };

class RunFlags;

// One typed field per wizard control. Setters run what the control's change handler does
// (stale flags and the couplings between boxes); plain field writes do not.
class WizardSettings {
public:
    // Step 1
    IndexMethod method = IndexMethod::WholeSite;
    QString configPath;
    QStringList pageList;

    // Step 2
    QString startAddress;
    QStringList recentAddresses;  // the address box's list, newest first
    bool useRelativeLinks = true;
    QString defaultFile = QStringLiteral("index.html");
    bool relativeLinksAutoSet = false;

    // Step 3
    CrawlScope scope = CrawlScope::ThisDomain;
    QStringList excludeList;

    // Step 4
    ResultsWindow resultsWindow = ResultsWindow::Same;
    QString frameName;
    ClickAction clickAction = ClickAction::Default;
    QString newWindowName;
    bool breakOutSuggested = false;

    // Step 5
    std::array<bool, 4> indexed{true, true, true, true};
    std::array<bool, 4> searched{true, true, true, true};
    QString quoteCount = QStringLiteral("3");
    bool limitQuotes = true;       // "Limit Quotes for Each Page:" rather than "Don't Show Quotes"
    bool showMatchDetails = true;  // quote count and match details for each page

    // Step 6
    QString searchTemplate;
    QString resultsTemplate;
    QString searchStylesheet;
    QString resultsStylesheet;

    // Change handlers of the controls.
    void setMethod(IndexMethod m, RunFlags &flags);
    void setConfigPath(const QString &path);
    void setStartAddress(const QString &address, RunFlags &flags);
    void setUseRelativeLinks(bool on, RunFlags &flags);
    void setScope(CrawlScope s, RunFlags &flags);
    void setResultsWindow(ResultsWindow w, RunFlags &flags);
    void setFrameName(const QString &name, RunFlags &flags);
    void setClickAction(ClickAction a, RunFlags &flags);
    void setNewWindowName(const QString &name, RunFlags &flags);
    // The coupling alone (a searched element is always indexed), and the boxes' handlers, which
    // also set the stale flags and update the menus.
    void setIndexed(Element e, bool on);
    void setSearched(Element e, bool on);
    void setIndexed(Element e, bool on, RunFlags &flags);
    void setSearched(Element e, bool on, RunFlags &flags);
    void setLimitQuotes(bool on, RunFlags &flags);
    void setShowMatchDetails(bool on, RunFlags &flags);
    // The four template and stylesheet boxes of step 6.
    void setSearchTemplate(const QString &text, RunFlags &flags);
    void setResultsTemplate(const QString &text, RunFlags &flags);
    void setSearchStylesheet(const QString &text, RunFlags &flags);
    void setResultsStylesheet(const QString &text, RunFlags &flags);
    // The quote box losing the focus: anything but a whole number 1..99 becomes "3".
    void validateQuoteCount();
    // Default values of every control, as when the window is created.
    void reset();
    bool operator==(const WizardSettings &) const = default;

    static QStringList defaultFileChoices();
};

// The nine rows of the formatting list, in their fixed order (rows 1 to 9).
class FormattingRows {
public:
    struct Row {
        QString item;
        QString setting = QStringLiteral("Preset");  // "Preset", "None", "Style" or "Specify"
        QString details;
    };
    static constexpr int Count = 9;
    static const std::array<const char *, Count> &itemNames();

    FormattingRows();
    void reset();                    // all nine "Preset" with empty details
    Row &row(int n);                 // 1-based
    const Row &row(int n) const;
    bool operator==(const FormattingRows &) const = default;
    std::array<Row, Count> rows;
};
inline bool operator==(const FormattingRows::Row &a, const FormattingRows::Row &b) {
    return a.item == b.item && a.setting == b.setting && a.details == b.details;
}

// The whole value (half to even) of a decimal number, when it lies from lowest to highest.
std::optional<int> WholeNumberIn(const QString &text, int lowest, int highest);

// The 54 advanced settings, numbered 1 to 54, and the three result settings beside them.
class AdvancedSettings {
public:
    static constexpr int Count = 54;
    // The settings by what each is. The numbers are the keys of the configuration file
    // ([AdvancedSetting:n]) and the rows of the Advanced Settings dialog: they never change.
    enum Setting : int {
        NumberResults = 1,
        WildcardSearch = 2,
        QuoteLength = 3,
        QuoteMarks = 4,
        QuoteDots = 5,
        MetaKeywords = 6,
        MetaRating = 7,
        MetaGenerator = 8,
        MetaAuthor = 9,
        DublinCoreTitle = 10,
        DublinCoreCreator = 11,
        DublinCoreSubject = 12,
        DublinCoreDescription = 13,
        DublinCorePublisher = 14,
        DublinCoreContributor = 15,
        DublinCoreDate = 16,
        DublinCoreType = 17,
        DublinCoreFormat = 18,
        DublinCoreIdentifier = 19,
        DublinCoreSource = 20,
        DublinCoreLanguage = 21,
        DublinCoreRelation = 22,
        DublinCoreCoverage = 23,
        DublinCoreRights = 24,
        NewWindowWidth = 25,
        NewWindowHeight = 26,
        NewWindowSizeable = 27,
        NewWindowMenubar = 28,
        NewWindowToolbar = 29,
        NewWindowLocation = 30,
        NewWindowDirectories = 31,
        NewWindowStatusBar = 32,
        NewWindowScrollbars = 33,
        DescriptionLabel = 34,
        SearchThisSiteLabel = 35,
        EngineDescription = 36,
        SearchAgainLink = 37,
        CloseWindowLink = 38,
        YouSearchedFor = 39,
        PagesFoundCount = 40,
        EncryptScript = 41,
        EncryptionWord = 42,
        AbsoluteLinks = 43,
        WebsiteAddress = 44,
        IncludeDoctype = 45,
        Doctype = 46,
        DescriptionMeta = 47,
        CaseSensitive = 48,
        MaxPagesShown = 49,
        FollowOptionValues = 50,
        DocumentTitle = 51,
        DocumentSubject = 52,
        WwwSameDomain = 53,
        MetaRobots = 54,
    };
    static_assert(MetaRobots == Count);
    AdvancedSettings() { setDefaults(); }

    QString &operator[](int n) { return values[n]; }
    const QString &operator[](int n) const { return values[n]; }
    // A switch is on only for the exact text "Yes".
    bool isOn(int n) const { return values[n] == QLatin1String("Yes"); }
    static QString defaultValue(int n);
    // What setting n takes, in words for a message ("Yes or No", "a number from 0 to 10000");
    // empty for a free text. allows() tells whether a value is one of them.
    static QString allowedValues(int n);
    static bool allows(int n, const QString &value);
    // Every letter of the encryption word appears in each of the script's names, so a long word
    // makes a long page: longer words are refused.
    static constexpr int MaxEncryptionWordLength = 32;
    // The word the script's names are made from: the encryption word when it has 8 to
    // MaxEncryptionWordLength characters, else "<default>" (the program's own names).
    static QString EncryptionRoot(const QString &word);
    // Writes the 54 defaults; leaves the sort and search settings alone.
    void setDefaults();
    // What a new configuration has for SortMode, SortPosition and SearchModeSetting.
    void resetSortAndSearch();

    std::array<QString, Count + 1> values;  // slot 0 unused
    int sortMode = 0;                          // 0 default order, 1 no sorting, 2 custom
    std::array<int, 4> sortPosition{0, 1, 2, 3};  // title, description, URL, content
    int searchMode = 0;                        // 0 phrase, 1 any word, 2 all words
};

// The indexed pages: one record of five texts per page, pages numbered 1 to count().
class IndexTable {
public:
    static constexpr int MaxPages = 32767;
    enum Field { Key = 0, Url = 1, Title = 2, Description = 3, Content = 4 };
    using Record = std::array<StoredText, 5>;

    int count() const { return int(pages.size()); }
    bool isFull() const { return count() >= MaxPages; }
    Record &page(int n) { return pages[n - 1]; }
    const Record &page(int n) const { return pages[n - 1]; }
    StoredText &field(int n, Field f) { return pages[n - 1][f]; }
    const StoredText &field(int n, Field f) const { return pages[n - 1][f]; }
    // Appends a record; false when the table is full.
    bool append(const Record &r);
    void clear() { pages.clear(); }
    // A page the user removed keeps its place with fields 1 to 4 empty.
    static bool isRemoved(const Record &r) { return r[Key] == QLatin1String("(removed)"); }
    bool operator==(const IndexTable &) const = default;

    QList<Record> pages;
};

// Where the crawl of the indexes stands.
enum class IndexState { Idle, Indexing, Finished, Cancelling };

// The program-wide run flags.
class RunFlags {
public:
    bool indexesStale = true;
    bool engineStale = false;
    IndexState indexState = IndexState::Idle;
    bool batchRun = false;
    bool closing = false;
    bool stopIndexing = false;
    bool restartRequested = false;
    bool finishRun = false;
    bool navigateActive = false;
    bool treeRebuildPending = false;
    bool configOpened = true;
    bool configLoaded = false;
    bool individualPages = false;
    bool advancedPageMode = false;
    bool errorOccurred = false;

    // Raised after a change of an input that the View and Search Engine menus depend on.
    Hook<> onMenusChanged;
    void menusChanged() const { onMenusChanged(); }

    // True when a running crawl or build must give up.
    bool shouldStop() const { return closing || stopIndexing || restartRequested || indexState != IndexState::Indexing; }
};

}  // namespace quill
