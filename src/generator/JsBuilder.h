// What every writer of the search page shares: the context of one build (identifier table,
// line-break mode, templates, background, formatting tags, translated texts), the common form of
// a generated script function, and the routines that make outside text safe inside the page.
//
// Contract with the search script (SearchScript.cpp): BuildSearchPage writes the declarations
// and the focus function, then calls WriteSearchFunctions(ctx), which appends the functions
// isChar ... startsearch in script order to ctx.out (through ctx.addFunction), then writes the
// script end. A value that cannot be converted throws BuildFailure; the page then keeps the text
// of the last build.
//
// Outside text in the script: anything typed by the owner or taken from a site (translations,
// opening tags, document type, window and frame names, colours, stylesheet and template text)
// goes through EscapeJSString before it stands in a script string; a value that becomes an
// attribute of the results document is first QuotedAttribute(value), then EscapeJSString. The
// index arrays are already safe: their strings hold quotes and angle brackets as references.
#pragma once

#include "generator/ScriptNames.h"
#include "settings/StoredText.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace quill {
struct Globals;
}

namespace quill::script {

inline QString crlf() { return QStringLiteral("\r\n"); }

// A failure inside a build step; the step contributes nothing.
class BuildFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Making outside text safe ----

// For a text placed between the double quotes of a script string inside an HTML script element:
// quotes, backslashes, line breaks, U+2028/U+2029 are escaped, and "<!--", "<script" and
// "</script" (any case) are broken with "\x3C" so the HTML parser cannot end or re-enter the
// script element. The script sees exactly the original text.
QString EscapeJSString(const QString &text);

// Breaks every "</script>" (any case) of a text bound for an append to `outputName` into
// "</scr"; outputName +="ipt>", so the results document still receives the tag.
QString SplitScriptEndTag(const QString &text, const QString &outputName);

// For a value inside a double-quoted HTML attribute: & " < > become references.
QString EscapeHtmlAttribute(const QString &text);
// The value escaped and enclosed in double quotes.
QString QuotedAttribute(const QString &text);
// An attribute value of the results document, written inside a script string: quoted and
// escaped for HTML, then escaped for the script (link target names, stylesheet, colours).
inline QString JsQuotedAttribute(const QString &text) {
    return EscapeJSString(QuotedAttribute(text));
}

// Stored index text (fields 2 to 4: quotes and angle brackets as references, backslashes
// doubled) made safe for a script string without changing well-formed text: stray quotes and
// angle brackets become references, an odd run of backslashes gets one more, line breaks and
// U+2028/U+2029 become script escapes.
QString SafeStoredText(const QString &stored);
// The same, appended to `out` (copied whole when it needs no repair).
void AppendSafeStoredText(QString &out, const QString &stored);
// The same as UTF-8: the bytes of AppendSafeStoredText's text toUtf8(), appended to `out`.
void AppendSafeStoredUtf8(QByteArray &out, const QString &stored);
void AppendSafeStoredUtf8(QByteArray &out, const StoredText &stored);
// The bytes of text.toUtf8() appended to `out` (a surrogate half without its partner is "?").
void AppendUtf8(QByteArray &out, QStringView text);
// A raw text (an address, a title taken from one) in the stored form: quotes and angle
// brackets as references, backslashes doubled, line breaks as blanks, and every "&" as "&amp;",
// so that no part of the address ("a&lt;b.html", "?a=1&section=2") is ever read as a reference.
QString StoredFormOf(const QString &raw);
// An address as a page line holds it: the stored form, but line breaks and U+2028/U+2029 kept
// as script escapes, so a result's link still names the file that was indexed.
QString StoredLinkOf(const QString &raw);

// A setting as a 32-bit whole number: surrounding blanks ignored, halves rounded to even.
// Throws BuildFailure when the text is not a number or out of range.
int WholeNumber(const QString &text);

// ---- Translated texts of the generated pages ----

// The default of key 1..19.
QString DefaultTranslation(int key);
// The text of key 1..19 ("01".."19") from the per-user store, read now, default when absent.
QString Translation(int key);

// ---- Font faces ----

// A family the font dialog names, as browsers name it: the foundry the dialog adds in brackets
// goes ("Nimbus Sans [urw]" -> "Nimbus Sans"), and the toolkit's generic families become those
// of CSS ("Sans Serif" -> "sans-serif", "Serif" -> "serif", "Monospace" -> "monospace"). Other
// names are kept as they are.
QString BrowserFontFamily(const QString &family);
// The other way round for the font dialog's start: a generic family of CSS as the dialog lists it.
QString DialogFontFamily(const QString &family);

// ---- Background (formatting row 9) ----

struct Background {
    QString image;
    QString color;
    bool watermark = false;
};
Background ParseBackground(const QString &details);

// ---- One build ----

class PageContext {
public:
    explicit PageContext(const Globals &globals);

    const Globals &g;
    ScriptNames names;
    // Advanced setting 41 exactly "No": page lines and script functions stand on lines of their
    // own; otherwise the script runs on without line breaks.
    bool lineBreaks = false;
    QString searchHead, searchTail, resultsHead, resultsTail;  // guarded template texts
    bool linkFontFlag = false;  // while set, fontTag writes no colour
    QString closingMarkup;      // closing text of the last fontTag
    QString out;                // the search functions, in script order

    const QString &n(Role r) const { return names[r]; }
    bool usesSearchTemplate() const { return !searchHead.isEmpty(); }
    const QString &advanced(int n) const;
    bool advancedOn(int n) const;  // exactly "Yes"
    // A number setting within the range it takes: the script never holds one it cannot use.
    int wholeNumberSetting(int n) const;

    // The background of formatting row 9, parsed now.
    Background background() const;

    // Opening tag for text of formatting row 1..8; sets closingMarkup.
    QString fontTag(int row);
    QString otherTextFont() { return fontTag(8); }
    // The same with linkFontFlag set for the call (no colour).
    QString fontTagWithoutColour(int row);

    QString translation(int key) const { return Translation(key); }
    QString jsTranslation(int key) const { return EscapeJSString(Translation(key)); }

    // The common form of a generated function: "function name(params){body}" on one line,
    // preceded by CR LF in line-break mode.
    QString function(Role name, std::initializer_list<Role> params, const QString &body) const;
    void addFunction(Role name, std::initializer_list<Role> params, const QString &body) {
        out += function(name, params, body);
    }
};

// Written by the search script: appends isChar ... startsearch to ctx.out.
void WriteSearchFunctions(PageContext &ctx);

}  // namespace quill::script
