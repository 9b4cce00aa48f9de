// The "Alter Indexes" dialog without a display: the twelve tools, the panel each tool shows,
// the number and phrase boxes, the Test and apply presses, and what follows every apply. A
// window shows this state and forwards presses; tests press the same handlers.
//
// How a tool plugs in: a tool is a pair of routines (Test, apply) of type ToolRoutine. Each
// takes a ToolContext (the pages, what the dialog's boxes hold, the window hooks), works on
// ctx.index and shows its own report (Report(), ToolReports.h). The pairs are listed in one table,
// alterToolTable() in AlterToolTable.cpp: whoever writes a tool adds its line there, and its
// routines in a file named after the tool. An empty routine makes the button do nothing.
#pragma once

#include "alter/SizeBaseline.h"
#include "alter/StopListEditor.h"
#include "alter/ToolReports.h"
#include "alter/ToolTurns.h"
#include "generator/PageWrite.h"
#include "settings/AlterToolId.h"
#include "settings/Project.h"
#include "settings/TextRoutines.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quill::alter {


// The item of the tool list for tool n (1..12); empty for any other n.
QString alterToolName(int n);
// The tool whose item text this is; 0 when the text names none.
int alterToolNumber(const QString &itemText);

// What the window around the dialog does for it. Every hook may be empty: then that step is
// left out (tests fill only what they look at).
struct AlterHooks {
    // After every apply, in this order: bring the wizard's last page up to date, then (when the
    // tree editor shows a field) select that field's page node so the editor is emptied.
    std::function<void()> checkLastPage;
    std::function<void()> refreshTreeEditor;
    // Tool 10 and tool 11 open their converter dialogs modally.
    std::function<void()> showLinkConverter;
    std::function<void()> showRelativeToAbsolute;
    // File dialogs with a filter ("Text Files *.txt|*.txt|All Files|*.*"); an empty answer
    // means cancelled. The save dialog proposes `name` and asks before overwriting. Left
    // empty, the program's file-dialog port answers.
    std::function<QString(const QString &filter)> chooseOpenFile;
    std::function<QString(const QString &filter, const QString &name)> chooseSaveFile;
    // The dialog hides itself (the import does so before its report).
    std::function<void()> hideDialog;
    // The main window's index tree: build it from IndexTable when it has no nodes; add a node
    // for page n (the import appends pages).
    std::function<bool()> treeHasNodes;
    std::function<void()> buildTreeNodes;
    std::function<void(int page)> addTreeNode;
    // The stop list's two small dialogs (add a word, choose a built-in list).
    std::function<void(StopListEditor &)> showAddStopWord;
    std::function<void(StopListEditor &)> showResetStopList;
};

// The search page as it will be written from the pages as they stand: its bytes, and what
// cutting the page bodies takes off them. The size tools fit and tell sizes by it.
struct WrittenPage {
    WrittenPage(qint64 bytes, const IndexTable &index) : bytes(bytes), cuts(index.pages) {}
    // The page with every body cut to `limit` characters, as the tools cut it.
    qint64 bytesAt(qsizetype limit) const { return bytes - cuts.savedAt(limit); }
    qint64 bytes;
    script::ContentCutSizes cuts;
};

// What a tool reads from the dialog when it runs.
struct ToolInputs {
    QString chars;    // the number box (tools 1, 2, 8, 9)
    QString remove;   // the phrase or find box (tools 5, 6)
    QString replace;  // the replacement box (tool 6)
    // The field boxes URL, Title, Description, Body Text; box k-1 selects field k.
    FieldChoice fields = BodyTextOnly;
    bool caseSensitive = false;
    QStringList stopList;  // the entries of the stop list, in list order
    int baseSize = 0;
    qint64 pageBytes = -1;  // the last generated page as written (SizeBaseline)
    // The page the pages make when the run begins (tools 1 and 2); without it the size baseline's
    // estimates stand in.
    std::shared_ptr<const WrittenPage> page;

    bool ticked(IndexTable::Field f) const { return f >= 1 && f <= 4 && fields[f - 1]; }
    // The number box read as a signed 32-bit number; 0 when it holds no such number.
    int charsValue() const;
};

struct ToolContext {
    IndexTable &index;
    const ToolInputs &in;
    AlterHooks &hooks;
    // The pass's turns: the dialog shows their progress and cancels through them. A tool whose
    // pass stopped reports nothing.
    ToolTurns turns{};
};

using ToolRoutine = std::function<void(ToolContext &)>;
struct ToolEntry {
    ToolRoutine test;
    ToolRoutine apply;
    // The apply opens a dialog of its own that changes the index itself (the link converters,
    // the import). Every other apply runs on a copy of the index, which takes the index's place
    // only when the run ends uncancelled; a Test always reads a copy.
    bool inPlace = false;
};

// Every tool's routines and the services the dialog takes from the tools' files.
struct AlterToolTable {
    std::array<ToolEntry, AlterToolCount + 1> tools;  // slot 0 unused
    // The size baseline of the current pages and generated page.
    std::function<SizeBaseline()> calculateBaseSize;
    // The built-in stop lists: 0 small, 1 medium, 2 full.
    std::function<QStringList(int which)> builtInStopList;
    // The bytes of the search page as it will be written from the pages as they stand; nothing
    // when no page can be made. Left empty, the size tools go by the size baseline's estimates.
    std::function<std::optional<qint64>()> measurePage;
};
const AlterToolTable &alterToolTable();

