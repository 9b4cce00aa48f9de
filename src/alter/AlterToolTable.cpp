// The one list of the alteration tools' routines. A tool's author adds its line here; a tool
// not listed leaves its Test and apply buttons without effect.
#include "alter/AlterIndexes.h"
#include "alter/FindReplace.h"
#include "alter/IndexImport.h"
#include "alter/LinkConversion.h"
#include "alter/RemovePhrase.h"
#include "alter/SizeBaseline.h"
#include "alter/SizeTools.h"
#include "alter/StopLists.h"
#include "alter/StopWordTool.h"
#include "alter/WordTools.h"
#include "generator/SearchPage.h"

namespace quill::alter {

namespace {

// Copies the dialog's phrase box as the find text, along with the replacement box and the field
// choice, so the tool's Test and apply read the same boxes.
FindReplaceInput findReplaceInput(const ToolContext &ctx) {
    return {ctx.in.remove, ctx.in.replace, ctx.in.fields};
}

// Tools 8 and 9 differ only in the word size, which each pair captures by value. Both routines
// read the number box text, the chosen fields and the last written page's bytes, and they pass the
// run's turns.
ToolEntry wordSizeTool(WordSize size) {
    return {[size](ToolContext &c) {
                TestRemoveWordsBySize(c.index, size, c.in.chars, c.in.fields, c.in.pageBytes, &c.turns);
            },
            [size](ToolContext &c) {
                RemoveWordsBySize(c.index, size, c.in.chars, c.in.fields, c.in.pageBytes, &c.turns);
            }};
}

}  // namespace

const AlterToolTable &alterToolTable() {
    // The static is built once, on the first call, by the lambda. Every later call returns that
    // same table. A slot not filled here keeps empty routines, so its buttons do nothing.
    static const AlterToolTable table = [] {
        AlterToolTable t;
        // These routines already take a ToolContext and need no wrapper. The other tools are
        // wrapped in lambdas that pick their inputs out of it.
        t.tools[ToolMaximumSize] = {TestSpecifyMaximumSize, SpecifyMaximumSize};
        t.tools[ToolCharsPerPage] = {TestSpecifyNumberOfCharacters, SpecifyNumberOfCharacters};
        t.tools[ToolDuplicateWords] = {
            [](ToolContext &c) { TestRemoveDuplicateWords(c.index, c.in.caseSensitive, &c.turns); },
            [](ToolContext &c) { RemoveDuplicateWords(c.index, c.in.caseSensitive, &c.turns); }};
        t.tools[ToolRemoveAllText] = {TestRemoveAllText, RemoveAllText};
        t.tools[ToolRemovePhrase] = {TestRemoveTextPhrase, RemoveTextPhrase};
        t.tools[ToolFindReplace] = {
            [](ToolContext &c) { TestFindAndReplace(c.index, findReplaceInput(c), &c.turns); },
            [](ToolContext &c) { FindAndReplace(c.index, findReplaceInput(c), &c.turns); }};
        t.tools[ToolStopWords] = {
            [](ToolContext &c) { TestRemoveStopWords(c.index, c.in.stopList, &c.turns); },
            [](ToolContext &c) { RemoveStopWords(c.index, c.in.stopList, &c.turns); }};
        t.tools[ToolSmallWords] = wordSizeTool(WordSize::Small);
        t.tools[ToolLargeWords] = wordSizeTool(WordSize::Large);
        // The link converters' Test reads only the index. The apply hands over the window hook
        // that opens the converter dialog, which changes the index itself.
        t.tools[ToolAbsoluteToRelative] = {
            [](ToolContext &c) { TestConvertAbsoluteLinks(c.index); },
            [](ToolContext &c) { ConvertAbsoluteLinks(c.index, c.hooks.showLinkConverter); }};
        t.tools[ToolRelativeToAbsolute] = {
            [](ToolContext &c) { TestConvertRelativeLinks(c.index); },
            [](ToolContext &c) { ConvertRelativeLinks(c.index, c.hooks.showRelativeToAbsolute); }};
        // The import has no Test, so its Test button has no effect. The lambda captures `c` by
        // reference, so `h.chooseFile` holds it only while this apply runs. The hook fixes the
        // text-file filter, so the import asks for a path alone.
        t.tools[ToolImport] = {nullptr, [](ToolContext &c) {
                                   ImportHooks h;
                                   if (c.hooks.chooseOpenFile)
                                       h.chooseFile = [&c] { return c.hooks.chooseOpenFile(ImportFileFilter); };
                                   h.treeHasNodes = c.hooks.treeHasNodes;
                                   h.buildTreeNodes = c.hooks.buildTreeNodes;
                                   h.addTreeNode = c.hooks.addTreeNode;
                                   h.hideDialog = c.hooks.hideDialog;
                                   ImportSearchEngineIndexes(c.index, h);
                               }};
        // These three change the index through their own dialogs, so their applies work on it
        // directly rather than on a copy.
        for (int n : {ToolAbsoluteToRelative, ToolRelativeToAbsolute, ToolImport}) t.tools[n].inPlace = true;
        // The free functions are wrapped so the table holds std::function members, which tests may
        // replace.
        t.calculateBaseSize = [] { return CalculateBaseSize(); };
        t.builtInStopList = [](int which) { return BuiltInStopList(which); };
        // As Save and the command line write the page: followed by a line end.
        t.measurePage = [] { return script::CurrentPageSize(u"\r\n"); };
        return t;
    }();
    return table;
}

}  // namespace quill::alter
