/*
 * Turns the generated page text into files on disk. Save writes it to a path the user picks.
 * Preview writes a copy whose relative stylesheet and background names are swapped for kept full
 * paths into the work folder, then opens it, through a temporary frameset when results go to a
 * named frame. View HTML writes the raw text as search.txt and opens that. Save and Preview first
 * collect tip keys from tipsBefore and pass them to the caller's TipShower. Every page file
 * written here goes through WriteOneLine; the configuration goes through config::SaveConfig.
 */
#include "wizard/SearchOutputs.h"

#include "generator/JsBuilder.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/SafeSave.h"
#include "settings/SettingsStore.h"
#include "wizard/PageCommands.h"

#include <QFileInfo>


namespace quill::searchOutputs {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Quillmaze");

void tempFileFailure() {
    showMessage(QStringLiteral("Could not save temporary file."), QStringLiteral("Error"),
                MessagePort::Icon::Exclamation);
}

// Replaces `from` by `to` inside the first occurrence of `pattern`.
void replaceInside(QString &text, const QString &pattern, const QString &from, const QString &to) {
    // Only the first match of the whole pattern is touched, so the same name elsewhere in the text
    // stays as written. For example, with pattern background="a.gif", from a.gif and to /w/a.gif,
    // that attribute becomes background="/w/a.gif".
    const qsizetype at = text.indexOf(pattern);
    // A pattern that does not occur leaves the text unchanged.
    if (at < 0) return;
    QString found = pattern;
    found.replace(found.indexOf(from), from.size(), to);
    text.replace(at, pattern.size(), found);
}

// The tag text must match the generated page character for character, because replaceInside looks
// for the exact string.
QString linkTag(const QString &name) {
    return QStringLiteral("<link href=\"") + name + QStringLiteral("\" type=text/css rel=stylesheet>");
}

// Yields at most one key. The template tip wins when it is enabled and either template is set.
// Otherwise the save or preview tip is used, when that tip is enabled and the first index row's
// URL is relative. Batch runs get an empty list.
QStringList tipsBefore(bool save) {
    const Globals &gl = g();
    if (gl.flags.batchRun) return {};
    QStringList tips;
    // The browser-security tip concerns a browser this platform does not have.
    if (userSettings::TipEnabled(QStringLiteral("TemplateWarningMessage")) &&
        (!gl.wizard.searchTemplate.isEmpty() || !gl.wizard.resultsTemplate.isEmpty())) {
        tips << QStringLiteral("TemplateWarningMessage");
    } else {
        const QString key = save ? QStringLiteral("SaveWarningMessage") : QStringLiteral("PreviewWarningMessage");
        // Index rows count from 1, and only the first row's URL is tested.
        if (userSettings::TipEnabled(key) && gl.index.count() >= 1 &&
            paths::IsRelativeAddress(gl.index.field(1, IndexTable::Url)))
            tips << key;
    }
    return tips;
}

const QString kPreviewFailed = QStringLiteral("The browser could not be started to preview the search engine:");

// An empty shower shows nothing; otherwise each key is shown in list order.
void showTips(const QStringList &keys, const TipShower &showTip) {
    if (!showTip) return;
    for (const QString &k : keys) showTip(k);
}
}  // namespace

// The line end is CR LF, whatever the platform.
bool WriteOneLine(const QString &path, const QString &text) {
    return SaveWholeText(path, text, kCrLf);
}

