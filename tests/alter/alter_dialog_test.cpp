// The Alter Indexes dialog: the panel of each tool, the number and phrase boxes, and what
// Test and apply do around the tools.
#include "AlterDialogFakes.h"
#include "alter/AlterIndexes.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using namespace quill::altertest;

namespace {

// A table whose routines only record which ran, so the dispatch is seen apart from the tools.
struct RecordingTable {
    QStringList ran;
    AlterToolTable table;
    RecordingTable() {
        for (int n = 1; n <= AlterToolCount; ++n) {
            table.tools[n].test = [this, n](ToolContext &) { ran << QStringLiteral("test %1").arg(n); };
            table.tools[n].apply = [this, n](ToolContext &) { ran << QStringLiteral("apply %1").arg(n); };
        }
        table.tools[ToolImport].test = nullptr;
        table.calculateBaseSize = [] { return SizeBaseline{7670, 40 * 1024}; };
        table.builtInStopList = [](int which) {
            return which == 2 ? QStringList{"the", "A", "of"} : QStringList{"x"};
        };
    }
};

}  // namespace

TEST(AlterDialog, EachToolLaysOutItsPanel) {
    freshMessages();
    struct Row {
        int tool;
        const char *option;  // nullptr: label hidden
        const char *caption;
        int indexTop;        // 0: field boxes hidden
        bool urlEnabled;
        bool test, apply;    // as the panel opens, with the boxes empty
        bool chars, remove, replace, caseBox, note, stopList;
    };
    const Row rows[] = {
        {1, "Maximum size of search engine:", "Remove", 0, true, false, false, true, false, false, false, false, false},
        {2, "Maximum number of characters to index per page:", "Remove", 0, true, false, false, true, false, false, false, false, false},
        {3, "Remove all duplicate words from body text.", "Remove", 0, true, true, true, false, false, false, true, false, false},
        {4, nullptr, "Remove", 360, false, true, true, false, false, false, false, false, false},
        {5, "Text Phrase:", "Remove", 1000, true, false, false, false, true, false, false, false, false},
        {6, "Find:", "Replace", 1635, true, false, false, false, true, true, false, false, false},
        {7, nullptr, "Remove", 0, true, true, true, false, false, false, false, false, true},
        {8, "Remove words this size or smaller:", "Remove", 1200, false, false, false, true, false, false, false, false, false},
        {9, "Remove words this size or larger:", "Remove", 1200, false, false, false, true, false, false, false, false, false},
        {10, "None.", "Convert", 0, true, true, false, false, false, false, false, true, false},
        {11, "None.", "Convert", 0, true, true, false, false, false, false, false, false, false},
        {12, "Import and Merge previously exported Quillmaze Indexes.", "Import", 0, true, false, true, false, false, false, false, false, false},
    };
    RecordingTable rec;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.tool);
        AlterIndexesModel m(r.tool, {}, rec.table);
        const auto &p = m.panel();
        EXPECT_EQ(m.tool(), r.tool);
        EXPECT_EQ(p.optionVisible, r.option != nullptr);
        if (r.option) {
            EXPECT_EQ(p.optionText, QString::fromUtf8(r.option));
        }
        EXPECT_EQ(p.applyCaption, QString::fromUtf8(r.caption));
        EXPECT_EQ(p.indexItemsVisible, r.indexTop != 0);
        if (r.indexTop) {
            EXPECT_EQ(p.indexItemsTop, r.indexTop);
            EXPECT_EQ(m.fieldEnabled[0], r.urlEnabled);
        }
        EXPECT_EQ(m.testEnabled, r.test);
        EXPECT_EQ(m.applyEnabled, r.apply);
        EXPECT_EQ(p.charsVisible, r.chars);
        EXPECT_EQ(p.removeVisible, r.remove);
        EXPECT_EQ(p.replaceVisible, r.replace);
        EXPECT_EQ(p.caseVisible, r.caseBox);
        EXPECT_EQ(p.note1Visible, r.note);
        EXPECT_EQ(p.stopListVisible, r.stopList);
    }
    EXPECT_EQ(AlterIndexesModel(1, {}, rec.table).panel().charsUnit, "KB");
    EXPECT_EQ(AlterIndexesModel(8, {}, rec.table).panel().charsUnit, "Characters");
    EXPECT_EQ(AlterIndexesModel(2, {}, rec.table).maximumText, "Maximum search.html size will be ? KB");
}

