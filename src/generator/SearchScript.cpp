#include "generator/SearchScript.h"

#include "generator/SearchPage.h"

#include "settings/Globals.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace quill::script {

namespace {

// Script text is written with the plain names between at-signs ("@page@", "@decode@"); this
// puts in the names of the build's scheme. The script itself never holds an at-sign.
class Names {
public:
    explicit Names(const PageContext &ctx) {
        for (int r = 0; r < RoleCount; ++r)
            map_.insert(ScriptNames::plainName(Role(r)), ctx.n(Role(r)));
        const HelperNames h = MakeHelperNames(ctx);
        map_.insert(QStringLiteral("decode"), h.decode);
        map_.insert(QStringLiteral("fold"), h.fold);
        map_.insert(QStringLiteral("elementText"), h.elementText);
        map_.insert(QStringLiteral("elementUpper"), h.elementUpper);
        map_.insert(QStringLiteral("entityCache"), h.entityCache);
        map_.insert(QStringLiteral("sortKeys"), h.sortKeys);
        map_.insert(QStringLiteral("caught"), h.caught);
        map_.insert(QStringLiteral("savedPage"), h.savedPage);
        map_.insert(QStringLiteral("docType"), h.docType);
        map_.insert(QStringLiteral("writeHere"), h.writeHere);
        map_.insert(QStringLiteral("searchAgain"), h.searchAgain);
        map_.insert(QStringLiteral("linkHref"), h.linkHref);
        map_.insert(QStringLiteral("wordPatterns"), h.wordPatterns);
        map_.insert(QStringLiteral("matchLengths"), h.matchLengths);
        map_.insert(QStringLiteral("searchRun"), h.searchRun);
        map_.insert(QStringLiteral("searchState"), h.searchState);
        map_.insert(QStringLiteral("sliceTime"), h.sliceTime);
        map_.insert(QStringLiteral("later"), h.later);
        map_.insert(QStringLiteral("busy"), h.busy);
        map_.insert(QStringLiteral("busyBar"), h.busyBar);
        map_.insert(QStringLiteral("writePieces"), h.writePieces);
        map_.insert(QStringLiteral("rawPatterns"), h.rawPatterns);
        map_.insert(QStringLiteral("rawProbes"), h.rawProbes);
        map_.insert(QStringLiteral("spanCache"), h.spanCache);
        map_.insert(QStringLiteral("spanOpaque"), h.spanOpaque);
        map_.insert(QStringLiteral("rawSearch"), h.rawSearch);
        map_.insert(QStringLiteral("lastText"), h.lastText);
        map_.insert(QStringLiteral("showGroups"), h.showGroups);
        map_.insert(QStringLiteral("outputParts"), h.outputParts);
        map_.insert(QStringLiteral("outputGroups"), h.outputGroups);
    }

    QString operator()(const char *text) const { return (*this)(QString::fromUtf8(text)); }
    QString operator()(const QString &text) const {
        QString out;
        out.reserve(text.size() + text.size() / 4);
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(QLatin1Char('@'), from);
            if (at < 0) break;
            const qsizetype end = text.indexOf(QLatin1Char('@'), at + 1);
            if (end < 0) break;
            const QString key = text.mid(at + 1, end - at - 1);
            const auto it = map_.constFind(key);
            Q_ASSERT(it != map_.constEnd());
            out += QStringView(text).mid(from, at - from);
            out += it != map_.constEnd() ? *it : key;
            from = end + 1;
        }
        out += QStringView(text).mid(from);
        return out;
    }

private:
    QHash<QString, QString> map_;
};

// A script string literal holding `text` exactly.
QString lit(const QString &text) { return QLatin1Char('"') + EscapeJSString(text) + QLatin1Char('"'); }

QString yesNo(const PageContext &ctx, int setting) {
    return ctx.advancedOn(setting) ? QStringLiteral("yes") : QStringLiteral("no");
}

// A helper function in the common form (one line, CR LF in front in line-break mode).
QString helperFunction(const PageContext &ctx, const QString &name, const QString &params,
                       const QString &body) {
    QString text;
    if (ctx.lineBreaks) text += crlf();
    return text + QLatin1String("function ") + name + QLatin1Char('(') + params +
           QLatin1String("){") + body + QLatin1Char('}');
}

// The opening and closing tag of a formatting row as two script literals.
struct Tags {
    QString open, close;
};
Tags tags(PageContext &ctx, int row) {
    const QString open = ctx.fontTag(row);
    return {lit(open), lit(ctx.closingMarkup)};
}
Tags tagsWithoutColour(PageContext &ctx, int row) {
    const QString open = ctx.fontTagWithoutColour(row);
    return {lit(open), lit(ctx.closingMarkup)};
}

struct ElementRoles {
    Role element, searched;
};
ElementRoles elementRoles(int e) {
    switch (e) {
    case Title: return {Role::Title, Role::SearchTitle};
    case Description: return {Role::Description, Role::SearchDescription};
    case Url: return {Role::URL, Role::SearchURL};
    default: return {Role::Content, Role::SearchContent};
    }
}

// Where the "Search Again" link leads: the search page itself. Where the browser keeps the
// script when the results replace the page (see EmitSearchAgain), a click brings the form back
// without loading the page again; elsewhere the link reloads it. The results replace the page
// without a history entry, so going back in history would leave the site.
const char *kBackLinkStart = R"("<a href=\""+@HTMLEncode@(location.href.split("#")[0])+"\">")";

QString backLink(PageContext &ctx, const Names &js) {
    const Tags t = tagsWithoutColour(ctx, 8);
    return js(kBackLinkStart) + QLatin1Char('+') + t.open + QLatin1Char('+') +
           lit(ctx.translation(12)) +
           QLatin1Char('+') + t.close + QLatin1String("+\"</a></p>\"");
}

// The close link of a results window, as the text it puts into the document.
QString closeLinkText(PageContext &ctx) {
    const QString open = ctx.fontTagWithoutColour(8);
    return QLatin1String("<a href=\"javascript:self.close();\">") + open + ctx.translation(13) +
           ctx.closingMarkup + QLatin1String("</a></p>");
}

}  // namespace

HelperNames MakeHelperNames(const PageContext &ctx) {
    if (ctx.names.scheme() == NamingScheme::Plain) {
        return {QStringLiteral("HTMLDecode"),   QStringLiteral("FoldCase"),
                QStringLiteral("ElementText"),  QStringLiteral("ElementUpper"),
                QStringLiteral("EntityCache"),  QStringLiteral("SortKeys"),
                QStringLiteral("oError"),       QStringLiteral("oSearchPage"),
                QStringLiteral("sDocType"),     QStringLiteral("WriteHere"),
                QStringLiteral("SearchAgain"),  QStringLiteral("LinkHref"),
                QStringLiteral("WordPatterns"), QStringLiteral("MatchLengths"),
                QStringLiteral("SearchRun"),    QStringLiteral("oSearchState"),
                QStringLiteral("SliceTime"),    QStringLiteral("RunLater"),
                QStringLiteral("ShowBusy"),     QStringLiteral("oBusyBar"),
                QStringLiteral("WritePieces"),  QStringLiteral("RawPatterns"),
                QStringLiteral("RawProbes"),    QStringLiteral("SpanCache"),
                QStringLiteral("SpanOpaque"),   QStringLiteral("RawSearch"),
                QStringLiteral("LastText"),     QStringLiteral("ShowGroups"),
                QStringLiteral("OutputParts"),  QStringLiteral("OutputGroups")};
    }
    // A suffix after "_" cannot give a name of the table: short names have none, and drawn
    // names are as long as the encryption word.
    auto d = [&](Role base, const char *suffix) { return ctx.n(base) + QLatin1String(suffix); };
    return {d(Role::HTMLEncode, "_d"),    d(Role::sTargetUpper, "_f"), d(Role::SearchElement, "_t"),
            d(Role::SearchElement, "_u"), d(Role::HTMLEncode, "_c"),   d(Role::SortIndex, "_k"),
            d(Role::sChar, "_e"),         d(Role::page, "_s"),         d(Role::page, "_d"),
            d(Role::WriteHTML, "_h"),     d(Role::startsearch, "_a"),  d(Role::URL, "_h"),
            d(Role::Words, "_p"),         d(Role::MatchPosition, "_l"), d(Role::SearchPage, "_r"),
            d(Role::SearchPage, "_s"),    d(Role::SearchPage, "_m"),   d(Role::startsearch, "_l"),
            d(Role::startsearch, "_b"),   d(Role::startsearch, "_p"),  d(Role::WriteHTML, "_w"),
            d(Role::Words, "_r"),         d(Role::Words, "_q"),        d(Role::HTMLEncode, "_s"),
            d(Role::HTMLEncode, "_o"),    d(Role::SearchElement, "_r"),
            d(Role::SearchElement, "_c"), d(Role::WriteHTML, "_u"),
            d(Role::WriteHTML, "_o"),     d(Role::WriteHTML, "_g")};
}

