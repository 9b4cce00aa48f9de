// The search page "search.html": its assembly from the index, the settings, the templates and
// the search script, and the pieces of HTML around the script.
#pragma once

#include "generator/JsBuilder.h"
#include "settings/Globals.h"
#include "settings/ScriptFrame.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace quill {
class IndexTable;
}

namespace quill::script {

// Declares the page's encoding: the page is written in UTF-8.
inline QString CharsetMeta() { return QStringLiteral("<meta charset=\"utf-8\">"); }
// Lays the page out at the width of the device instead of a desktop width on phones.
inline QString ViewportMeta() {
    return QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
}
// Browsers look for the encoding declaration only this far into the page.
constexpr int kCharsetScanBytes = 1024;

// How a build makes the page; the default is the whole page, as the wizard shows it.
struct PageBuild {
    // Framed: the page without its page arrays, nearly all of a page, into g().engineFrame, and
    // engineText stays empty; SaveBuiltPage writes the arrays straight from the index. A search
    // template's placement edits the whole page: with a template the build makes the whole page
    // into engineText all the same.
    PageForm form = PageForm::Whole;
    // Makes the random identifier scheme repeatable (tests, golden pages); nullopt: the clock.
    std::optional<std::uint64_t> randomSeed;
    // Stands in for WriteSearchFunctions (tests that look only at the page around the search
    // functions); empty: WriteSearchFunctions.
    std::function<void(PageContext &)> searchFunctions;
};

// Builds the page into g().engineText (or g().engineFrame); writes no file. A build that fails
// keeps the page of the last build in engineText but no frame, sets ErrorOccurred and warns once
// (not in a command-line run). Events run while it builds; when the window closes there the
// build ends as a failed one does, without the warning. True when a page was made.
bool BuildSearchPage(const PageBuild &how = {});

// Writes the page of the last build to path as UTF-8 followed by `after`, through the save file:
// from the frame and the index when the build kept a frame, else from engineText. The bytes are
// those of the whole page's toUtf8(), and so is the index, whose empty titles the build filled.
// The index is written as it stands when the write begins; events run while it is written.
// `helpers`: the threads that make the page arrays ahead of the file (tests), see
// WritePageArrays.
bool SaveBuiltPage(const QString &path, QStringView after, QString *error = nullptr,
                   std::optional<int> helpers = std::nullopt);
// The bytes SaveBuiltPage writes for the page of the last build: counted as it makes them
// (text::Utf8Size), not kept. The size of the page every size the program shows is taken from.
qint64 BuiltPageSize(QStringView after);
// The bytes SaveBuiltPage would write for the page that the index and the settings make as they
// now stand: those of the last build's page when it is current (no change since), else of a
// page built aside to be counted, which leaves the last build's page, the run flags and the
// status line as they were and says nothing. No events run meanwhile, so nothing can change
// what is counted. Nothing when no page can be built.
std::optional<qint64> CurrentPageSize(QStringView after);

// ---- Templates ----
// Fills g().searchTemplateHead/Tail and resultsTemplateHead/Tail from the template boxes and
// warns once when a named template cannot be used.
void LoadTemplates();
// The text of template 1 (search) or 2 (results), empty when it cannot be read. A relative path
// is taken from the folder of the configuration the project was read from.
QString ReadTemplateFile(int n);
// Why template 1 or 2 cannot be used ("the file cannot be found", "it holds no <!--QMZ-->
// marker"); empty when it can, or when none is named.
QString TemplateProblem(int n);
QString EnsureHtmlStart(const QString &text);
QString EnsureHtmlEnd(const QString &text);
// True when an HTML text declares its own viewport.
bool HasViewportMeta(const QString &html);
// The text with the viewport declaration added right after its first head tag, or at its start
// (after a leading document type) when it has none; unchanged when it declares its own viewport.
QString WithViewportMeta(const QString &html);

// ---- Pieces of the page ----
// One script line per page that is not removed; fills empty titles into `index`.
QString EmitPageArrays(const PageContext &ctx, IndexTable &index);
// Appends the page arrays of the index's records, filling in empty titles first. Events run
// every few pages: the lines come from a copy of the list taken once the titles are filled
// (shared, not duplicated), so nothing done meanwhile reaches the records being read. False
// when the window closed meanwhile: `out` then holds part of the arrays.
bool AppendPageArrays(QString &out, const PageContext &ctx, IndexTable &index);
QString EmitDeclarations(const PageContext &ctx);
QString EmitSetFocus(const PageContext &ctx);
QString EmitScriptEnd();
QString EmitSearchPageHead(PageContext &ctx);
QString EmitBodyTag(PageContext &ctx);
QString EmitSearchForm(PageContext &ctx);
// The HTML of field 0..9 of the advanced search page.
QString AdvancedFieldHtml(int field);

}  // namespace quill::script