// The table is built once, on the first call. Because it is static, the returned pointer stays
// valid for the rest of the run. An unknown key gives nullptr.
const Tip *FindTip(const QString &key) {
    static const QList<Tip> tips{
        {QStringLiteral("PreviewWarningMessage"),
         {QStringLiteral("This search engine was created using relative links."),
          QStringLiteral("The page will preview properly, but when you click"),
          QStringLiteral("results links the pages will not be found."),
          QStringLiteral("The search engine will work correctly once saved"),
          QStringLiteral("to the same location as the indexed files.")}},
        {QStringLiteral("SaveWarningMessage"),
         {QStringLiteral("This search engine was created using relative links."),
          QStringLiteral("The file needs to be placed in the same folder as the"),
          QStringLiteral("website or files that were indexed. This is so the"),
          QStringLiteral("clicked results point to the correct page.")}},
        {QStringLiteral("EditWarningMessage"),
         {QStringLiteral("The HTML page will be opened in your default editor."),
          QStringLiteral("The <!--QMZ--> text marker has been copied to the clipboard."),
          QStringLiteral("Paste the text marker into the HTML where you want"),
          QStringLiteral("the search results or the search page to appear.")}},
        {QStringLiteral("TemplateWarningMessage"),
         {QStringLiteral("This search engine was created using templates."),
          QStringLiteral("Templates may contain links to pages, images and stylesheets."),
          QStringLiteral("The search engine will function correctly but the search.html page "),
          QStringLiteral("may need to be placed in the same folder as the template for"),
          QStringLiteral("links to work and for formatting to be correct.")}},
        {QStringLiteral("HybridAbsRelLinkWarningMessage"),
         {QStringLiteral("Found an absolute link of the form \"\\page.html\""),
          QStringLiteral("while indexing locally from hard disk or CD/DVD."),
          QStringLiteral("These links will work correctly if the first page you"),
          QStringLiteral("chose to index is the top level home page."),
          QStringLiteral("Index these files from your website for best results.")}},
    };
    for (const Tip &t : tips)
        if (t.key == key) return &t;
    return nullptr;
}

QStringList TipsBeforeSave() { return tipsBefore(true); }
QStringList TipsBeforePreview() { return tipsBefore(false); }

// The preview is opened from the work folder, where relative names would not resolve, so each
// relative name is replaced by the full path kept for it. With no background, search stylesheet or
// results stylesheet set, the text is returned untouched.
QString PreviewText() {
    const Globals &gl = g();
    const WizardSettings &w = gl.wizard;
    QString text = gl.engineText;
    if (gl.backgroundImagePath.isEmpty() && w.searchStylesheet.isEmpty() && w.resultsStylesheet.isEmpty())
        return text;
    // The results stylesheet tag is looked for in its JS-string-escaped form, so the pattern and
    // both names are escaped the same way before searching. The search stylesheet below is matched
    // as plain HTML.
    if (!gl.resultsStylesheetPath.isEmpty() && pageCommands::IsRelativePath(w.resultsStylesheet)) {
        replaceInside(text, script::EscapeJSString(linkTag(w.resultsStylesheet)),
                      script::EscapeJSString(w.resultsStylesheet),
                      script::EscapeJSString(gl.resultsStylesheetPath));
    }
    if (!gl.searchStylesheetPath.isEmpty() && pageCommands::IsRelativePath(w.searchStylesheet))
        replaceInside(text, linkTag(w.searchStylesheet), w.searchStylesheet, gl.searchStylesheetPath);
    // The background name is parsed from the formatting row's details. Names that are already
    // absolute are left alone.
    if (!gl.backgroundImagePath.isEmpty()) {
        const QString image = script::ParseBackground(gl.formatting.row(9).details).image;
        if (!image.isEmpty() && pageCommands::IsRelativePath(image)) {
            const QString pattern = QStringLiteral("background=\"") + image + QLatin1Char('"');
            // The background attribute is replaced in both its plain and its escaped form, since
            // the page may hold either; each replacement touches only the first match.
            replaceInside(text, pattern, image, gl.backgroundImagePath);
            replaceInside(text, script::EscapeJSString(pattern), script::EscapeJSString(image),
                          script::EscapeJSString(gl.backgroundImagePath));
        }
    }
    return text;
}

// Builds two rows of 40% and 60%: search.html on top, and a placeholder results.html below. The
// lower frame takes the trimmed frame name, so results aimed at that name land in it.
QString FramesetText(const QString &frameName) {
    return QStringList{QStringLiteral("<html>"), QStringLiteral("<head>"),
                       QStringLiteral("<frameset rows=\"40%,60%\">"),
                       QStringLiteral("<frame src=\"search.html\" name=\"searchFrame\">"),
                       QStringLiteral("<frame src=\"results.html\" name=\"") + frameName.trimmed() +
                           QStringLiteral("\" > "),
                       QStringLiteral("</frameset>"), QStringLiteral("</head>"), QStringLiteral("<body>"),
                       QStringLiteral("Results will appear here"), QStringLiteral("</body>"),
                       QStringLiteral("</html>")}
        .join(kCrLf);
}