// The dialog's state and handlers.
class AlterIndexesModel {
public:
    // A freshly loaded dialog showing tool `alterTool` (g().alterTool when opened from the
    // window). The table may be replaced for tests.
    explicit AlterIndexesModel(int alterTool, AlterHooks hooks = {},
                               const AlterToolTable &table = alterToolTable());
    AlterIndexesModel(const AlterIndexesModel &) = delete;
    AlterIndexesModel &operator=(const AlterIndexesModel &) = delete;

    // The tool list: choosing an item by its number (1..12) or its text; a text that names no
    // tool changes nothing.
    void chooseTool(int n);
    void chooseItem(const QString &itemText);
    int tool() const { return tool_; }

    // The boxes, as typed.
    void setCharsText(const QString &text);
    void setRemoveText(const QString &text);
    // A replacement goes into one-line fields: a pasted line break becomes a blank.
    void setReplaceText(const QString &text) { inputs_.replace = text::OneLineText(text); }
    void setFieldTicked(int box, bool on);  // box 0..3
    void setCaseSensitive(bool on) { inputs_.caseSensitive = on; }

    // The buttons. pressApply returns true: the dialog closes. A tool lets events run on long
    // passes; a press that arrives while one runs is ignored.
    void pressTest();
    bool pressApply();
    bool running() const { return running_; }
    void pressHelp();
    // Cancel, Esc or the close box while a tool runs: the run stops at its next turn, reports
    // nothing, and the index stays exactly as it was before the run began (pressApply then
    // returns false). Closing the main window stops a run the same way. After the pass, before
    // its result takes the index's place and its result box shows, events keep running (see
    // takeLastInput): a cancel given as the pass ended counts too.
    void cancelRun() { cancelled_ = running_; }
    // Set by the window: true while input it has begun to take may still make a cancel (a
    // mouse button or the Cancel button held down: the release that makes the click is to come).
    std::function<bool()> inputUnderWay;
    // How long the end of a run waits at most for input under way.
    static constexpr int LastInputWaitMs = 2000;

    // For the window: a run began or ended (running() tells which), and how far it has come at
    // each of its turns; a pass run through shows all its pages done.
    std::function<void()> onRunningChanged;
    std::function<void(int done, int total)> onProgress;
    // The work between two turns of a run (see ToolTurns); tests take small steps on small
    // indexes.
    qint64 turnEvery = ToolTurns::DefaultEvery;

    // What the window shows.
    struct Panel {
        QString optionText;          // lblOption
        bool optionVisible = true;
        bool removeVisible = false;  // txtRemove
        bool replaceVisible = false;  // lblReplace, txtReplace
        QString replaceLabel = QStringLiteral("Replace:");
        bool charsVisible = false;   // txtChars with lblChars
        QString charsUnit;           // lblChars
        bool maximumVisible = false;  // lblMaximum
        bool indexItemsVisible = false;  // lblIndex and the four field boxes
        int indexItemsTop = 0;       // twips inside the frame
        bool caseVisible = false;
        bool note1Visible = false;
        bool stopListVisible = false;
        QString applyCaption = QStringLiteral("Remove");
    };
    const Panel &panel() const { return panel_; }
    const ToolInputs &inputs() const { return inputs_; }
    std::array<bool, 4> fieldEnabled{true, true, true, true};
    bool testEnabled = false;
    bool applyEnabled = false;
    QString maximumText;  // lblMaximum: the estimate of tools 1 and 2

    StopListEditor &stopList() { return stopList_; }
    const StopListEditor &stopList() const { return stopList_; }
    const SizeBaseline &sizes() const { return sizes_; }
    AlterHooks &hooks() { return hooks_; }

    // The places of the field boxes for a top (twips inside the frame): lblIndex, then the
    // boxes from top to bottom Title, URL, Description, Body Text.
    struct IndexItemTops { int label, title, url, description, body; };
    static IndexItemTops placeIndexItems(int top);

    // The estimate labels of tools 1 and 2 for a number box text: from the page as it will be
    // written when there is one, else from the size baseline.
    static QString maximumSizeEstimate(const QString &chars, const SizeBaseline &sizes, int pages,
                                       const WrittenPage *page = nullptr);
    static QString charsPerPageEstimate(const QString &chars, const SizeBaseline &sizes, int pages,
                                        const WrittenPage *page = nullptr);
    // The page as it will be written, measured the first time it is asked for (tools 1 and 2
    // only need it) and kept while the dialog is open, since only an apply, which closes it,
    // changes the pages. Null when the table has no measure or no page can be made.
    std::shared_ptr<const WrittenPage> writtenPage();

private:
    void checkTextButtons();
    void checkStopListButtons();
    // Runs a routine as one run of the dialog, on a copy of the index unless `inPlace`, with
    // the boxes as they were at the press. With `keep` the copy then takes the index's place.
    // False when the run was cancelled.
    bool run(const ToolRoutine &routine, bool inPlace, bool keep);
    // The last phase of a run, once its pass is done: events run until none is left waiting and
    // no input is under way, within LastInputWaitMs. False when a cancel came meanwhile.
    bool takeLastInput(const std::function<bool()> &stop);
    void setRunning(bool on);

    AlterToolTable table_;
    AlterHooks hooks_;
    StopListEditor stopList_;
    ToolInputs inputs_;
    Panel panel_;
    SizeBaseline sizes_;
    std::shared_ptr<const WrittenPage> page_;
    bool pageMeasured_ = false;
    int tool_ = 0;
    bool numberFilterActive_ = false;
    bool running_ = false;
    bool cancelled_ = false;
};

}  // namespace quill::alter
