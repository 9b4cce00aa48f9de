#include "generator/SearchPage.h"

#include "generator/PageWrite.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SafeSave.h"
#include "settings/SettingsStore.h"
#include "settings/TextRoutines.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

namespace quill::script {

namespace {

// The script line of the page numbered n in the page arrays.
void appendPageLine(QString &lines, const QString &arrayName, bool lineBreaks, int n,
                    const IndexTable::Record &record) {
    lines += arrayName;
    lines += QLatin1Char('[');
    lines += QString::number(n);
    lines += QLatin1String("]=new Array(\"");
    // The address becomes a result's link: one a browser would run as script never does.
    lines += StoredLinkOf(paths::SafeResultLink(record[IndexTable::Url]));
    lines += QLatin1String("\",\"");
    AppendSafeStoredText(lines, record[IndexTable::Title]);
    lines += QLatin1String("\",\"");
    AppendSafeStoredText(lines, record[IndexTable::Description]);
    lines += QLatin1String("\",\"");
    AppendSafeStoredText(lines, record[IndexTable::Content]);
    lines += QLatin1String("\");");
    if (lineBreaks) lines += crlf();
}

const QLatin1String kMarker("<!--QMZ-->");

QString offeredOrValue(const PageContext &ctx, int field, bool on) {
    if (ctx.g.flags.advancedPageMode && ctx.g.advancedPageFields[field])
        return QStringLiteral(";");
    return on ? QStringLiteral("=true;") : QStringLiteral("=false;");
}

bool offered(const PageContext &ctx, int field) {
    return ctx.g.flags.advancedPageMode && ctx.g.advancedPageFields[field];
}

// Files are UTF-8 when their bytes are valid UTF-8, else Windows-1252 (older files).
QString decodeFileText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid()) return cp1252.decode(bytes);
    return QString::fromLatin1(bytes);
}

// The title a page without one gets: its address, else the start of its description or
// content, else "Untitled". The result is in the stored form of a title.
QString fillInTitle(const IndexTable::Record &page) {
    const auto cut = [](const QString &text) {
        if (text.size() <= 40) return text;
        // A reference ("&quot;", "&amp;") cut in two would show as its raw letters: the title
        // then ends before it.
        qsizetype end = 40;
        const qsizetype amp = text.lastIndexOf(QLatin1Char('&'), 39);
        const qsizetype semi = amp < 0 ? -1 : text.indexOf(QLatin1Char(';'), amp);
        if (amp >= 0 && semi >= 40 && semi - amp <= 10) {
            bool reference = semi - amp > 1;
            for (qsizetype p = amp + 1; p < semi; ++p)
                reference = reference && text[p].unicode() < 128 &&
                            (text[p].isLetterOrNumber() || text[p] == QLatin1Char('#'));
            if (reference) end = amp;
        }
        return SafeStoredText(text.left(end)) + QLatin1String(" ...");
    };
    if (!page[IndexTable::Url].isEmpty()) return StoredFormOf(page[IndexTable::Url]);
    if (!page[IndexTable::Description].isEmpty()) return cut(page[IndexTable::Description]);
    if (!page[IndexTable::Content].isEmpty()) return cut(page[IndexTable::Content]);
    return QStringLiteral("Untitled");
}

QString scriptHead(const PageContext &ctx) {
    QString head;
    if (ctx.usesSearchTemplate()) {
        head = ctx.searchHead;
    } else {
        if (ctx.advancedOn(AdvancedSettings::IncludeDoctype)) head += ctx.advanced(AdvancedSettings::Doctype) + crlf();
        head += QLatin1String("<html>\r\n<head>\r\n") + CharsetMeta() + crlf() + ViewportMeta() + crlf();
    }
    return head + ScriptOpening() + StartBanner() + QLatin1String("\r\n\r\n") + ctx.n(Role::page) +
           QLatin1String("=new Array();");
}