TEST(AlterDialog, OpensWithItsDesignValues) {
    freshMessages();
    RecordingTable rec;
    AlterIndexesModel m(5, {}, rec.table);
    EXPECT_EQ(m.inputs().fields, (FieldChoice{false, false, false, true}));
    EXPECT_FALSE(m.inputs().caseSensitive);
    EXPECT_EQ(m.stopList().entries(), (QStringList{"A", "of", "the"}));  // the full list, sorted
    EXPECT_FALSE(m.stopList().changed);
    EXPECT_EQ(m.sizes().baseSize, 7670);
    EXPECT_EQ(m.sizes().pageBytes, 40 * 1024);
    // Items by text; a text that names no tool changes nothing.
    m.chooseItem("Remove All Text");
    EXPECT_EQ(m.tool(), ToolRemoveAllText);
    m.chooseItem("Remove all text");
    EXPECT_EQ(m.tool(), ToolRemoveAllText);
    EXPECT_EQ(alterToolName(12), "Import Search Engine Indexes");
    EXPECT_EQ(alterToolNumber("Find and Replace"), 6);
}

TEST(AlterDialog, NumberBoxKeepsDigitsForTheSizeToolsAndAnyTextForTheWordTools) {
    freshMessages();
    for (int i = 0; i < 10; ++i) g().index.append({"k", "u", "", "", ""});
    RecordingTable rec;  // base size 7670
    AlterIndexesModel m(1, {}, rec.table);
    m.setCharsText("1a2b");
    EXPECT_EQ(m.inputs().chars, "12");
    // (12 x 1024 - 7670) / 10 = 461.8
    EXPECT_EQ(m.maximumText, "Up to 462 characters will be indexed from each page.");
    EXPECT_TRUE(m.testEnabled && m.applyEnabled);
    m.setCharsText("7");  // 7168 does not reach the base size
    EXPECT_EQ(m.maximumText, "Up to ? characters will be indexed from each page.");
    m.setCharsText("abc");  // the filter leaves nothing
    EXPECT_EQ(m.inputs().chars, "");
    EXPECT_EQ(m.maximumText, "Up to ? characters will be indexed from each page.");
    EXPECT_FALSE(m.testEnabled || m.applyEnabled);

    m.chooseTool(ToolCharsPerPage);
    m.setCharsText("300");  // 300 x 10 + 7670 = 10670 characters
    EXPECT_EQ(m.maximumText, "Maximum search.html size will be 10 KB");
    m.setCharsText("999999999");  // the product leaves 32 bits
    EXPECT_EQ(m.maximumText, "Maximum search.html size will be ? KB");
    m.setCharsText("");
    EXPECT_EQ(m.maximumText, "Maximum search.html size will be ? KB");
    EXPECT_FALSE(m.testEnabled || m.applyEnabled);
    m.setCharsText("12345678901234");  // the box holds 9 characters
    EXPECT_EQ(m.inputs().chars, "123456789");

    m.chooseTool(ToolSmallWords);
    m.setCharsText("ab");
    EXPECT_EQ(m.inputs().chars, "ab");
    EXPECT_TRUE(m.testEnabled && m.applyEnabled);
}

TEST(AlterDialog, SwitchingToolsEmptiesTheBoxesAndKeepsTheTicks) {
    freshMessages();
    RecordingTable rec;
    AlterIndexesModel m(8, {}, rec.table);
    m.setCharsText("3");
    m.chooseTool(ToolRemovePhrase);
    EXPECT_EQ(m.inputs().chars, "");
    EXPECT_FALSE(m.testEnabled || m.applyEnabled);
    m.setRemoveText("the");
    EXPECT_TRUE(m.testEnabled && m.applyEnabled);
    m.setFieldTicked(0, true);
    m.setFieldTicked(1, true);
    m.chooseTool(ToolRemoveAllText);
    EXPECT_EQ(m.inputs().remove, "");
    EXPECT_TRUE(m.testEnabled && m.applyEnabled);
    EXPECT_FALSE(m.inputs().fields[0]);
    m.chooseTool(ToolRemovePhrase);
    EXPECT_TRUE(m.fieldEnabled[0]);
    EXPECT_EQ(m.inputs().fields, (FieldChoice{false, true, false, true}));  // URL stays unticked
    // The replacement box alone never enables the buttons.
    m.chooseTool(ToolFindReplace);
    m.setReplaceText("x");
    EXPECT_FALSE(m.testEnabled || m.applyEnabled);
    // A pasted replacement is one line: the fields it goes into are written one per line.
    m.setReplaceText("two\r\nlines\nhere");
    EXPECT_EQ(m.inputs().replace, "two lines here");
}

