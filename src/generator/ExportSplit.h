// The search page split into an HTML page and the script file it references, and the "Split
// HTML and JavaScript" dialog without its display.
#pragma once

#include <QString>
#include <optional>

namespace quill {

namespace exports {

// The script element that takes the inline script's place: '<script language="JavaScript"
// src="search.js"></script>' for the default name. The name is written as entered except for
// the characters that would end the attribute or change what the address means.
QString ScriptReference(const QString &scriptFileName);

// The two files cut from a generated page, each ended by CR LF: the script from the start
// banner through the end banner, and the page with the script element replaced by the
// reference. Nothing when the page lacks a banner or its script element is not the generator's.
struct SplitPage {
    QString html;
    QString script;
};
std::optional<SplitPage> SplitSearchPage(const QString &page, const QString &scriptFileName);

}  // namespace exports

// ExportSplitDialog: the two names, their stored defaults, when Save is enabled, and Save.
class ExportSplitModel {
public:
    enum class Outcome { StayOpen, Close };

    // Form Load: "Export Split HTML Filename" and "Export Split JavaScript Filename".
    void load();

    const QString &htmlName() const { return htmlName_; }
    const QString &scriptName() const { return scriptName_; }
    void setHtmlName(const QString &name) { htmlName_ = name; }
    void setScriptName(const QString &name) { scriptName_ = name; }
    // Save is enabled only while both names hold a character.
    bool saveEnabled() const { return !htmlName_.isEmpty() && !scriptName_.isEmpty(); }

    // Asks for the folder and writes the two files; Close when the export is done.
    Outcome save();
    void help();

private:
    QString htmlName_ = QStringLiteral("search.html");
    QString scriptName_ = QStringLiteral("search.js");
};

}  // namespace quill