void chooseNames(PageContext &ctx, const QString &root, std::optional<std::uint64_t> randomSeed) {
    if (!ctx.advancedOn(AdvancedSettings::EncryptScript))
        ctx.names.setPlainNames();
    else if (root == QLatin1String("<default>") || !ScriptNames::canGiveRandomNames(root))
        ctx.names.setShortNames();
    else
        ctx.names.setRandomNames(root, randomSeed);
}

const QRegularExpression &headTag() {
    static const QRegularExpression re(QStringLiteral("<head(\\s[^>]*)?>"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Where the first head tag of a text ends, when it ends no later than `limit`; else -1.
qsizetype headTagEnd(const QString &html, qsizetype limit) {
    const QRegularExpressionMatch m = headTag().match(html);
    return m.hasMatch() && m.capturedEnd() <= limit ? m.capturedEnd() : -1;
}

// Where a leading document type ends (0 without one): nothing may stand before it, or the
// browser lays the page out in its old compatibility mode.
qsizetype leadingDoctypeEnd(const QString &html) {
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = doctype.match(html);
    return m.hasMatch() ? m.capturedEnd() : 0;
}

// With a search template the script element and the stylesheet link move into the template's
// own head, right after its first plain "<head>"; without one the script stays at the marker.
void placeIntoTemplateHead(QString &page, const PageContext &ctx) {
    const qsizetype start = page.indexOf(StartBanner());
    const qsizetype end = page.indexOf(EndBanner(), start);
    if (start < 0 || end < 0) throw BuildFailure("script banners missing");
    const qsizetype anchor = page.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
    if (anchor >= 0 && anchor + 6 <= start) {
        const qsizetype scriptStart = start - ScriptOpening().size();
        const qsizetype scriptEnd = end + EndBanner().size() + ScriptClosingFrame().size();
        QString inserted = page.mid(scriptStart, scriptEnd - scriptStart);
        page.remove(scriptStart, scriptEnd - scriptStart);
        const QString &sheet = ctx.g.wizard.searchStylesheet;
        if (!sheet.isEmpty())
            inserted += QLatin1String("<link href=") + QuotedAttribute(sheet) +
                        QLatin1String(" type=text/css rel=stylesheet>");
        page.insert(anchor + 6, inserted);
    }
    page.replace(QLatin1String("No pages matched your search.&nbsp;&nbsp;V"),
                 QLatin1String("No pages matched your search.&nbsp;&nbsp;"));
}

// The encoding declaration of a template page (and the viewport, unless the template has its
// own). Browsers look for the encoding only in the first 1024 bytes, so it goes right after
// the template's head tag when that is early enough, else first in the page; a server that
// names no charset would otherwise get the page read as Windows-1252.
void declareInTemplate(QString &page, bool viewport) {
    const QString metas = CharsetMeta() + crlf() + (viewport ? ViewportMeta() + crlf() : QString());
    const auto fits = [&](qsizetype at) {
        return QStringView(page).left(at).toUtf8().size() + CharsetMeta().size() <= kCharsetScanBytes;
    };
    const qsizetype scriptStart = page.indexOf(StartBanner()) - ScriptOpening().size();
    qsizetype at = headTagEnd(page, scriptStart);
    if (at < 0 || !fits(at)) at = leadingDoctypeEnd(page);
    if (!fits(at)) at = 0;
    page.insert(at, metas);
}

// The search box's accessible name: the page's prompt as plain text (its markup dropped, its
// references kept for the attribute), else the button's caption.
QString searchBoxLabel(const PageContext &ctx) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (int key : {1, 2}) {
        QString text = ctx.translation(key);
        text.replace(tags, QStringLiteral(" ")).replace(blanks, QStringLiteral(" "));
        text = text.trimmed();
        if (text.isEmpty()) continue;
        text.replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return QStringLiteral("\"Search\"");
}

}  // namespace

// ---- Templates ----

namespace {
// The text of template n, or why it cannot be read. A relative path is taken from the folder of
// the configuration the project was read from.
QString readTemplate(int n, QString *why) {
    const QString &name = n == 1 ? g().wizard.searchTemplate : g().wizard.resultsTemplate;
    // Only a regular file of a page's size: a template path may name a pipe or a device.
    QByteArray bytes;
    if (name.isEmpty() || !ReadRegularFile(config::ProjectAddress(name), userSettings::MaxPageBytes(), &bytes, why))
        return QString();
    return decodeFileText(bytes);
}
}  // namespace

QString ReadTemplateFile(int n) { return readTemplate(n, nullptr); }

QString TemplateProblem(int n) {
    const QString &name = n == 1 ? g().wizard.searchTemplate : g().wizard.resultsTemplate;
    if (name.isEmpty()) return QString();
    QString why;
    const QString text = readTemplate(n, &why);
    if (!why.isEmpty()) return why;
    if (text.isEmpty()) return QStringLiteral("it is empty");
    if (!text.contains(kMarker, Qt::CaseInsensitive)) return QStringLiteral("it holds no ") + kMarker + QStringLiteral(" marker");
    return QString();
}

void LoadTemplates() {
    Globals &gl = g();
    gl.searchTemplateHead.clear();
    gl.searchTemplateTail.clear();
    gl.resultsTemplateHead.clear();
    gl.resultsTemplateTail.clear();
    bool problem = false;
    const auto load = [&](int n, const QString &box, QString &head, QString &tail) {
        if (box.isEmpty()) return;
        const QString text = ReadTemplateFile(n);
        const qsizetype at = text.indexOf(kMarker, 0, Qt::CaseInsensitive);
        if (text.isEmpty() || at < 0) {
            problem = true;
            return;
        }
        head = text.left(at);
        tail = text.mid(at + kMarker.size());
    };
    load(1, gl.wizard.searchTemplate, gl.searchTemplateHead, gl.searchTemplateTail);
    load(2, gl.wizard.resultsTemplate, gl.resultsTemplateHead, gl.resultsTemplateTail);
    if (problem && !gl.flags.batchRun)
        showMessage(QStringLiteral("There was a problem including the template HTML files.\r\n"
                                   "Please check the files are available and include the "
                                   "<!--QMZ--> text marker."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
}

QString EnsureHtmlStart(const QString &text) {
    if (text.isEmpty() || text.contains(QLatin1String("<html"), Qt::CaseInsensitive)) return text;
    return QLatin1String("<html>") + text;
}

QString EnsureHtmlEnd(const QString &text) {
    if (text.isEmpty() || text.contains(QLatin1String("</html>"))) return text;
    return text + QLatin1String("</html>");
}

bool HasViewportMeta(const QString &html) {
    static const QRegularExpression viewport(
        QStringLiteral("<meta\\s[^>]*name\\s*=\\s*[\"']?viewport\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return viewport.match(html).hasMatch();
}

QString WithViewportMeta(const QString &html) {
    if (html.isEmpty() || HasViewportMeta(html)) return html;
    qsizetype at = headTagEnd(html, html.size());
    if (at < 0) at = leadingDoctypeEnd(html);
    return html.left(at) + ViewportMeta() + html.mid(at);
}

// ---- Pieces ----

QString EmitPageArrays(const PageContext &ctx, IndexTable &index) {
    QString lines;
    AppendPageArrays(lines, ctx, index);
    return lines;
}

bool AppendPageArrays(QString &lines, const PageContext &ctx, IndexTable &index) {
    for (IndexTable::Record &record : index.pages)
        if (!IndexTable::isRemoved(record) && record[IndexTable::Title].isEmpty())
            record[IndexTable::Title] = fillInTitle(record);
    const QList<IndexTable::Record> pages = index.pages;
    // One allocation for the whole page: the index is nearly all of it.
    qsizetype estimate = 0;
    for (const IndexTable::Record &r : pages)
        estimate += r[1].size() + r[2].size() + r[3].size() + r[4].size() + 40;
    lines.reserve(lines.size() + estimate + estimate / 16 + 64 * 1024);
    const QString &page = ctx.n(Role::page);
    int n = 0;
    for (const IndexTable::Record &record : pages) {
        if (IndexTable::isRemoved(record)) continue;
        appendPageLine(lines, page, ctx.lineBreaks, ++n, record);
        if (n % 10 == 0) {
            pumpEvents();
            if (g().flags.closing) return false;
        }
    }
    return true;
}

namespace {

// Writes the page of the last build to `file`, as SaveBuiltPage saves it.
bool writeBuiltPage(QIODevice &file, QStringView after, std::optional<int> helpers) {
    using text::WriteUtf8;
    const Globals &gl = g();
    if (!gl.engineFrame) return WriteUtf8(file, gl.engineText) && WriteUtf8(file, after);
    // Copies (shared, not duplicated): a build started while events run cannot take the frame
    // away, nor change the records being written.
    const PageFrame frame = *gl.engineFrame;
    return WriteUtf8(file, frame.head) && WritePageArrays(file, frame, gl.index.pages, helpers) &&
           WriteUtf8(file, frame.tail) && WriteUtf8(file, after);
}

// A device that keeps nothing and counts the bytes written to it.
class ByteCount : public QIODevice {
public:
    ByteCount() { open(QIODevice::WriteOnly); }
    qint64 count = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 n) override {
        count += n;
        return n;
    }
};

}  // namespace

bool SaveBuiltPage(const QString &path, QStringView after, QString *error, std::optional<int> helpers) {
    const Globals &gl = g();
    if (!gl.engineFrame) return SaveWholeText(path, gl.engineText, after, error);
    return SaveWholeWith(path, [&](QIODevice &file) { return writeBuiltPage(file, after, helpers); }, error);
}

qint64 BuiltPageSize(QStringView after) {
    const Globals &gl = g();
    // The whole page in one text is counted as it would be written, without writing it.
    if (!gl.engineFrame) return text::Utf8Size(gl.engineText) + text::Utf8Size(after);
    ByteCount count;
    writeBuiltPage(count, after, 0);
    return count.count;
}

namespace {
class NoEvents : public EventPump {
public:
    void pump() override {}
};
}  // namespace

std::optional<qint64> CurrentPageSize(QStringView after) {
    Ports still;
    still.events = std::make_shared<NoEvents>();
    const PortsInForce noEvents(still);
    Globals &gl = g();
    const bool built = gl.engineFrame || !gl.engineText.isEmpty();
    if (built && !gl.flags.engineStale) return BuiltPageSize(after);

    // The build fills the empty titles of the index in as it goes: the index is kept too.
    struct Kept {
        IndexTable index;
        QString text;
        std::optional<PageFrame> frame;
        QString root, searchHead, searchTail, resultsHead, resultsTail;
        RunFlags flags;
        Hook<const QString &> status;
    };
    Kept kept{gl.index,
              gl.engineText,
              gl.engineFrame,
              gl.encryptionRoot,
              gl.searchTemplateHead,
              gl.searchTemplateTail,
              gl.resultsTemplateHead,
              gl.resultsTemplateTail,
              gl.flags,
              gl.onFinishedStatus};
    const auto restore = qScopeGuard([&] {
        gl.index = std::move(kept.index);
        gl.engineText = std::move(kept.text);
        gl.engineFrame = std::move(kept.frame);
        gl.encryptionRoot = kept.root;
        gl.searchTemplateHead = kept.searchHead;
        gl.searchTemplateTail = kept.searchTail;
        gl.resultsTemplateHead = kept.resultsHead;
        gl.resultsTemplateTail = kept.resultsTail;
        gl.flags = kept.flags;
        gl.onFinishedStatus = kept.status;
    });
    gl.onFinishedStatus = {};
    gl.flags.batchRun = true;  // no box: the page's own build says what goes wrong
    if (!BuildSearchPage()) return std::nullopt;
    return BuiltPageSize(after);
}

QString EmitDeclarations(const PageContext &ctx) {
    const auto var = [&](Role r) { return QLatin1String("var ") + ctx.n(r); };
    const Globals &gl = ctx.g;
    QString d;
    d += var(Role::URL) + "=0;" + var(Role::Title) + "=1;" + var(Role::Description) + "=2;";
    d += var(Role::Content) + "=3;" + var(Role::MatchElement) + "=4;" + var(Role::MatchCount) +
         "=5;";
    d += var(Role::SortIndex) + "=6;" + var(Role::SortPointer) + "=7;" +
         var(Role::MatchPosition) + "=8;";
    d += var(Role::sOutput) + ";" + var(Role::sTarget) + ";";
    if (ctx.advancedOn(AdvancedSettings::WildcardSearch))
        d += var(Role::iWildcard) + ";" + var(Role::bWildcardError) + "; " + var(Role::sOriginal) +
             " ; ";

    d += var(Role::SortResults);
    if (offered(ctx, 8))
        d += ";";
    else
        d += gl.advanced.sortMode == 1 ? "=false;" : "=true;";

    if (gl.advanced.sortMode == 2) {
        const auto &pos = gl.advanced.sortPosition;  // title, description, URL, content
        d += ctx.n(Role::SortOrderTitle) + "=" + QString::number(pos[0]) + "; ";
        d += ctx.n(Role::SortOrderURL) + "=" + QString::number(pos[2]) + "; ";
        d += ctx.n(Role::SortOrderDescription) + "=" + QString::number(pos[1]) + "; ";
        d += ctx.n(Role::SortOrderContent) + "=" + QString::number(pos[3]) + "; ";
    } else {
        d += var(Role::SortOrderTitle) + "=1;" + var(Role::SortOrderDescription) + "=2;" +
             var(Role::SortOrderURL) + "=3;" + var(Role::SortOrderContent) + "=4;";
    }

    d += var(Role::ShowDetailedOutput) + offeredOrValue(ctx, 6, !gl.wizard.limitQuotes);
    d += var(Role::ShowQuoteCount) + offeredOrValue(ctx, 7, gl.wizard.showMatchDetails);
    d += var(Role::SearchTitle) + offeredOrValue(ctx, 0, gl.wizard.searched[Title]);
    d += var(Role::SearchDescription) + offeredOrValue(ctx, 1, gl.wizard.searched[Description]);
    d += var(Role::SearchURL) + offeredOrValue(ctx, 2, gl.wizard.searched[Url]);
    d += var(Role::SearchContent) + offeredOrValue(ctx, 3, gl.wizard.searched[Content]);
    d += var(Role::CaseSensitive) +
         (offered(ctx, 5) || ctx.advancedOn(AdvancedSettings::CaseSensitive) ? "=true;" : "=false;");

    d += var(Role::MaxResults);
    if (offered(ctx, 4))
        d += ";";
    else if (ctx.advanced(AdvancedSettings::MaxPagesShown) == QLatin1String("<unlimited>"))
        d += "=-1;";
    else
        d += "=" + QString::number(ctx.wholeNumberSetting(AdvancedSettings::MaxPagesShown)) + ";";

    d += var(Role::SearchMode);
    if (!offered(ctx, 9)) d += "=" + QString::number(gl.advanced.searchMode);
    d += ";" + var(Role::iMatched) + ";";
    return d;
}

QString EmitSetFocus(const PageContext &ctx) {
    return ctx.function(Role::QMZSetFocus, {},
                        QStringLiteral("document.formSearch.txtSearch.focus();")) +
           crlf();
}

QString EmitScriptEnd() {
    return QLatin1String("\r\n\r\n") + EndBanner() + QLatin1String("\r\n\r\n//-->\r\n");
}

QString EmitSearchPageHead(PageContext &ctx) {
    QString head = QStringLiteral("</script>\r\n");
    if (!ctx.usesSearchTemplate()) {
        head += QLatin1String("<title>") + ctx.translation(19) + QLatin1String("</title>\r\n");
        const QString &sheet = ctx.g.wizard.searchStylesheet;
        if (!sheet.isEmpty())
            head += QLatin1String("<link href=") + QuotedAttribute(sheet) +
                    QLatin1String(" type=text/css rel=stylesheet>");
        head += QLatin1String("</head>\r\n");
    }
    return head;
}

QString EmitBodyTag(PageContext &ctx) {
    if (ctx.usesSearchTemplate()) return QString();
    const Background b = ctx.background();
    QString tag = QStringLiteral("<body ");
    if (!b.image.isEmpty()) tag += QLatin1String("background=") + QuotedAttribute(b.image) + ' ';
    if (!b.color.isEmpty()) tag += QLatin1String("bgcolor=") + QuotedAttribute(b.color) + ' ';
    // The old attribute for the browsers that read it, the style for all the others.
    if (b.watermark) tag += QLatin1String("bgproperties=\"fixed\" style=\"background-attachment: fixed\" ");
    return tag + QLatin1String("onLoad=") + ctx.n(Role::QMZSetFocus) + QLatin1String("()> \r\n");
}

QString AdvancedFieldHtml(int field) {
    switch (field) {
    case 0:
        return QStringLiteral(
            "<input type=\"checkbox\" name=\"FormSearchTitle\" checked>Search Title<br>");
    case 1:
        return QStringLiteral("<input type=\"checkbox\" name=\"FormSearchDescription\" "
                              "checked>Search Description<br>");
    case 2:
        return QStringLiteral(
            "<input type=\"checkbox\" name=\"FormSearchURL\"  checked>Search URL<br>");
    case 3:
        return QStringLiteral("<input type=\"checkbox\" name=\"FormSearchContent\" "
                              "checked>Search Page Content<br>");
    case 4:
        return QStringLiteral(
            "<br>Number of results to show: <select size=\"1\" name=\"FormMaxResults\"><option "
            "value=\"5\">5</option><option value=\"10\">10</option><option "
            "value=\"25\">25</option><option value=\"50\">50</option><option "
            "value=\"100\">100</option><option selected "
            "value=\"-1\">All</option></select><br><br>");
    case 5:
        return QStringLiteral(
            "<input type=\"checkbox\" name=\"FormCaseSensitive\">Case Sensitive<br>");
    case 6:
        return QStringLiteral(
            "<input type=\"checkbox\" name=\"FormDisplayQuotes\" checked>Display Quotes<br>");
    case 7:
        return QStringLiteral("<input type=\"checkbox\" name=\"FormDisplayQuoteCount\" "
                              "checked>Display Match Information<br>");
    case 8:
        return QStringLiteral(
            "<input type=\"checkbox\" name=\"FormSortResults\" checked>Sort Results<br>");
    case 9:
        return QStringLiteral(
            "<select size=\"1\" name=\"FormSearchMode\"><option value=\"0\">Search for words "
            "\"as a phrase\"</option><option value=\"1\">Search for any of the "
            "words</option></select><br><br>");
    default: return QString();
    }
}

QString EmitSearchForm(PageContext &ctx) {
    const bool advancedPage = ctx.g.flags.advancedPageMode;
    QString f;
    if (ctx.advancedOn(AdvancedSettings::SearchThisSiteLabel) && !ctx.usesSearchTemplate()) {
        f += ctx.otherTextFont() + QLatin1String("<p>\r\n") + ctx.translation(1) + crlf() +
             ctx.closingMarkup + QLatin1String("</p>\r\n");
    }
    f += QLatin1String("<form name=formSearch action=\"javascript:") + ctx.n(Role::startsearch) +
         QLatin1String("() //\">\r\n");
    // The caption is quoted so a text with blanks ("Find it") shows whole.
    f += QLatin1String("<input name=txtSearch aria-label=") + searchBoxLabel(ctx) +
         QLatin1String(">&nbsp; <input name=send type=submit value=") +
         QuotedAttribute(ctx.translation(2)) + QLatin1String(">\r\n");
    if (advancedPage) {
        f += QLatin1String("<p>");
        const auto field = [&](int i) {
            if (!ctx.g.advancedPageFields[i]) return;
            f += ctx.otherTextFont() + AdvancedFieldHtml(i) + ctx.closingMarkup;
        };
        field(9);
        for (int i = 0; i <= 8; ++i) field(i);
    }
    f += QLatin1String("</form>\r\n");
    if (ctx.advancedOn(AdvancedSettings::EngineDescription) && !ctx.usesSearchTemplate() && !advancedPage) {
        f += QLatin1String("<p>\r\n") + ctx.otherTextFont() + QLatin1String("<small>\r\n") +
             ctx.translation(3) + crlf();
        if (ctx.advancedOn(AdvancedSettings::WildcardSearch))
            f += QLatin1String("<br>\r\n") + ctx.translation(4) + crlf();
        f += QLatin1String("</small>") + ctx.closingMarkup;
    }
    if (ctx.usesSearchTemplate())
        f += ctx.searchTail;
    else
        f += QLatin1String("\r\n</p>\r\n</body>\r\n</html>");
    return f;
}

// ---- The build ----

bool BuildSearchPage(const PageBuild &how) {
    Globals &gl = g();
    gl.engineFrame.reset();  // a failed build leaves no frame to write
    try {
        PageContext ctx(gl);
        LoadTemplates();
        ctx.searchHead = EnsureHtmlStart(gl.searchTemplateHead);
        ctx.searchTail = EnsureHtmlEnd(gl.searchTemplateTail);
        ctx.resultsHead =
            WithViewportMeta(EnsureHtmlStart(text::DecodeEntities(gl.resultsTemplateHead)));
        ctx.resultsTail = EnsureHtmlEnd(text::DecodeEntities(gl.resultsTemplateTail));

        gl.encryptionRoot = AdvancedSettings::EncryptionRoot(gl.advanced[AdvancedSettings::EncryptionWord]);
        chooseNames(ctx, gl.encryptionRoot, how.randomSeed);

        QString page = scriptHead(ctx);
        // Only a page no later step edits as a whole can be kept as a frame (see SaveBuiltPage).
        const bool framed = how.form == PageForm::Framed && !ctx.usesSearchTemplate();
        const qsizetype arraysAt = page.size();
        if (framed) {
            for (IndexTable::Record &record : gl.index.pages)
                if (!IndexTable::isRemoved(record) && record[IndexTable::Title].isEmpty())
                    record[IndexTable::Title] = fillInTitle(record);
        } else if (!AppendPageArrays(page, ctx, gl.index)) {
            return false;
        }

        if (gl.onFinishedStatus) gl.onFinishedStatus(QStringLiteral("Finalizing HTML code ..."));
        pumpEvents();
        if (gl.flags.closing) return false;

        QString rest = EmitDeclarations(ctx) + EmitSetFocus(ctx);
        // A template keeps its own body tag, which does not call the focus function: run it
        // when the page has loaded, as the generated body tag does.
        if (ctx.usesSearchTemplate())
            rest += QLatin1String("window.addEventListener(\"load\",") + ctx.n(Role::QMZSetFocus) +
                    QLatin1String(");");
        if (how.searchFunctions)
            how.searchFunctions(ctx);
        else
            WriteSearchFunctions(ctx);
        rest += ctx.out;
        rest += EmitScriptEnd();
        rest += EmitSearchPageHead(ctx);
        rest += EmitBodyTag(ctx);
        rest += EmitSearchForm(ctx);
        page += rest;

        if (ctx.usesSearchTemplate()) placeIntoTemplateHead(page, ctx);
        if (ctx.usesSearchTemplate())
            declareInTemplate(page, !HasViewportMeta(ctx.searchHead) && !HasViewportMeta(ctx.searchTail));

        if (framed) {
            gl.engineFrame = PageFrame{page.left(arraysAt), page.mid(arraysAt), ctx.n(Role::page), ctx.lineBreaks};
            gl.engineText.clear();
        } else {
            gl.engineText = std::move(page);
        }
        return true;
    } catch (...) {
        // Nothing of a failed build reaches EngineText: a half page would look like a working
        // one to whoever saves or uploads it.
        gl.flags.errorOccurred = true;
        if (!gl.flags.batchRun) {
            const QString kept =
                gl.engineText.isEmpty()
                    ? QStringLiteral("No search page was made.")
                    : QStringLiteral("The search page was not changed: it still holds the page "
                                     "of the last build.");
            showMessage(QStringLiteral("There was an error creating the HTML and JavaScript.\r\n") +
                            kept,
                        QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
        }
        return false;
    }
}

}  // namespace quill::script