QString EmitIsChar(PageContext &ctx) {
    const Names js(ctx);
    return ctx.function(Role::isChar, {Role::sChar},
                        js(R"(return (@sChar@>="a"&&@sChar@<="z")||(@sChar@>="A"&&@sChar@<="Z")||(@sChar@>="0"&&@sChar@<="9");)"));
}

// Matching works on the page texts as a reader sees them: the stored references ("&quot;",
// "&lt;", "&amp;" and any other the page kept) are decoded per page and element, so a query
// never matches inside a reference and positions never fall inside one. Case folding keeps
// every text's length, so a position found in the folded text marks the same characters in
// the decoded text.
//
// Nothing is kept between searches but the last text read: a tab holding a large index would
// otherwise carry two more copies of it for as long as it stays open. Most texts are never
// decoded or folded: the search reads them as stored (see EmitSearchElement). Those it cannot,
// and the texts the results quote, take one pass of the browser's own routines where they can: texts without "&" are not decoded, and a text is upper-cased in one
// call. "ß", the one letter of the Latin alphabets whose capital is longer, becomes "\x02"
// first, in the texts and in the query alike: no query holds that character (blanks and
// control characters are collapsed out of it) and it is no word character, so matches and word
// edges are those of "ß" kept as it is. The folded texts serve only matching; what the results
// show comes from the decoded texts.
QString EmitTextHelpers(PageContext &ctx) {
    const Names js(ctx);
    const HelperNames h = MakeHelperNames(ctx);
    QString text;
    if (ctx.lineBreaks) text += crlf();
    // A search yields every 15 ms. A slice ends once the page under way is done, some 20 ms in at
    // most, which leaves room within the 50 ms a task may hold the tab for a collection of the
    // young garbage (10-30 ms on a busy machine) and for the browser's next frame.
    text += js(R"(var @sliceTime@=15,@searchState@=null,@busyBar@=null,@wordPatterns@=[],@matchLengths@=[],@sortKeys@=[],@Words@,@sOriginal@,@sTempOutput@,@hndlWindow@,@savedPage@,@docType@,@entityCache@={"&quot;":"\"","&amp;":"&","&lt;":"<","&gt;":">","&apos;":"'"},@rawPatterns@=null,@rawProbes@=[],@spanCache@={},@spanOpaque@=null,@lastText@=[0,0,""],@outputParts@=[],@outputGroups@=[];)");
    text += helperFunction(ctx, h.decode, js("@sText@"), js(
        R"(if(@sText@.indexOf("&")<0)return @sText@;)"
        R"(return @sText@.replace(/&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});/g,function(@sChar@){)"
        R"(var @sEncoded@=@entityCache@[@sChar@];)"
        R"(if(@sEncoded@===undefined){var @sTempOutput@=document.createElement("textarea");@sTempOutput@.innerHTML=@sChar@;@sEncoded@=@sTempOutput@.value;@entityCache@[@sChar@]=@sEncoded@;})"
        R"(return @sEncoded@;});)"));
    text += helperFunction(ctx, h.fold, js("@sText@"), js(
        R"(if(@sText@.indexOf("\u00df")>=0)@sText@=@sText@.replace(/\u00df/g,"\x02");)"
        R"(var @sEncoded@=@sText@.toUpperCase();if(@sEncoded@.length==@sText@.length)return @sEncoded@;)"
        // Runs without the few other letters whose capitals are longer (ligatures, some Greek)
        // are upper-cased whole; those letters stay as they are. A run that still changes its
        // length is folded letter by letter.
        R"(return @sText@.replace(/[^\u0149\u01f0\u0390\u03b0\u0587\u1e96-\u1e9a\u1f50-\u1f57\u1f80-\u1fff\ufb00-\ufb17]+|[\s\S]/g,function(@sChar@){)"
        R"(var @sEncoded@=@sChar@.toUpperCase();if(@sEncoded@.length==@sChar@.length)return @sEncoded@;if(@sChar@.length<2)return @sChar@;)"
        R"(return @sChar@.replace(/[\ud800-\udbff][\udc00-\udfff]|[\s\S]/g,function(@sText@){var @sEncoded@=@sText@.toUpperCase();return @sEncoded@.length==@sText@.length?@sEncoded@:@sText@;});});)"));
    // The last text read stays at hand: the quotes of an entry read the same content in turn.
    text += helperFunction(ctx, h.elementText, js("@i@,@j@"), js(
        R"(var @sText@=@lastText@;if(@sText@[0]===@i@&&@sText@[1]===@j@)return @sText@[2];)"
        R"(@sText@[0]=@i@;@sText@[1]=@j@;return @sText@[2]=@decode@(String(@page@[@i@][@j@]));)"));
    text += helperFunction(ctx, h.elementUpper, js("@i@,@j@"), js(
        R"(return @fold@(@elementText@(@i@,@j@));)"));
    return text;
}

