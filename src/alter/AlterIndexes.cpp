#include "alter/AlterIndexes.h"

#include "alter/Minimize.h"
#include "alter/SizeTools.h"
#include "settings/Globals.h"
#include "settings/IndexScans.h"
#include "settings/PathRoutines.h"
#include "settings/TextRoutines.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <limits>

namespace quill::alter {

namespace {

const std::array<QString, AlterToolCount + 1> &toolNames() {
    static const std::array<QString, AlterToolCount + 1> names{
        QString(),
        QStringLiteral("Specify Maximum Size of Search Engine"),
        QStringLiteral("Specify Number of Characters to Index Per Page"),
        QStringLiteral("Remove Duplicate Words"),
        QStringLiteral("Remove All Text"),
        QStringLiteral("Remove Text Phrase"),
        QStringLiteral("Find and Replace"),
        QStringLiteral("Remove Stop Words from Stop List"),
        QStringLiteral("Remove Small Words"),
        QStringLiteral("Remove Large Words"),
        QStringLiteral("Convert Absolute Links to Relative"),
        QStringLiteral("Convert Relative Links to Absolute"),
        QStringLiteral("Import Search Engine Indexes"),
    };
    return names;
}

constexpr int CharsBoxLength = 9;

QString digitsOnly(const QString &text) {
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

}  // namespace

QString alterToolName(int n) {
    return n >= 1 && n <= AlterToolCount ? toolNames()[n] : QString();
}

int alterToolNumber(const QString &itemText) {
    for (int n = 1; n <= AlterToolCount; ++n)
        if (toolNames()[n] == itemText) return n;
    return 0;
}

int ToolInputs::charsValue() const {
    const auto v = text::NumericValue(chars);
    if (!v) return 0;
    return roundToInt32(*v).value_or(0);
}

AlterIndexesModel::AlterIndexesModel(int alterTool, AlterHooks hooks, const AlterToolTable &table)
    : table_(table), hooks_(std::move(hooks)) {
    // Without hooks of their own, the file dialogs are the program's common ones.
    if (!hooks_.chooseOpenFile)
        hooks_.chooseOpenFile = [](const QString &filter) {
            const auto port = g().ports.files;
            const QStringList files = port ? port->openFiles(QString(), filter, QString(), false)
                                           : QStringList();
            return files.isEmpty() ? QString() : files.first();
        };
    if (!hooks_.chooseSaveFile)
        hooks_.chooseSaveFile = [](const QString &filter, const QString &name) {
            const auto port = g().ports.files;
            return port ? port->saveFile(QString(), filter, name) : QString();
        };
    stopList_.hooks.chooseOpenFile = hooks_.chooseOpenFile;
    stopList_.hooks.chooseSaveFile = hooks_.chooseSaveFile;
    stopList_.hooks.showAddStopWord = hooks_.showAddStopWord;
    stopList_.hooks.showResetStopList = hooks_.showResetStopList;
    if (table_.builtInStopList) stopList_.load(table_.builtInStopList(2));
    // From here on every change of the list sets the two buttons while tool 7 is shown.
    stopList_.hooks.onListChanged = [this] {
        if (tool_ == ToolStopWords) checkStopListButtons();
    };
    chooseTool(alterTool);
    stopList_.changed = false;
    if (table_.calculateBaseSize) sizes_ = table_.calculateBaseSize();
}

AlterIndexesModel::IndexItemTops AlterIndexesModel::placeIndexItems(int top) {
    IndexItemTops t{};
    t.label = top;
    t.title = t.label + 285;
    t.url = t.title + 300;
    t.description = t.url + 300;
    t.body = t.description + 300;
    return t;
}

void AlterIndexesModel::chooseItem(const QString &itemText) {
    if (const int n = alterToolNumber(itemText)) chooseTool(n);
}

void AlterIndexesModel::chooseTool(int n) {
    if (n < 1 || n > AlterToolCount) return;
    tool_ = n;
    Panel p;
    p.optionText = QStringLiteral("None.");
    int indexTop = 0;  // 0: field boxes hidden
    bool untickUrl = false;
    switch (n) {
    case ToolMaximumSize:
        p.optionText = QStringLiteral("Maximum size of search engine:");
        p.charsVisible = p.maximumVisible = true;
        p.charsUnit = QStringLiteral("KB");
        break;
    case ToolCharsPerPage:
        p.optionText = QStringLiteral("Maximum number of characters to index per page:");
        p.charsVisible = p.maximumVisible = true;
        p.charsUnit = QStringLiteral("Characters");
        break;
    case ToolDuplicateWords:
        p.optionText = QStringLiteral("Remove all duplicate words from body text.");
        p.caseVisible = true;
        break;
    case ToolRemoveAllText:
        p.optionVisible = false;
        indexTop = 360;
        untickUrl = true;
        break;
    case ToolRemovePhrase:
        p.optionText = QStringLiteral("Text Phrase:");
        p.removeVisible = true;
        indexTop = 1000;
        break;
    case ToolFindReplace:
        p.optionText = QStringLiteral("Find:");
        p.removeVisible = p.replaceVisible = true;
        p.applyCaption = QStringLiteral("Replace");
        indexTop = 1635;
        break;
    case ToolStopWords:
        p.optionVisible = false;
        p.stopListVisible = true;
        break;
    case ToolSmallWords:
    case ToolLargeWords:
        p.optionText = n == ToolSmallWords ? QStringLiteral("Remove words this size or smaller:")
                                           : QStringLiteral("Remove words this size or larger:");
        p.charsVisible = true;
        p.charsUnit = QStringLiteral("Characters");
        indexTop = 1200;
        untickUrl = true;
        break;
    case ToolAbsoluteToRelative:
        p.note1Visible = true;
        p.applyCaption = QStringLiteral("Convert");
        break;
    case ToolRelativeToAbsolute:
        p.applyCaption = QStringLiteral("Convert");
        break;
    case ToolImport:
        p.optionText = QStringLiteral("Import and Merge previously exported Quillmaze Indexes.");
        p.applyCaption = QStringLiteral("Import");
        break;
    }
    if (indexTop) {
        p.indexItemsVisible = true;
        p.indexItemsTop = indexTop;
        fieldEnabled = {true, true, true, true};
        if (untickUrl) {
            inputs_.fields[0] = false;
            fieldEnabled[0] = false;
        }
    }
    panel_ = p;

    // The boxes are emptied before the buttons are set, so the buttons show the tool's state.
    inputs_.remove.clear();
    inputs_.replace.clear();
    inputs_.chars.clear();
    if (n == ToolMaximumSize)
        maximumText = QStringLiteral("Up to ? characters will be indexed from each page.");
    else if (n == ToolCharsPerPage)
        maximumText = QStringLiteral("Maximum search.html size will be ? KB");

    switch (n) {
    case ToolDuplicateWords:
    case ToolRemoveAllText:
        testEnabled = applyEnabled = true;
        break;
    case ToolStopWords:
        checkStopListButtons();
        break;
    case ToolAbsoluteToRelative:
        testEnabled = true;
        applyEnabled = indexScans::AnyLocalFilePages();
        break;
    case ToolRelativeToAbsolute:
        testEnabled = true;
        applyEnabled = indexScans::AnyRelativePages();
        break;
    case ToolImport:
        testEnabled = false;
        applyEnabled = true;
        break;
    default:
        checkTextButtons();
        break;
    }
}

QString AlterIndexesModel::maximumSizeEstimate(const QString &chars, const SizeBaseline &sizes,
                                               int pages, const WrittenPage *page) {
    ToolInputs in;
    in.chars = chars;
    qint64 limit = 0;
    if (page) {
        const MinimizeModel::SizeFit fit = fitWrittenPage(*page, in.charsValue());
        // A page that fits whole keeps every body: the longest is kept whole too.
        limit = fit.kind == MinimizeModel::SizeFit::Unreachable ? 0 : fit.limit;
    } else {
        limit = maximumSizeLimit(in.charsValue(), sizes.baseSize, pages);
    }
    if (limit >= 1)
        return QStringLiteral("Up to %1 characters will be indexed from each page.").arg(limit);
    return QStringLiteral("Up to ? characters will be indexed from each page.");
}

QString AlterIndexesModel::charsPerPageEstimate(const QString &chars, const SizeBaseline &sizes,
                                                int pages, const WrittenPage *page) {
    ToolInputs in;
    in.chars = chars;
    const QString text = QStringLiteral("Maximum search.html size will be %1 KB");
    if (page) {
        // Tool 2 cuts nothing for 0: no page of that size is made.
        if (in.charsValue() >= 1) return text.arg(CharsToKB(page->bytesAt(in.charsValue())));
    } else if (const auto kb = charsPerPageSizeKB(in.charsValue(), sizes.baseSize, pages)) {
        return text.arg(*kb);
    }
    return text.arg(QStringLiteral("?"));
}

std::shared_ptr<const WrittenPage> AlterIndexesModel::writtenPage() {
    if (!pageMeasured_ && table_.measurePage) {
        pageMeasured_ = true;
        if (const std::optional<qint64> bytes = table_.measurePage())
            page_ = std::make_shared<const WrittenPage>(*bytes, g().index);
    }
    return page_;
}

void AlterIndexesModel::setCharsText(const QString &text) {
    // Like a text box, setting the text it already holds raises no change.
    if (text.left(CharsBoxLength) == inputs_.chars) return;
    inputs_.chars = text.left(CharsBoxLength);
    if (tool_ == ToolMaximumSize || tool_ == ToolCharsPerPage) {
        if (!numberFilterActive_) {
            // Only digits stay in the box; writing them back raises no second estimate.
            numberFilterActive_ = true;
            inputs_.chars = digitsOnly(inputs_.chars);
            numberFilterActive_ = false;
            const int pages = g().index.count();
            if (inputs_.chars.isEmpty())
                maximumText = tool_ == ToolMaximumSize
                                  ? QStringLiteral("Up to ? characters will be indexed from each page.")
                                  : QStringLiteral("Maximum search.html size will be ? KB");
            else
                maximumText = tool_ == ToolMaximumSize
                                  ? maximumSizeEstimate(inputs_.chars, sizes_, pages, writtenPage().get())
                                  : charsPerPageEstimate(inputs_.chars, sizes_, pages, writtenPage().get());
        }
    }
    if (tool_ == ToolMaximumSize || tool_ == ToolCharsPerPage || tool_ == ToolSmallWords ||
        tool_ == ToolLargeWords)
        checkTextButtons();
}

void AlterIndexesModel::setRemoveText(const QString &text) {
    if (text == inputs_.remove) return;
    inputs_.remove = text;
    checkTextButtons();
}

void AlterIndexesModel::setFieldTicked(int box, bool on) {
    if (box < 0 || box > 3) return;
    inputs_.fields[box] = on;
}

void AlterIndexesModel::checkTextButtons() {
    testEnabled = applyEnabled = !inputs_.remove.isEmpty() || !inputs_.chars.isEmpty();
}

void AlterIndexesModel::checkStopListButtons() {
    testEnabled = applyEnabled = !stopList_.isEmpty();
}

void AlterIndexesModel::setRunning(bool on) {
    running_ = on;
    if (on) cancelled_ = false;
    if (onRunningChanged) onRunningChanged();
}

bool AlterIndexesModel::run(const ToolRoutine &routine, bool inPlace, bool keep) {
    setRunning(true);
    const auto done = qScopeGuard([this] { setRunning(false); });
    inputs_.stopList = stopList_.entries();
    inputs_.baseSize = sizes_.baseSize;
    inputs_.pageBytes = sizes_.pageBytes;
    inputs_.page = tool_ == ToolMaximumSize || tool_ == ToolCharsPerPage ? writtenPage() : nullptr;
    // The run keeps what the boxes held at the press, whatever they show meanwhile.
    const ToolInputs in = inputs_;
    // Copying the table copies only its list: the texts are shared until the tool changes one.
    IndexTable work = g().index;
    ToolContext ctx{inPlace ? g().index : work, in, hooks_, ToolTurns(turnEvery)};
    ctx.turns.progress = [this](int page, int pages) {
        if (onProgress) onProgress(page, pages);
    };
    const auto stop = [this] { return cancelled_ || g().flags.closing; };
    ctx.turns.cancelled = stop;
    // A tool that works on the index itself through a dialog of its own has had that dialog's
    // say (a Cancel of this dialog while the converter fills its list does not undo what the
    // converter's OK then did): what it did stands, and its boxes show as it goes.
    if (inPlace) {
        routine(ctx);
        return true;
    }
    HeldReports reports;
    routine(ctx);
    if (ctx.turns.stopped() || stop()) return false;
    if (onProgress) onProgress(ctx.index.count(), ctx.index.count());
    // A cancel given as the pass ended drops its result, with its result box.
    if (!takeLastInput(stop)) return false;
    if (keep) g().index = std::move(work);
    reports.show();
    return true;
}

bool AlterIndexesModel::takeLastInput(const std::function<bool()> &stop) {
    // A turn as every other: the window shows its state and its events run.
    pumpEvents();
    if (stop()) return false;
    // What the window system delivers in parts, or after that turn's round, still counts: events
    // keep running while a round finds some waiting, and while a click is under way (its press
    // taken, its release to come) for at most LastInputWaitMs.
    const QDeadlineTimer deadline(LastInputWaitMs);
    while (auto *dispatcher = QAbstractEventDispatcher::instance()) {
        const bool ran = dispatcher->processEvents(QEventLoop::AllEvents);
        if (stop()) return false;
        if (deadline.hasExpired()) break;
        if (ran) continue;
        if (!inputUnderWay || !inputUnderWay()) break;
        QThread::msleep(2);
    }
    return true;
}

void AlterIndexesModel::pressTest() {
    if (!testEnabled || tool_ < 1 || running_) return;
    if (const ToolRoutine &test = table_.tools[tool_].test) run(test, false, false);
}

bool AlterIndexesModel::pressApply() {
    if (!applyEnabled || tool_ < 1 || running_) return false;
    const ToolEntry &entry = table_.tools[tool_];
    if (entry.apply && !run(entry.apply, entry.inPlace, true)) return false;
    // The pages have changed: so has the page they make.
    page_.reset();
    pageMeasured_ = false;
    // Whatever the tool did (also nothing, or a cancelled converter), the page is rebuilt
    // from the indexes as they are now, and the tree editor drops a field it may show stale.
    g().flags.engineStale = true;
    if (hooks_.checkLastPage) hooks_.checkLastPage();
    if (hooks_.refreshTreeEditor) hooks_.refreshTreeEditor();
    return true;
}

void AlterIndexesModel::pressHelp() {
    paths::OpenHelpPage(QStringLiteral("alterindexes.html"));
}

}  // namespace quill::alter