void SaveSearchEngine(const TipShower &showTip) {
    showTips(TipsBeforeSave(), showTip);
    const auto &port = g().ports.files;
    const QString path = port ? port->saveFile(QString(), QStringLiteral("HTML Pages *.htm *.html|*.htm;*.html|All Files|*.*"),
                                               paths::InSiteFolder(QStringLiteral("search.html")))
                              : QString();
    // An empty path means the dialog was cancelled or no file port exists; nothing is written.
    if (path.isEmpty()) return;
    // A failed write is reported only outside batch runs.
    if (!WriteOneLine(path, g().engineText) && !g().flags.batchRun)
        showMessage(QStringLiteral("File was not saved."), QStringLiteral("Error"), MessagePort::Icon::Exclamation);
}

void PreviewSearchEngine(const TipShower &showTip) {
    Globals &gl = g();
    showTips(TipsBeforePreview(), showTip);
    const QString folder = os::WorkFolder();
    // An empty work folder is treated like a failed write.
    if (folder.isEmpty() || !WriteOneLine(folder + QStringLiteral("search.html"), PreviewText())) {
        tempFileFailure();
        return;
    }
    // A page built for frames only asks here; search.html has already been written. Answering
    // anything but Yes ends without opening a browser.
    if (gl.wizard.resultsWindow == ResultsWindow::Frame) {
        const auto answer = showMessage(
            QStringLiteral("The search.html file will not preview properly as it has been") + kCrLf +
                QStringLiteral("constructed to work using frames.") + kCrLf + kCrLf +
                QStringLiteral("Do you wish to preview the search.html in a temporary frameset?"),
            kTitle, MessagePort::Icon::Question, MessagePort::Buttons::YesNo);
        if (answer != MessagePort::Answer::Yes) return;
        // The placeholder results page is written before the frameset that names it. If either
        // write fails, nothing is opened.
        if (!WriteOneLine(folder + QStringLiteral("results.html"),
                          QStringLiteral("<html><head></head><body>Results will appear here</body></html>")) ||
            !WriteOneLine(folder + QStringLiteral("frameset.html"), FramesetText(gl.wizard.frameName))) {
            tempFileFailure();
            return;
        }
        os::ShellOpenOrSay(folder + QStringLiteral("frameset.html"), kPreviewFailed);
        return;
    }
    os::ShellOpenOrSay(folder + QStringLiteral("search.html"), kPreviewFailed);
}

// Writes the unmodified engine text, not PreviewText, under a .txt name, so the shell opens it as
// text rather than rendering it.
void ViewSearchEngineHTML() {
    const QString folder = os::WorkFolder();
    if (folder.isEmpty() || !WriteOneLine(folder + QStringLiteral("search.txt"), g().engineText)) {
        tempFileFailure();
        return;
    }
    os::ShellOpenOrSay(folder + QStringLiteral("search.txt"),
                       QStringLiteral("No program could be started to show the HTML of the search engine:"));
}

void SaveConfiguration() {
    const auto &port = g().ports.files;
    // The dialog proposes the configuration file name inside the site folder.
    QString path = port ? port->saveFile(QString(), QStringLiteral("Quillmaze Configuration (.qmc)|*.qmc"),
                                         paths::InSiteFolder(paths::ConfigurationFileName()))
                        : QString();
    if (path.isEmpty()) return;
    // A name typed without a suffix gets ".qmc", so the file opens again from the command line
    // and the file manager. The dialog asked about the name typed, not this one: a file of the
    // new name is replaced only when the user says so.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".qmc");
        if (QFileInfo::exists(path) &&
            showMessage(path + QStringLiteral(" already exists.") + kCrLf + QStringLiteral("Do you want to replace it?"),
                        QStringLiteral("Save Configuration"), MessagePort::Icon::Exclamation,
                        MessagePort::Buttons::YesNo) != MessagePort::Answer::Yes)
            return;
    }
    // SaveConfig fills why on failure, and it is shown after the path.
    QString why;
    if (!config::SaveConfig(path, &why))
        showMessage(QStringLiteral("The configuration was not saved to ") + path + u':' + kCrLf + why,
                    QStringLiteral("Error"), MessagePort::Icon::Exclamation);
}

}  // namespace quill::searchOutputs