// A blank the visitor types stands for every run of blanks a reader sees as one: the index keeps
// two blanks for a no-break space beside a blank, and a page may hold the no-break space itself.
// A search word with a blank in it is matched through a pattern wherever the text holds such a
// run; elsewhere, and for words without a blank, the plain search gives the same matches. A
// match found through the pattern may be longer than the word: its length is kept for the
// highlighting. Such a run is white space only (blanks, tabs, line breaks, the no-break space,
// the line and paragraph separators): never a control character, so never the stand-in for "ß"
// of the folded texts.
QString EmitSearchElement(PageContext &ctx) {
    const Names js(ctx);
    const bool wild = ctx.advancedOn(AdvancedSettings::WildcardSearch);
    // A star at the start lets a match follow word characters; one at the end lets word
    // characters follow it.
    const QString pre = wild ? js("(@iWildcard@==-2||@iWildcard@==-5)?false:") : QString();
    const QString post = wild ? js("(@iWildcard@==-3||@iWildcard@==-5)?false:") : QString();
    // The next occurrence of the word from @iCurrentPos@ on: its place in @iPos@, its length in
    // @iEnd@.
    const QString next = js(
        R"(if(@sEncoded@){@sEncoded@.lastIndex=@iCurrentPos@;@iEnd@=@sEncoded@.exec(@sText@);@iPos@=@iEnd@?@iEnd@.index:-1;@iEnd@=@iEnd@?@iEnd@[0].length:0;})"
        R"(else{@iPos@=@sText@.indexOf(@sChar@,@iCurrentPos@);@iEnd@=@sChar@.length;})");
    const HelperNames h = MakeHelperNames(ctx);
    // The same search on the text as stored, without decoding or folding it: the word's pattern
    // (see EmitStartSearch) finds the word in any case form, and takes each reference whole, so
    // a match never starts within one. A reference whose decoded text could be part of a match or
    // a word (a letter, a digit, a character of the words, white space for a word with a blank)
    // ends it: the caller then searches the decoded text. Every other reference stands for
    // characters that are no word characters, as its "&" and ";" are, so matches and their word
    // edges are those of the decoded text; positions are counted as in the decoded text. A text
    // that holds neither the word nor a reference of that kind is passed over after one probe.
    //
    // Both searches tell a word's edges by one rule: isChar of the character as the decoding
    // search reads it, upper-cased in a search without case. Upper-cased, the dotless "i" and the
    // long "s" are "I" and "S", letters of their words; so here a character beyond ASCII is
    // folded before it is tested (a character of ASCII folds to a word character only if it is
    // one). The same holds for what a reference stands for.
    const auto wordChar = [&](const char *at) {
        return js("(@iStart@=@sText@.charAt(") + js(at) +
               js(R"(),@isChar@(@iStart@)||!@CaseSensitive@&&@iStart@>"~"&&@isChar@(@fold@(@iStart@))))");
    };
    QString text = helperFunction(ctx, h.rawSearch, js("@i@,@j@"), js(
        R"(var @sText@=String(@page@[@i@][@j@]),@iFound@=true,@iWord@,@iFoundElement@,@iPos@,@iCurrentPos@,@bPreChar@,@bPostChar@,@sChar@,@sEncoded@,@iStart@,@iEnd@,@iPosition@,@iQuoteNumber@,@iElement@=@page@[@i@];)"
        R"(for(@iWord@=0;@iWord@<@Words@.length;@iWord@++)if(@Words@[@iWord@]!=""&&@rawProbes@[@iWord@].test(@sText@))break;)"
        R"(@iElement@[@MatchCount@]=0;if(@matchLengths@[@i@])@matchLengths@[@i@]=null;if(@iWord@>=@Words@.length)return true;)"
        R"(for(@iWord@=0;@iWord@<@Words@.length;@iWord@++){@sChar@=@Words@[@iWord@];if(@sChar@=="")continue;)"
        R"(@sEncoded@=@rawPatterns@[@iWord@];@iFoundElement@=@iElement@[@MatchCount@];@iCurrentPos@=0;@iPosition@=0;@sEncoded@.lastIndex=0;)"
        R"(while((@iQuoteNumber@=@sEncoded@.exec(@sText@))!==null){@iPos@=@iQuoteNumber@.index;@iEnd@=@iQuoteNumber@[0];)"
        R"(if(@sText@.charCodeAt(@iPos@)==38){@iStart@=@spanCache@[@iEnd@];)"
        R"(if(@iStart@===undefined){@iStart@=@decode@(@iEnd@);@iStart@=@spanOpaque@.test(@CaseSensitive@?@iStart@:@fold@(@iStart@))?-1:@iEnd@.length-@iStart@.length;@spanCache@[@iEnd@]=@iStart@;})"
        R"(if(@iStart@<0)return false;@iPosition@+=@iStart@;continue;})"
        R"(@iEnd@=@iEnd@.length;)") +
        js("@bPreChar@=") + pre + js(R"((@iPos@==@iCurrentPos@?false:)") + wordChar("@iPos@-1") + js(");") +
        js("@bPostChar@=") + post + wordChar("@iPos@+@iEnd@") + js(";") +
        js(R"(if(!@bPreChar@&&!@bPostChar@){if(@iEnd@!=@sChar@.length)(@matchLengths@[@i@]||(@matchLengths@[@i@]=[]))[@iElement@[@MatchCount@]]=@iEnd@;)"
           R"(@iElement@[@MatchPosition@+@iElement@[@MatchCount@]]=@iPos@-@iPosition@;@iElement@[@MatchCount@]++;})"
           R"(@iCurrentPos@=@iPos@+1;while(@iCurrentPos@<@sText@.length&&)") + wordChar("@iCurrentPos@") +
        js(R"()@iCurrentPos@++;@sEncoded@.lastIndex=@iCurrentPos@;})"
           R"(if(@iElement@[@MatchCount@]==@iFoundElement@)@iFound@=false;})"
           R"(if(@SearchMode@==2&&!@iFound@)@iElement@[@MatchCount@]=0;return true;)"));
    return text + ctx.function(Role::SearchElement, {Role::i, Role::j, Role::sTargetUpper}, js(
        R"(if(@rawPatterns@&&@rawSearch@(@i@,@j@))return;)"
        R"(var @sText@=@CaseSensitive@?@elementText@(@i@,@j@):@elementUpper@(@i@,@j@);)"
        R"(var @iFound@=true,@iWord@,@iFoundElement@,@iPos@,@iCurrentPos@,@bPreChar@,@bPostChar@,@sChar@,@sEncoded@,@iStart@,@iEnd@,@iElement@=@page@[@i@];)"
        R"(@iElement@[@MatchCount@]=0;if(@matchLengths@[@i@])@matchLengths@[@i@]=null;)"
        R"(for(@iWord@=0;@iWord@<@Words@.length;@iWord@++){@sChar@=@Words@[@iWord@];if(@sChar@=="")continue;)"
        R"(@sEncoded@=@wordPatterns@[@iWord@];if(@sEncoded@){if(@iStart@===undefined)@iStart@=/[\t-\r\u00a0\u2028\u2029]|  /.test(@sText@);if(!@iStart@)@sEncoded@=null;})"
        R"(@iFoundElement@=@iElement@[@MatchCount@];@iCurrentPos@=0;)") + next +
        js(R"(while(@iPos@>=0){)") +
        js("@bPreChar@=") + pre + js(R"((@iPos@==@iCurrentPos@?false:@isChar@(@sText@.charAt(@iPos@-1)));)") +
        js("@bPostChar@=") + post + js(R"(@isChar@(@sText@.charAt(@iPos@+@iEnd@));)") +
        js(R"(if(!@bPreChar@&&!@bPostChar@){if(@iEnd@!=@sChar@.length)(@matchLengths@[@i@]||(@matchLengths@[@i@]=[]))[@iElement@[@MatchCount@]]=@iEnd@;)"
           R"(@iElement@[@MatchPosition@+@iElement@[@MatchCount@]]=@iPos@;@iElement@[@MatchCount@]++;})"
           R"(@iCurrentPos@=@iPos@+1;while(@iCurrentPos@<@sText@.length&&@isChar@(@sText@.charAt(@iCurrentPos@)))@iCurrentPos@++;)") +
        next + js(R"(})"
           R"(if(@iElement@[@MatchCount@]==@iFoundElement@)@iFound@=false;})"
           R"(if(@SearchMode@==2&&!@iFound@)@iElement@[@MatchCount@]=0;)"));
}

QString EmitSearchPage(PageContext &ctx) {
    const Names js(ctx);
    // The owner's element order decides which element a page matched in, whatever the sort.
    std::array<int, 4> order{Title, Description, Url, Content};
    const auto &pos = ctx.g.advanced.sortPosition;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pos[a] < pos[b]; });
    QString body = js("var @iElement@=@page@[@i@];@iElement@[@MatchElement@]=-1;");
    for (int e : order) {
        const ElementRoles r = elementRoles(e);
        const QString el = ctx.n(r.element);
        body += js("if(@iElement@[@MatchElement@]==-1){if(") + ctx.n(r.searched) +
                js(")@SearchElement@(@i@,") + el +
                js(",@sTargetUpper@);else @iElement@[@MatchCount@]=0;if(@iElement@[@MatchCount@]>0)@iElement@[@MatchElement@]=") +
                el + QLatin1String(";}");
    }
    return ctx.function(Role::SearchPage, {Role::i, Role::sTargetUpper}, body);
}

// The ranking: a band of 15000 keys per element, content matches by their count, in
// descending order, ties in index order. The browser's sort is stable, so it gives exactly the
// order of an insertion sort at a fraction of the cost on a large index.
QString EmitDoSortResults(PageContext &ctx) {
    const Names js(ctx);
    return ctx.function(Role::DoSortResults, {}, js(
        R"(var @i@,@j@=@page@.length-1,@iElement@,@iTempSortIndex@,@iTempSortPointer@=[];)"
        R"(for(@i@=1;@i@<=@j@;@i@++)@page@[@i@][@SortPointer@]=@i@;)"
        R"(if(!@SortResults@)return;)"
        R"(for(@i@=1;@i@<=@j@;@i@++){@iElement@=@page@[@i@][@MatchElement@];)"
        R"(@sortKeys@[@i@]=@iElement@==@Title@?(4-@SortOrderTitle@)*15000:@iElement@==@Description@?(4-@SortOrderDescription@)*15000:@iElement@==@URL@?(4-@SortOrderURL@)*15000:(4-@SortOrderContent@)*15000+@page@[@i@][@MatchCount@];)"
        R"(@iTempSortPointer@.push(@i@);})"
        R"(@iTempSortPointer@.sort(function(@iStart@,@iEnd@){return @sortKeys@[@iEnd@]-@sortKeys@[@iStart@];});)"
        R"(for(@i@=1;@i@<=@j@;@i@++){@iTempSortIndex@=@iTempSortPointer@[@i@-1];@page@[@i@][@SortPointer@]=@iTempSortIndex@;@page@[@i@][@SortIndex@]=@sortKeys@[@iTempSortIndex@];})"));
}

QString EmitWriteMatchCount(PageContext &ctx) {
    const Names js(ctx);
    const Tags t = tags(ctx, 5);
    return ctx.function(Role::WriteMatchCount, {Role::i}, js(
        R"(var @iElement@=@page@[@i@];@sOutput@+=)") + t.open +
        js(R"(;if(@iElement@[@MatchElement@]==@Title@)@sOutput@+=" "+)") + lit(ctx.translation(11)) +
        js(R"(;else if(@iElement@[@MatchElement@]==@Description@)@sOutput@+=" "+)") + lit(ctx.translation(9)) +
        js(R"(;else if(@iElement@[@MatchElement@]==@URL@)@sOutput@+=" "+)") + lit(ctx.translation(10)) +
        js(R"(;else @sOutput@+=" - "+@iElement@[@MatchCount@]+" "+(@iElement@[@MatchCount@]==1?)") +
        lit(ctx.translation(7)) + QLatin1Char(':') + lit(ctx.translation(8)) +
        js(");@sOutput@+=") + t.close + QLatin1Char(';'));
}