TEST(AlterDialog, StopListButtonsFollowTheList) {
    freshMessages();
    RecordingTable rec;
    AlterIndexesModel m(7, {}, rec.table);
    EXPECT_TRUE(m.testEnabled);
    m.stopList().setSelected({0, 1, 2});
    m.stopList().pressRemoveWord();
    EXPECT_FALSE(m.testEnabled || m.applyEnabled);
    m.stopList().addWord("and");
    EXPECT_TRUE(m.testEnabled && m.applyEnabled);
}

TEST(AlterDialog, LinkToolsEnableConvertOnlyWithSomethingToConvert) {
    freshMessages();
    RecordingTable rec;
    g().index.append({"k", "http://example.com/a.html", "", "", ""});
    EXPECT_FALSE(AlterIndexesModel(10, {}, rec.table).applyEnabled);
    EXPECT_FALSE(AlterIndexesModel(11, {}, rec.table).applyEnabled);
    g().index.append({"k", "file:///home/me/site/a.html", "", "", ""});
    g().index.append({"k", "b.html", "", "", ""});
    EXPECT_TRUE(AlterIndexesModel(10, {}, rec.table).applyEnabled);
    EXPECT_TRUE(AlterIndexesModel(11, {}, rec.table).applyEnabled);
}

TEST(AlterDialog, TestRunsTheToolAndApplyFollowsWithTheRebuildSteps) {
    freshMessages();
    RecordingTable rec;
    QStringList order;
    AlterHooks hooks;
    hooks.checkLastPage = [&] { order << "checkLastPage"; };
    hooks.refreshTreeEditor = [&] { order << "refreshTreeEditor"; };
    rec.table.tools[ToolRemovePhrase].apply = [&](ToolContext &ctx) {
        order << "apply " + ctx.in.remove;
        EXPECT_FALSE(g().flags.engineStale);
    };
    AlterIndexesModel m(5, hooks, rec.table);
    // Disabled buttons do nothing.
    m.pressTest();
    EXPECT_FALSE(m.pressApply());
    EXPECT_TRUE(rec.ran.isEmpty() && order.isEmpty());

    m.setRemoveText("the ");
    m.pressTest();
    EXPECT_EQ(rec.ran, QStringList{"test 5"});
    EXPECT_FALSE(g().flags.engineStale);
    EXPECT_TRUE(m.pressApply());
    EXPECT_EQ(order, (QStringList{"apply the ", "checkLastPage", "refreshTreeEditor"}));
    EXPECT_TRUE(g().flags.engineStale);

    // A tool that does nothing (no routine, or nothing to do) is followed by the same steps.
    g().flags.engineStale = false;
    order.clear();
    rec.table.tools[ToolImport].apply = nullptr;
    AlterIndexesModel imp(12, hooks, rec.table);
    imp.pressTest();  // no Test for the import
    EXPECT_TRUE(imp.pressApply());
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_EQ(order, (QStringList{"checkLastPage", "refreshTreeEditor"}));
}

TEST(AlterDialog, ToolsSeeTheBoxesTheStopListAndTheSizes) {
    freshMessages();
    RecordingTable rec;
    ToolInputs seen;
    rec.table.tools[ToolStopWords].test = [&](ToolContext &ctx) { seen = ctx.in; };
    AlterIndexesModel m(7, {}, rec.table);
    m.setCaseSensitive(true);
    m.stopList().addWord("and");
    m.pressTest();
    EXPECT_EQ(seen.stopList, (QStringList{"A", "and", "of", "the"}));
    EXPECT_TRUE(seen.caseSensitive);
    EXPECT_EQ(seen.baseSize, 7670);
    EXPECT_EQ(seen.pageBytes, 40 * 1024);
}

TEST(AlterDialog, FieldBoxesStandTitleFirst) {
    const auto t = AlterIndexesModel::placeIndexItems(1000);
    EXPECT_EQ(t.label, 1000);
    EXPECT_EQ(t.title, 1285);
    EXPECT_EQ(t.url, 1585);
    EXPECT_EQ(t.description, 1885);
    EXPECT_EQ(t.body, 2185);
}