// One quote around a content match. The window is cut on the decoded text and every piece is
// encoded again, so a quote never splits a reference or a surrogate pair.
QString EmitWriteQuote(PageContext &ctx) {
    const Names js(ctx);
    const QString q = QString::number(ctx.wholeNumberSetting(AdvancedSettings::QuoteLength));
    const Tags t = tags(ctx, 4);
    const QString mark = ctx.advancedOn(AdvancedSettings::QuoteMarks) ? QStringLiteral("\"\\\"\"+") : QString();
    const QString endMark = ctx.advancedOn(AdvancedSettings::QuoteMarks) ? QStringLiteral("+\"\\\"\"") : QString();
    const QString dots = ctx.advancedOn(AdvancedSettings::QuoteDots) ? QStringLiteral("\".. \"+") : QString();
    const QString endDots = ctx.advancedOn(AdvancedSettings::QuoteDots) ? QStringLiteral("+\" ..\"") : QString();
    return ctx.function(Role::WriteQuote, {Role::i, Role::iQuoteNumber}, js(
        R"(var @sText@=@elementText@(@i@,@Content@),@iPosition@=@page@[@i@][@MatchPosition@+@iQuoteNumber@-1],@j@=@matchLengths@[@i@]&&@matchLengths@[@i@][@iQuoteNumber@-1]||@sTarget@.length,@iStart@,@iEnd@;)"
        R"(@iStart@=@iPosition@<)") + q + QLatin1String("?0:") + js("@iPosition@-") + q +
        js(R"(;@iEnd@=@iPosition@+)") + q + js(R"(>@sText@.length?@sText@.length:@iPosition@+)") + q +
        js(R"(;while(@iStart@>=0&&@isChar@(@sText@.charAt(@iStart@)))@iStart@--;@iStart@++;)"
           R"(while(@iEnd@>@iPosition@&&@isChar@(@sText@.charAt(@iEnd@)))@iEnd@--;)"
           R"(if(@iStart@<@iPosition@&&/[\udc00-\udfff]/.test(@sText@.charAt(@iStart@)))@iStart@++;)"
           R"(if(@iEnd@>@iPosition@+@j@&&/[\ud800-\udbff]/.test(@sText@.charAt(@iEnd@-1)))@iEnd@--;)"
           R"(@sOutput@+="<BR>"+)") + t.open + QLatin1Char('+') + mark + dots +
        js(R"((@iStart@<@iPosition@?@HTMLEncode@(@sText@.substring(@iStart@,@iPosition@)):"")+"<B>"+@HTMLEncode@(@sText@.substr(@iPosition@,@j@))+"</B>"+(@iEnd@>@iPosition@+@j@?@HTMLEncode@(@sText@.substring(@iPosition@+@j@,@iEnd@)):""))") +
        endDots + endMark + QLatin1Char('+') + t.close + QLatin1Char(';'));
}

QString EmitWriteContentQuotes(PageContext &ctx) {
    const Names js(ctx);
    const QString count = QString::number(WholeNumber(ctx.g.wizard.quoteCount));
    return ctx.function(Role::WriteContentQuotes, {Role::i}, js(
        R"(var @j@;if(!@ShowDetailedOutput@){for(@j@=1;@j@<=)") + count +
        js(R"(&&@j@<=@page@[@i@][@MatchCount@];@j@++)@WriteQuote@(@i@,@j@);})"));
}

QString EmitWriteHighlighted(PageContext &ctx) {
    const Names js(ctx);
    return ctx.function(Role::WriteHighlighted, {Role::sText, Role::iPosition, Role::i}, js(
        R"(var @j@=@matchLengths@[@i@]&&@matchLengths@[@i@][0]||@sTarget@.length;)"
        R"(@sOutput@+=@HTMLEncode@(@sText@.substring(0,@iPosition@))+"<B>"+@HTMLEncode@(@sText@.substr(@iPosition@,@j@))+"</B>"+@HTMLEncode@(@sText@.substring(@iPosition@+@j@));)"));
}

// A result's link. A site read from disk is indexed under its file names as they are, and a
// name may hold what an address reads otherwise ("#" a fragment, "%" an escape) or cannot hold
// at all (blanks, line breaks, backslashes): such characters are percent-encoded in the link, so
// it opens the file that was indexed. A "?" of a name is stored escaped ("%3F"): a "?" stored
// begins the query the page's link gave the file, which the link keeps as written. The address
// shown keeps its form. Addresses of a crawl on the web are addresses already and go into the
// link as stored, as do the web addresses a crawl on disk met, unless the owner had the files'
// addresses made into web addresses: then what follows the host is a file's path too. A page
// list stores its files by their file URLs, named as a crawl from disk names them, and its web
// addresses as they are.
QString EmitLinkHref(PageContext &ctx) {
    const Names js(ctx);
    const HelperNames h = MakeHelperNames(ctx);
    const bool pageList = ctx.g.flags.individualPages;
    bool fromDisk = false;
    if (pageList) {
        for (const IndexTable::Record &record : ctx.g.index.pages)
            if (record[IndexTable::Url].visit([](auto view) { return view.startsWith(u"file:", Qt::CaseInsensitive); })) {
                fromDisk = true;
                break;
            }
    } else {
        const QString start = ctx.g.wizard.startAddress.trimmed();
        fromDisk = !start.isEmpty() && !start.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                   !start.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    }
    if (!fromDisk) return helperFunction(ctx, h.linkHref, js("@sText@"), js("return @sText@;"));
    QString body = js(R"(var @sChar@="",@sEncoded@=@sText@;)");
    // A page list's addresses are stored as given, never made into the website's.
    const bool webHosts = !pageList && ctx.advancedOn(AdvancedSettings::AbsoluteLinks);
    if (webHosts) {
        body += js(R"(@sChar@=/^https?:\/\/[^\/]*/i.exec(@sEncoded@);@sChar@=@sChar@?@sChar@[0]:"";@sEncoded@=@sEncoded@.substring(@sChar@.length);)");
    }
    // Every "&" of a stored address is "&amp;" (see StoredFormOf), read back here last; only
    // pages with an "&" in an address need it. A file name is stored in its own spelling (see
    // RawBytesEscaped): a byte that is no UTF-8 is "%" and two upper-case hexadecimal digits from
    // 80 on, a "?" is "%3F", and a "%" of the name that would read as such an escape, as "%25" or
    // as "%3F", is "%25". These stay as they are in the link, where they are the byte, the "?" and
    // the "%" the name holds; any other "%" is the name's own. Only pages that hold one of them,
    // or a file's query, carry the rule for it.
    bool namesHoldAmpersands = false, namesHoldEscapes = false, filesHoldQueries = false;
    static const QRegularExpression nameEscape(QStringLiteral("%([89A-F][0-9A-F]|25|3F)"));
    static const QRegularExpression host(QStringLiteral("^https?://[^/]*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression webScheme(QStringLiteral("^(?![Ff][Ii][Ll][Ee]:)[A-Za-z][A-Za-z0-9+.-]+:"));
    for (const IndexTable::Record &record : ctx.g.index.pages) {
        const StoredText &url = record[IndexTable::Url];
        if (!url.visit([](auto view) { return view.contains(u'&') || view.contains(u'%') || view.contains(u'?'); }))
            continue;
        QString text = url.toString();
        namesHoldAmpersands = namesHoldAmpersands || text.contains(u'&');
        namesHoldEscapes = namesHoldEscapes || text.contains(nameEscape);
        if (!filesHoldQueries && text.contains(u'?')) {
            // As the link reads it: past the host made of the files' folder, and no web address.
            if (webHosts) text.remove(host);
            filesHoldQueries = text.contains(u'?') && !webScheme.match(text).hasMatch();
        }
        if (namesHoldAmpersands && namesHoldEscapes && filesHoldQueries) break;
    }
    body += js(
        R"(if(/^[A-Za-z][A-Za-z0-9+.-]+:/.test(@sEncoded@)&&!/^file:/i.test(@sEncoded@))return @sText@;)"
        R"(@sEncoded@=@sEncoded@.replace(/&quot;/g,"\"").replace(/&lt;/g,"<").replace(/&gt;/g,">"))");
    if (namesHoldAmpersands) body += QLatin1String(R"(.replace(/&amp;/g,"&"))");
    body += js(R"(;return @sChar@+@sEncoded@.replace()");
    if (filesHoldQueries) {
        // The first "?" and all after it are the query: only what no link can hold is encoded there.
        body += namesHoldEscapes ? QLatin1String(R"(/\?[\s\S]*|%(?![89A-F][0-9A-F]|25|3F)|[#\\\x00-\x20\x7f"<>\u2028\u2029]/g)")
                                 : QLatin1String(R"(/\?[\s\S]*|[%#\\\x00-\x20\x7f"<>\u2028\u2029]/g)");
        body += js(R"(,function(@sText@){return @sText@.charAt(0)=="?"?@sText@.replace(/[#\\\x00-\x20\x7f"<>\u2028\u2029]/g,encodeURIComponent):encodeURIComponent(@sText@);}).replace(/&/g,"&amp;");)");
    } else {
        body += namesHoldEscapes ? QLatin1String(R"(/%(?![89A-F][0-9A-F]|25|3F)|[#?\\\x00-\x20\x7f"<>\u2028\u2029]/g)")
                                 : QLatin1String(R"(/[%#?\\\x00-\x20\x7f"<>\u2028\u2029]/g)");
        body += QLatin1String(R"(,encodeURIComponent).replace(/&/g,"&amp;");)");
    }
    return helperFunction(ctx, h.linkHref, js("@sText@"), body);
}

QString EmitWritePage(PageContext &ctx) {
    const Names js(ctx);
    const WizardSettings &w = ctx.g.wizard;
    QString target;
    switch (w.clickAction) {
    case ClickAction::Default: break;
    case ClickAction::BreakOut: target = QStringLiteral("target=\\\"_top\\\" "); break;
    case ClickAction::NewWindow: target = QStringLiteral("target=\\\"_blank\\\" "); break;
    case ClickAction::Named:
        target = QLatin1String("target=") + JsQuotedAttribute(w.newWindowName) + QLatin1Char(' ');
        break;
    }
    QString body = js(R"(var @iElement@=@page@[@i@],@bTrimmed@=@SearchMode@==0;@sOutput@+="<p>";)");
    if (ctx.advancedOn(AdvancedSettings::NumberResults)) {
        const Tags t = tags(ctx, 7);
        body += js("@sOutput@+=") + t.open + js(R"(+@iMatched@+"."+)") + t.close + QLatin1String("+\" \";");
    }
    const Tags link = tags(ctx, 1);
    body += js(R"(@sOutput@+="<a )") + target + js(R"(href=\""+@linkHref@(@iElement@[@URL@])+"\">"+)") + link.open +
            js("+@iElement@[@Title@]+") + link.close + QLatin1String("+\"</a>\";");
    body += js(R"(if(@iElement@[@MatchElement@]==@Content@&&@bTrimmed@)@WriteContentQuotes@(@i@);)");

    QString label;
    if (ctx.advancedOn(AdvancedSettings::DescriptionLabel)) {
        const Tags t = tags(ctx, 6);
        label = t.open + QLatin1Char('+') + lit(ctx.translation(6)) + QLatin1Char('+') + t.close + QLatin1Char('+');
    }
    const Tags desc = tags(ctx, 2);
    body += js(R"(if((@iElement@[@MatchElement@]==@Description@&&@bTrimmed@)||@iElement@[@Description@]!=""){@sOutput@+="<br>"+)") +
            label + desc.open + QLatin1String("+\" \";") +
            js(R"(if(@iElement@[@MatchElement@]==@Description@&&@bTrimmed@)@WriteHighlighted@(@elementText@(@i@,@Description@),@iElement@[@MatchPosition@],@i@);else @sOutput@+=@iElement@[@Description@];@sOutput@+=)") +
            desc.close + QLatin1String(";}");
    if (w.indexed[Url]) {
        const Tags t = tags(ctx, 3);
        body += js(R"(@sOutput@+="<br>"+)") + t.open +
                js(R"(;if(@iElement@[@MatchElement@]==@URL@&&@bTrimmed@)@WriteHighlighted@(@elementText@(@i@,@URL@),@iElement@[@MatchPosition@],@i@);else @sOutput@+=@iElement@[@URL@];@sOutput@+=)") +
                t.close + QLatin1Char(';');
    }
    body += js(R"(if(@ShowQuoteCount@)@WriteMatchCount@(@i@);@sOutput@+="<br>";)");
    return ctx.function(Role::WritePage, {Role::i, Role::iMatched}, body);
}

// The entries in ranked order. Within a search run it writes for one slice of time at most and
// says whether it is done; the run calls it again for the rest. More than 100 entries are
// written in groups of 25, each in a "div". Only the first 100 go into the document as it is
// written, followed by an empty hidden "div" that marks where the rest go: a short document is
// parsed, laid out and closed soon, and the count of results shows with it (closing a long one
// held up the tab for some tens of milliseconds). The groups after the first 100 are kept aside
// in `outputGroups`, one list of pages each, and their entries are written and put in place of
// the mark a few at a time once the document is complete (see EmitSearchAgain); the mark then
// goes. Nothing else holds them back: every entry is then laid out, in the accessibility tree and
// in the page's text, and the margins between groups are those between entries. Each group is a
// box of its own (an identity transform): when one is added, the browser does not walk the groups
// before it again to place them. A word longer than the window's width is broken at its edge
// rather than run past it.
//
// An entry past the first 100 is written only when it goes into the document: ten thousand
// entries' text held from the search until then is young memory that every collection of the
// garbage copies, and on a large index those collections took 30-50 ms each, one task at a time.
// Each of the first 100 is joined into one string as soon as it is written and set aside in
// `outputParts`, the document's text in order: the pieces of an entry (quotes cut from a page's
// decoded text) would otherwise keep whole texts alive until the document is written, and the
// garbage collector would copy them again and again, holding up the tab for a tenth of a second
// at a time. Nor is the whole ever joined into one string, whose copying would hold it up too.
constexpr char kGroupStyle[] = "transform:translate(0);overflow-wrap:break-word";
constexpr char kGroupsMarkStyle[] = "display:none;transform:translate(0);overflow-wrap:break-word";

// A group's opening tag, as text of a script string.
QString groupTag(const char *style) {
    return QLatin1String(R"(<div style=\")") + QLatin1String(style) + QLatin1String(R"(\">)");
}

QString EmitWriteMatchedPages(PageContext &ctx) {
    const Names js(ctx);
    const QString shown = groupTag(kGroupStyle);
    QString body = js("var @i@,@j@,@iStart@=Date.now(),@iElement@=@searchState@,@iEnd@=@iElement@?@iElement@.g:0;"
                      "if(!@iElement@||@iElement@.w==1){@iMatched@=0;");
    if (ctx.advancedOn(AdvancedSettings::WildcardSearch)) {
        const Tags t = tags(ctx, 8);
        body += js(R"(if(@bWildcardError@){@sOutput@+="<BR>"+)") + t.open + QLatin1Char('+') +
                lit(ctx.translation(14)) + QLatin1Char('+') + t.close + QLatin1String(";return true;}");
    }
    body += js(
        R"(for(@iEnd@=0,@i@=1;@i@<@page@.length;@i@++)if(@page@[@i@][@MatchCount@]>0)@iEnd@++;)"
        R"(@iEnd@=(@MaxResults@==-1||@iEnd@<=@MaxResults@?@iEnd@:@MaxResults@)>100;if(@iElement@)@iElement@.g=@iEnd@;})"
        R"(for(@i@=@iElement@?@iElement@.w:1;@i@<@page@.length;@i@++){if(@MaxResults@!=-1&&@iMatched@>=@MaxResults@)break;)"
        R"(@j@=@page@[@i@][@SortPointer@];if(@page@[@j@][@MatchCount@]>0){@iMatched@++;)"
        R"(if(@iEnd@&&@iMatched@>100){if(@iMatched@%25==1)@outputGroups@.push([]);@outputGroups@[@outputGroups@.length-1].push(@j@);}else{)"
        R"(if(@iEnd@&&@iMatched@%25==1)@sOutput@+=(@iMatched@>1?"</div>":"")+")") +
        shown + js(R"(";)"
           R"(@WritePage@(@j@,@iMatched@);@sOutput@.charCodeAt(0);@outputParts@.push(@sOutput@);@sOutput@="";}})"
           R"(if(@iElement@&&@i@+1<@page@.length&&Date.now()-@iStart@>=@sliceTime@){@iElement@.w=@i@+1;return false;}})"
           R"(if(@iEnd@)@sOutput@+="</div>"+(@outputGroups@.length?")") + groupTag(kGroupsMarkStyle) +
        QLatin1String(R"(</div>":"");return true;)");
    return ctx.function(Role::WriteMatchedPages, {}, body);
}

QString EmitWriteDocTop(PageContext &ctx) {
    const Names js(ctx);
    QString body;
    if (!ctx.resultsHead.isEmpty()) {
        body += js("@sOutput@+=") +
                QLatin1Char('"') + SplitScriptEndTag(EscapeJSString(ctx.resultsHead), ctx.n(Role::sOutput)) +
                QLatin1String("\";");
    } else {
        QString doctype;
        if (ctx.advancedOn(AdvancedSettings::IncludeDoctype)) doctype = EscapeJSString(ctx.advanced(AdvancedSettings::Doctype));
        body += js("@sOutput@+=\"") + doctype + QLatin1String("<html><head>") +
                EscapeJSString(ViewportMeta()) + QLatin1String("<title>") +
                ctx.jsTranslation(18) + js(R"( \""+@sOriginal@+"\"</title>)");
        if (!ctx.g.wizard.resultsStylesheet.isEmpty()) {
            body += EscapeJSString(QLatin1String("<link href=") + QuotedAttribute(ctx.g.wizard.resultsStylesheet) +
                                   QLatin1String(" type=text/css rel=stylesheet>"));
        }
        body += QLatin1String("</head><body");
        const Background bg = ctx.background();
        // Owner-typed values: quoted and escaped for the attribute, then for the script string.
        if (!bg.image.isEmpty()) body += QLatin1String(" background=") + JsQuotedAttribute(bg.image);
        if (!bg.color.isEmpty()) body += QLatin1String(" bgcolor=") + JsQuotedAttribute(bg.color);
        if (bg.watermark)
            body += QLatin1String(" bgproperties=\\\"fixed\\\" style=\\\"background-attachment: fixed\\\"");
        body += QLatin1String(">\";");
    }
    if (ctx.advancedOn(AdvancedSettings::YouSearchedFor)) {
        const Tags t = tags(ctx, 8);
        body += js("@sOutput@+=") + t.open + QLatin1String("+\"<p>\"+") + lit(ctx.translation(5)) +
                js(R"(+" <b>"+@sOriginal@+".</b>"+)") + t.close + QLatin1Char(';');
    }
    return ctx.function(Role::WriteDocTop, {}, body);
}