TEST(AlterDialog, EveryToolOfTheProgramsTableAnswersThroughTheDialog) {
    struct Case {
        int tool;
        const char *chars, *remove, *replace;
        const char *report;  // the Test's report
    };
    const Case cases[] = {
        {1, "9", "", "", "Search engine would be reduced by "},
        {2, "3", "", "", "Search engine would be reduced by "},
        {3, "", "", "", "Search engine would be reduced in size by "},
        {4, "", "", "", "Search engine would be reduced by "},
        {5, "", "dog", "", "Found 2 occurrence(s) totalling < 1 KB"},
        {6, "", "dog", "cat", "Found 2 occurrence(s)"},
        {7, "", "", "", "Search engine would be reduced in size by "},
        {8, "3", "", "", "Search engine would be reduced in size by "},
        {9, "3", "", "", "Search engine would be reduced in size by "},
        {10, "", "", "", "There are 1 absolute links pointing to Hard Disk/CD/DVD."},
        {11, "", "", "", "There are 1 relative links."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        auto msgs = freshMessages();
        g().index.append({"k", "file:///home/me/site/a.html", "Dogs", "", "the dog and the dog barked"});
        g().index.append({"k", "b.html", "", "", "a cat"});
        const IndexTable before = g().index;
        AlterIndexesModel m(c.tool);
        m.setCharsText(c.chars);
        m.setRemoveText(c.remove);
        m.setReplaceText(c.replace);
        m.pressTest();
        EXPECT_EQ(g().index, before);
        ASSERT_EQ(msgs->texts().size(), 1);
        EXPECT_TRUE(msgs->texts()[0].startsWith(c.report)) << msgs->texts()[0].toStdString();
    }
}

// What the dialog shows may change while a tool lets events run; the run keeps the boxes as they
// were at the press (the tool list switched under a phrase tool emptied its phrase). A run
// cancelled at a turn leaves the index and the stale flag as they were and returns false; the
// tools that change the index through a dialog of their own work on the index itself.
TEST(AlterDialog, ARunKeepsItsBoxesAndACancelledRunChangesNothing) {
    freshMessages();
    g().index.append({"k", "a.html", "T", "D", "salt and pepper"});
    const IndexTable before = g().index;
    RecordingTable rec;
    AlterIndexesModel *model = nullptr;
    bool cancel = false;
    QStringList seen;
    rec.table.tools[ToolRemovePhrase].apply = [&](ToolContext &ctx) {
        ctx.index.field(1, IndexTable::Content) = QStringLiteral("changed");
        model->chooseTool(ToolFindReplace);  // as the list would, were it enabled
        if (cancel) model->cancelRun();
        ctx.turns.pageDone(1, 1, ToolTurns::DefaultEvery);
        seen << ctx.in.remove;
    };
    for (bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled);
        cancel = cancelled;
        g().flags.engineStale = false;
        AlterIndexesModel m(ToolRemovePhrase, {}, rec.table);
        model = &m;
        m.setRemoveText("and ");
        EXPECT_EQ(m.pressApply(), !cancelled);
        EXPECT_EQ(g().flags.engineStale, !cancelled);
        EXPECT_FALSE(m.running());
        if (cancelled) EXPECT_EQ(g().index, before);
        else EXPECT_EQ(g().index.field(1, IndexTable::Content), "changed");
    }
    EXPECT_EQ(seen, (QStringList{"and ", "and "}));

    // A tool that works on the index itself through its own dialog (a converter whose list
    // filled while this dialog was cancelled, and whose OK was then pressed) has done what it
    // did: the page is rebuilt from it.
    rec.table.tools[ToolAbsoluteToRelative].inPlace = true;
    rec.table.tools[ToolAbsoluteToRelative].apply = [&](ToolContext &ctx) {
        model->cancelRun();
        ctx.index.field(1, IndexTable::Url) = QStringLiteral("b.html");
    };
    g().flags.engineStale = false;
    AlterIndexesModel converter(ToolAbsoluteToRelative, {}, rec.table);
    model = &converter;
    converter.applyEnabled = true;
    EXPECT_TRUE(converter.pressApply());
    EXPECT_EQ(g().index.field(1, IndexTable::Url), "b.html");
    EXPECT_TRUE(g().flags.engineStale);

    // The import appends to the index itself, as its tree hooks expect.
    const AlterToolTable &tools = alterToolTable();
    EXPECT_TRUE(tools.tools[ToolImport].inPlace);
    EXPECT_TRUE(tools.tools[ToolAbsoluteToRelative].inPlace);
    EXPECT_FALSE(tools.tools[ToolRemovePhrase].inPlace);
}