QString EmitWriteDocEnd(PageContext &ctx) {
    const Names js(ctx);
    QString body;
    if (ctx.advancedOn(AdvancedSettings::PagesFoundCount)) {
        const Tags t = tags(ctx, 8);
        body += js(R"(if(@iMatched@==0)@sOutput@+="<p>"+)") + t.open + QLatin1Char('+') +
                lit(ctx.translation(15)) + QLatin1String("+\"&nbsp;&nbsp;\"+") + t.close +
                js(R"(;else @sOutput@+="<p>"+)") + t.open + js(R"(+@iMatched@+" "+(@iMatched@==1?)") +
                lit(ctx.translation(16)) + QLatin1Char(':') + lit(ctx.translation(17)) +
                QLatin1String(")+\"&nbsp;\"+") + t.close + QLatin1Char(';');
    } else {
        body += js(R"(@sOutput@+="<p>";)");
    }
    const ResultsWindow where = ctx.g.wizard.resultsWindow;
    if (ctx.advancedOn(AdvancedSettings::CloseWindowLink) && where == ResultsWindow::New) {
        body += js("@sOutput@+=") + lit(closeLinkText(ctx)) + QLatin1Char(';');
    } else if (ctx.advancedOn(AdvancedSettings::SearchAgainLink) && where == ResultsWindow::Same) {
        body += js("@sOutput@+=") + backLink(ctx, js) + QLatin1Char(';');
    }
    if (!ctx.resultsTail.isEmpty()) {
        body += js("@sOutput@+=") +
                QLatin1Char('"') + SplitScriptEndTag(EscapeJSString(ctx.resultsTail), ctx.n(Role::sOutput)) +
                QLatin1String("\";");
    } else {
        body += js(R"(@sOutput@+="</p></body></html>";)");
    }
    return ctx.function(Role::WriteDocEnd, {}, body);
}

// The results written in place of the search page. Current browsers keep the window's script,
// with the index and the texts folded by the first search, when a document is written over the
// page; the page's own elements are kept aside, so "Search Again" (and coming back to the page
// from the browser's history cache) puts them back, form and all, instead of loading and
// parsing the whole page again. Should that fail, the link loads the page as before.
QString EmitSearchAgain(PageContext &ctx) {
    const Names js(ctx);
    const HelperNames h = MakeHelperNames(ctx);
    // A large results document is written in pieces, one per task, each laid out in its task
    // (reading the body's height), so the task that writes a piece also pays for its layout and
    // the browser's next frame has little left to do. The text comes as the parts the search
    // wrote it in (see EmitWriteMatchedPages), and each piece is taken from them in turn. The
    // pieces start at 16K characters and are sized after the last full one's time, for half a
    // slice a task: the layout of results costs several times their parsing, and its rate
    // differs much between browsers and machines. Some browsers parse what was written in tasks
    // of their own, while closing the document makes them parse all that is left at once. So a
    // document written in pieces is closed only when the count of its elements has stopped
    // growing (the parser has caught up), or after some seconds. Only a document of one piece is
    // written and closed at once: closing a longer one in the task that wrote it would lay out the
    // new document there too (some tens of milliseconds for the first hundred entries). A failure
    // of the first piece reaches the caller (which then writes the results in place); a later one
    // ends the writing. The search counts as under way until the document is closed, and a new
    // search ends the writing of the old one.
    QString text = helperFunction(ctx, h.writePieces, js("@iElement@,@sText@,@caught@"), js(
        R"(var @i@=0,@iPos@=-1,@iWord@=0,@iQuoteNumber@=16384,@sChar@=@searchState@,@iFound@,@j@,@iEnd@,@iPosition@=0,@iStart@=0;)"
        R"(for(@j@=0;@j@<@sText@.length;@j@++)@iStart@+=@sText@[@j@].length;)"
        R"(@iEnd@=function(){@iElement@.close();if(@sChar@===@searchState@)@searchState@=null;@showGroups@(@iElement@);if(@caught@)@caught@();};)"
        R"(@iFound@=function(){try{@j@();}catch(@iStart@){if(@sChar@===@searchState@)@searchState@=null;}};)"
        R"(@j@=function(){var @iCurrentPos@,@sEncoded@,@iFoundElement@;if(@sChar@!==@searchState@){@iElement@.close();return;})"
        R"(if(@iPosition@>=@sText@.length){@iCurrentPos@=@iElement@.getElementsByTagName("*").length;)"
        R"(if(@iCurrentPos@==@iPos@||++@iWord@>400){@iEnd@();return;}@iPos@=@iCurrentPos@;setTimeout(@iFound@,10);return;})"
        R"(@iCurrentPos@=Date.now();@sEncoded@="";while(@iPosition@<@sText@.length&&@sEncoded@.length<@iQuoteNumber@){)"
        R"(@iFoundElement@=@sText@[@iPosition@].substring(@i@,@i@+@iQuoteNumber@-@sEncoded@.length);@sEncoded@+=@iFoundElement@;@i@+=@iFoundElement@.length;)"
        R"(if(@i@>=@sText@[@iPosition@].length){@iPosition@++;@i@=0;}})"
        R"(@iElement@.write(@sEncoded@);if(@iElement@.body)@iElement@.body.offsetHeight;@iCurrentPos@=Date.now()-@iCurrentPos@;)"
        R"(if(@sEncoded@.length==@iQuoteNumber@)@iQuoteNumber@=Math.max(4096,Math.min(2*@iQuoteNumber@,Math.round(@iQuoteNumber@*@sliceTime@/2/Math.max(@iCurrentPos@,1))));)"
        R"(@later@(@iFound@);};)"
        R"(@iElement@.open();if(@iStart@>@iQuoteNumber@){@j@();return;})"
        R"(@iElement@.write(@sText@.join(""));@iEnd@();)"));
    // Once the document is complete the groups of pages kept aside (see EmitWriteMatchedPages) go
    // in place of their mark in order, each in its "div": their entries are written there and
    // then, numbered on from 101, as many per task as are written, parsed and laid out in half a
    // slice (measured on the last ones), until every entry is laid out; then the mark goes. A
    // group's "div" may so be filled over several tasks: laying out a whole group of 25 at once
    // could hold the tab for 20-40 ms on a busy machine, and a collection of garbage in the same
    // task then took it past 50. The visitor sees the first hundred results and their count
    // meanwhile. The entries are written from what the search left (its matches, the query and
    // the options read when it started), which stays as it is until the next search: a new search
    // stops this at once, even one that fails before it writes anything, and so does a document
    // that no longer holds the mark ("Search Again").
    text += helperFunction(ctx, h.showGroups, js("@iElement@"), js(
        R"(var @caught@={},@sEncoded@=@outputGroups@,@i@=0,@iWord@=0,@j@=null,@iFoundElement@=null,@iQuoteNumber@=4,@iEnd@,@iPosition@=100;@showGroups@.t=@caught@;@outputGroups@=[];)"
        R"(@iEnd@=function(){var @iStart@=Date.now(),@iPos@=0,@sText@,@iCurrentPos@;try{if(@showGroups@.t!==@caught@||@searchState@)return;)"
        R"(if(!@j@){@sText@=@iElement@.getElementsByTagName("div");for(@iPos@=0;@iPos@<@sText@.length&&!@j@;@iPos@++))"
        R"(if(@sText@[@iPos@].getAttribute("style")==")") + QLatin1String(kGroupsMarkStyle) + js(R"(")@j@=@sText@[@iPos@];@iPos@=0;})"
        R"(if(!@j@||!@iElement@.documentElement.contains(@j@))return;)"
        R"(while(@iPos@<@iQuoteNumber@&&@i@<@sEncoded@.length){@sText@=@sEncoded@[@i@];)"
        R"(if(!@iWord@){@j@.insertAdjacentHTML("beforebegin",")") + groupTag(kGroupStyle) + js(R"(</div>");@iFoundElement@=@j@.previousSibling;})"
        R"(@iCurrentPos@=Math.min(@sText@.length,@iWord@+@iQuoteNumber@-@iPos@);)"
        R"(@sOutput@="";for(;@iWord@<@iCurrentPos@;@iWord@++,@iPos@++)@WritePage@(@sText@[@iWord@],++@iPosition@);)"
        R"(@iFoundElement@.insertAdjacentHTML("beforeend",@sOutput@);@sOutput@="";)"
        R"(if(@iWord@>=@sText@.length){@sEncoded@[@i@]=null;@i@++;@iWord@=0;}})"
        R"(if(@i@>=@sEncoded@.length)@j@.parentNode.removeChild(@j@);)"
        R"(@iElement@.body.offsetHeight;@iPos@=Date.now()-@iStart@;)"
        R"(@iQuoteNumber@=Math.max(1,Math.min(2*@iQuoteNumber@,Math.floor(@iQuoteNumber@*@sliceTime@/2/Math.max(@iPos@,1))));)"
        R"(if(@i@<@sEncoded@.length)@later@(@iEnd@);}catch(@sText@){}};if(@sEncoded@.length)@later@(@iEnd@);)"));
    text += helperFunction(ctx, h.writeHere, js("@sText@"), js(
        R"(var @iElement@,@sChar@;)"
        R"(if(!@savedPage@&&document.forms["formSearch"]){@savedPage@=document.documentElement;)"
        R"(@docType@=document.doctype&&window.XMLSerializer?new XMLSerializer().serializeToString(document.doctype):"";})"
        R"(@writePieces@(document,@sText@,function(){)"
        R"(if(!@savedPage@||!window.addEventListener)return;)"
        R"(@sChar@=location.href.split("#")[0];document.documentElement.addEventListener("click",function(@caught@){)"
        R"(for(@iElement@=@caught@.target;@iElement@&&@iElement@.nodeName!="A";)@iElement@=@iElement@.parentNode;)"
        R"(if(@iElement@&&@iElement@.href==@sChar@)@searchAgain@(@caught@);});)"
        R"(window.addEventListener("pageshow",function(@caught@){if(@caught@.persisted)@searchAgain@();});});)"));
    text += helperFunction(ctx, h.searchAgain, js("@caught@"), js(
        R"(if(!document.forms["formSearch"]){try{document.open();document.write(@docType@);document.close();)"
        R"(document.replaceChild(@savedPage@,document.documentElement);}catch(@sText@){return;}})"
        R"(if(@caught@&&@caught@.preventDefault)@caught@.preventDefault();try{@QMZSetFocus@();}catch(@sText@){})"));
    return text;
}

// Writes the results document where the owner chose. A window that cannot be opened or is closed
// at once (a pop-up blocker) or a frame that cannot be reached never leaves the visitor without results: the
// document then replaces the search page, with a "Search Again" link in place of the close link.
QString EmitWriteHTML(PageContext &ctx) {
    const Names js(ctx);
    const WizardSettings &w = ctx.g.wizard;
    const QString writeInto = js("@writePieces@(@hndlWindow@.document,@sTempOutput@,");
    QString body = js("var @i@;@outputParts@.push(@sOutput@);@sOutput@=\"\";@sTempOutput@=@outputParts@;@outputParts@=[];");
    if (w.resultsWindow == ResultsWindow::New) {
        const QString features =
            QLatin1String("resizable=") + yesNo(ctx, AdvancedSettings::NewWindowSizeable) +
            QLatin1String(",scrollbars=") + yesNo(ctx, AdvancedSettings::NewWindowScrollbars) +
            QLatin1String(",toolbar=") + yesNo(ctx, AdvancedSettings::NewWindowToolbar) +
            QLatin1String(",menubar=") + yesNo(ctx, AdvancedSettings::NewWindowMenubar) +
            QLatin1String(",location=") + yesNo(ctx, AdvancedSettings::NewWindowLocation) +
            QLatin1String(",directories=") + yesNo(ctx, AdvancedSettings::NewWindowDirectories) +
            QLatin1String(",status=") + yesNo(ctx, AdvancedSettings::NewWindowStatusBar) +
            QLatin1String(",width=") + QString::number(ctx.wholeNumberSetting(AdvancedSettings::NewWindowWidth)) +
            QLatin1String(",height=") + QString::number(ctx.wholeNumberSetting(AdvancedSettings::NewWindowHeight));
        body += js(R"(@hndlWindow@=null;try{@hndlWindow@=window.open("","Object",)") + lit(features) +
                js(R"();}catch(@caught@){@hndlWindow@=null;})"
                   R"(if(@hndlWindow@&&!@hndlWindow@.closed){try{if(navigator.appName.indexOf("Microsoft")!=-1&&navigator.appVersion.indexOf("3.0")!=-1)alert("Click to see results");)") +
                writeInto + js(R"(function(){try{if(@hndlWindow@.focus)@hndlWindow@.focus();}catch(@caught@){}});return;}catch(@caught@){}})");
        if (ctx.advancedOn(AdvancedSettings::CloseWindowLink)) {
            const QString replacement =
                ctx.advancedOn(AdvancedSettings::SearchAgainLink) ? backLink(ctx, js) : QStringLiteral("\"</p>\"");
            body += js("for(@i@=0;@i@<@sTempOutput@.length;@i@++)@sTempOutput@[@i@]=@sTempOutput@[@i@].split(") +
                    lit(closeLinkText(ctx)) + QLatin1String(").join(") + replacement + QLatin1String(");");
        }
    } else if (w.resultsWindow == ResultsWindow::Frame) {
        body += js("try{@hndlWindow@=parent.frames[") + lit(w.frameName.trimmed()) +
                js("];if(@hndlWindow@&&@hndlWindow@!=window){") + writeInto +
                js("null);return;}}catch(@caught@){}");
    }
    body += js("@writeHere@(@sTempOutput@);");
    return ctx.function(Role::WriteHTML, {}, body);
}

// Encodes a text for the results document; "&" too, so a query is shown exactly as typed.
QString EmitHTMLEncode(PageContext &ctx) {
    const Names js(ctx);
    return ctx.function(Role::HTMLEncode, {Role::sText}, js(
        R"(var @sEncoded@=String(@sText@);return @sEncoded@.replace(/&/g,"&amp;").replace(/</g,"&lt;").replace(/>/g,"&gt;").replace(/"/g,"&quot;");)"));
}

QString EmitCheckWildcard(PageContext &ctx) {
    if (!ctx.advancedOn(AdvancedSettings::WildcardSearch)) return QString();
    const Names js(ctx);
    return ctx.function(Role::CheckWildcard, {}, js(
        R"(var @iStart@=@sTarget@.indexOf("*"),@iEnd@=@sTarget@.lastIndexOf("*");@iWildcard@=@iStart@;@bWildcardError@=false;)"
        R"(if(@iWildcard@==0)@iWildcard@=-2;else if(@iWildcard@==@sTarget@.length-1)@iWildcard@=-3;else if(@iWildcard@>0){@iWildcard@=-4;@bWildcardError@=true;})"
        R"(if(@iStart@!=@iEnd@&&@iWildcard@==-2){if(@iEnd@==@sTarget@.length-1)@iWildcard@=-5;else{@iWildcard@=-4;@bWildcardError@=true;}})"
        R"(if(@iWildcard@==-2||@iWildcard@==-5)@sTarget@=@sTarget@.substring(1);)"
        R"(if(@iWildcard@==-3||@iWildcard@==-5)@sTarget@=@sTarget@.substring(0,@sTarget@.length-1);)"));
}

// A search runs in slices of some milliseconds, each a task of its own, so the
// visitor's tab stays responsive on a large index: the pages are searched, ranked and their
// entries written slice by slice, and the results document is written at the end. While it
// runs the page shows a progress bar beside the button, which is disabled, and a busy cursor.
// A new search started meanwhile takes over: the one under way stops at its next slice.
QString EmitSearchRun(PageContext &ctx) {
    const Names js(ctx);
    const HelperNames h = MakeHelperNames(ctx);
    QString text = helperFunction(ctx, h.later, js("@caught@"), js(
        R"(var @sChar@;if(!window.MessageChannel){setTimeout(@caught@,0);return;})"
        R"(@sChar@=new MessageChannel();@sChar@.port1.onmessage=function(){@sChar@.port1.close();@caught@();};@sChar@.port2.postMessage(0);)"));
    text += helperFunction(ctx, h.busy, js("@iPosition@"), js(
        R"(var @sText@=document.forms["formSearch"],@sChar@;)"
        R"(try{document.documentElement.style.cursor=@iPosition@<0?"":"progress";}catch(@caught@){})"
        R"(if(!@sText@)return;@sChar@=@sText@.send||@sText@.txtSearch;if(@sText@.send)@sText@.send.disabled=@iPosition@>=0;)"
        R"(if(@iPosition@<0){if(@busyBar@&&@busyBar@.parentNode)@busyBar@.parentNode.removeChild(@busyBar@);@busyBar@=null;return;})"
        R"(if(!@busyBar@&&@sChar@&&@sChar@.parentNode){@busyBar@=document.createElement("progress");@busyBar@.max=100;@sChar@.parentNode.insertBefore(@busyBar@,@sChar@.nextSibling);})"
        R"(if(@busyBar@)@busyBar@.value=Math.round(@iPosition@*100);)"));
    // A slice that fails ends its search: the progress bar goes, the button is enabled again and
    // the next search starts afresh. Results that cannot be written end it as well.
    text += helperFunction(ctx, h.searchRun, js("@caught@"), js(
        R"(if(@caught@!==@searchState@)return;var @i@=@caught@.n,@iStart@=Date.now();try{)"
        R"(if(@i@>0){for(;@i@<@page@.length;@i@++){@SearchPage@(@i@,@caught@.t);)"
        R"(if(@i@+1<@page@.length&&Date.now()-@iStart@>=@sliceTime@){@caught@.n=@i@+1;@busy@(@i@/@page@.length);@later@(function(){@searchRun@(@caught@);});return;}})"
        R"(@DoSortResults@();@caught@.n=0;@later@(function(){@searchRun@(@caught@);});return;})"
        R"(if(!@caught@.w){@WriteDocTop@();@caught@.w=1;})"
        R"(if(!@WriteMatchedPages@()){@busy@(1);@later@(function(){@searchRun@(@caught@);});return;})"
        R"(@WriteDocEnd@();@busy@(-1);)"
        R"(@later@(function(){if(@caught@===@searchState@)try{@WriteHTML@();}catch(@sText@){@searchState@=null;}});)"
        R"(}catch(@sText@){if(@caught@===@searchState@){@searchState@=null;@busy@(-1);}})"));
    return text;
}

// The longest query searched, in characters. A longer one is cut at its last blank within that
// length (or at the length itself when it holds none, never between the halves of a surrogate
// pair), and the results show it so cut, followed by an ellipsis. It bounds the cost of one
// search: the words an any-word or all-words query scans the index for, the pattern of a phrase
// (the browsers' matchers give up on one of some thousands of words), and the query written
// twice into the results document.
constexpr int LongestQuery = 1000;

// The form's action. The query is taken with its blanks collapsed and trimmed, so stray blanks
// never make a phrase miss; a no-break space typed or pasted counts as a blank.
QString EmitStartSearch(PageContext &ctx) {
    const Names js(ctx);
    const bool wild = ctx.advancedOn(AdvancedSettings::WildcardSearch);
    QString body = js(R"(var @i@,@j@,@sChar@,@sEncoded@,@iStart@,@iEnd@,@sTargetUpper@,@sText@=document.forms["formSearch"];)");
    if (ctx.g.flags.advancedPageMode) {
        static const char *const fields[10] = {
            "@SearchTitle@=@sText@.FormSearchTitle.checked;",
            "@SearchDescription@=@sText@.FormSearchDescription.checked;",
            "@SearchURL@=@sText@.FormSearchURL.checked;",
            "@SearchContent@=@sText@.FormSearchContent.checked;",
            "@MaxResults@=Number(@sText@.FormMaxResults.value);",
            "@CaseSensitive@=@sText@.FormCaseSensitive.checked;",
            "@ShowDetailedOutput@=!@sText@.FormDisplayQuotes.checked;",
            "@ShowQuoteCount@=@sText@.FormDisplayQuoteCount.checked;",
            "@SortResults@=@sText@.FormSortResults.checked;",
            "@SearchMode@=Number(@sText@.FormSearchMode.value);",
        };
        for (int f = 0; f < 10; ++f)
            if (ctx.g.advancedPageFields[f]) body += js(fields[f]);
    }
    body += js(
        R"(@sTarget@=String(@sText@.txtSearch.value).replace(/[\x00-\x20\u00a0]+/g," ").replace(/^ | $/g,"");)"
        R"(if(@sTarget@==""||@sTarget@=="*")return;)"
        R"(@sOutput@="";@outputParts@=[];@outputGroups@=[];@showGroups@.t=null;@i@=@sTarget@.length>)") + QString::number(LongestQuery) +
        js(R"(;if(@i@){@sTarget@=@sTarget@.substring(0,)") + QString::number(LongestQuery + 1) +
        js(R"();@sTarget@=@sTarget@.lastIndexOf(" ")>0?@sTarget@.substring(0,@sTarget@.lastIndexOf(" ")):@sTarget@.substring(0,)") +
        QString::number(LongestQuery) + js(R"().replace(/[\ud800-\udbff]$/,"");})"
        R"(@sOriginal@=@HTMLEncode@(@sTarget@)+(@i@?" \u2026":"");)");
    if (wild) body += js(R"(@CheckWildcard@();@sTarget@=@sTarget@.replace(/^ | $/g,"");)");
    body += js(
        R"(@sTargetUpper@=@CaseSensitive@?@sTarget@:@fold@(@sTarget@);)"
        R"(@Words@=@SearchMode@!=0?@sTargetUpper@.split(" "):[@sTargetUpper@];)"
        R"(@wordPatterns@=[];for(@i@=0;@i@<@Words@.length;@i@++)@wordPatterns@[@i@]=@Words@[@i@].indexOf(" ")<0?null:)"
        R"(new RegExp(@Words@[@i@].replace(/[\\^$.*+?()[\]{}|\/]/g,"\\$&").replace(/ /g,"[\\t-\\r \\u00a0\\u2028\\u2029]+"),"g");)"
        R"(@matchLengths@=[];)");
    // The patterns of the search on the stored texts (see EmitSearchElement): a word's character
    // stands for every character that folds to it (a letter for its two cases, "I" for the dotless
    // "i" too and "S" for the long "s", the only others that fold to ASCII), a blank for a run of
    // white space. A reference that stands for a word character once folded, or for a character
    // of the words, sends the text to the decoding search. Words that hold "&", a character the
    // index stores as a reference or half of a surrogate pair, and words of a search without case
    // that hold a character beyond ASCII, are searched in the decoded texts only.
    body += js(
        R"(@rawPatterns@=[];@rawProbes@=[];@spanCache@={};@sText@="";)"
        R"(for(@i@=0;@i@<@Words@.length;@i@++){@sChar@=@Words@[@i@];if(@sChar@=="")continue;)"
        R"(if(/[&"<>'\ud800-\udfff]/.test(@sChar@)){@rawPatterns@=null;break;}@sEncoded@="";)"
        R"(for(@j@=0;@j@<@sChar@.length;@j@++){@iStart@=@sChar@.charAt(@j@);)"
        R"(if(@iStart@==" "){@sEncoded@+="[\t-\r \u00a0\u2028\u2029]+";@sText@+="\t-\r \u00a0\u2028\u2029";continue;})"
        R"(if(!@CaseSensitive@){if(@iStart@<" "||@iStart@>"~"){@rawPatterns@=null;break;})"
        R"(if(@iStart@>="A"&&@iStart@<="Z")@iStart@+=@iStart@.toLowerCase()+(@iStart@=="I"?"\u0131":@iStart@=="S"?"\u017f":"");})"
        R"(@iStart@=@iStart@.replace(/[\s\S]/g,function(@iEnd@){return "\\u"+(65536+@iEnd@.charCodeAt(0)).toString(16).substring(1);});)"
        R"(@sEncoded@+="["+@iStart@+"]";@sText@+=@iStart@;})"
        R"(if(!@rawPatterns@)break;@rawPatterns@[@i@]=new RegExp("&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});|"+@sEncoded@,"g");)"
        R"(@rawProbes@[@i@]=new RegExp(@sEncoded@+"|&(?!(?:quot|amp|lt|gt|apos);)(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});");})"
        R"(if(@rawPatterns@)@spanOpaque@=new RegExp("[A-Za-z0-9"+@sText@+"]");)"
        R"(@searchState@={n:1,w:0,t:@sTargetUpper@};)");
    if (wild) body += js("if(@bWildcardError@)@searchState@.n=0;");
    body += js("@busy@(0);@searchRun@(@searchState@);");
    return ctx.function(Role::startsearch, {}, body);
}

QString SlowPageNotice(qint64 bytes) {
    if (bytes <= SlowPageBytes) return QString();
    return QStringLiteral("The search page is %1 MB: visitors will wait for a page this large to "
                          "load and search. Make it smaller with /M2 or /M3 on the command line, or "
                          "with \"Specify Maximum Size of Search Engine\" in Alter Indexes.")
        .arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

void WriteSearchFunctions(PageContext &ctx) {
    ctx.out += EmitIsChar(ctx);
    ctx.out += EmitTextHelpers(ctx);
    ctx.out += EmitSearchElement(ctx);
    ctx.out += EmitSearchPage(ctx);
    ctx.out += EmitDoSortResults(ctx);
    ctx.out += EmitWriteMatchCount(ctx);
    ctx.out += EmitWriteQuote(ctx);
    ctx.out += EmitWriteContentQuotes(ctx);
    ctx.out += EmitWriteHighlighted(ctx);
    ctx.out += EmitLinkHref(ctx);
    ctx.out += EmitWritePage(ctx);
    ctx.out += EmitWriteMatchedPages(ctx);
    ctx.out += EmitWriteDocTop(ctx);
    ctx.out += EmitWriteDocEnd(ctx);
    ctx.out += EmitSearchAgain(ctx);
    ctx.out += EmitWriteHTML(ctx);
    ctx.out += EmitHTMLEncode(ctx);
    ctx.out += EmitCheckWildcard(ctx);
    ctx.out += EmitSearchRun(ctx);
    ctx.out += EmitStartSearch(ctx);
}

}  // namespace quill::script
