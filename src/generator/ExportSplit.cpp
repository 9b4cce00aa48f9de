/*
 * Splits the generated search page into an HTML file and a separate script file, and runs the
 * dialog that writes both. SplitSearchPage finds the start and end banners and checks that the
 * generator's opening and closing frame surround them. It returns the banner-to-banner script,
 * plus the page with that whole element replaced by ScriptReference's tag. save checks the names,
 * asks for a folder, and writes the HTML and then the script. It stores the names only when
 * neither write failed.
 */
#include "generator/ExportSplit.h"

#include "generator/ExportFile.h"
#include "generator/SearchPage.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"
#include "settings/SettingsStore.h"

namespace quill {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString option(const char *key, const char *fallback) {
    return userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), QString::fromLatin1(key),
                                     QString::fromUtf8(fallback));
}

bool isFolderPath(const QString &name) {
    // "\" as on the Windows program; "/" because it is this system's separator.
    return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'));
}

}  // namespace

namespace exports {

// Escapes one character at a time: "a&b#1.js" becomes "a&amp;b%231.js"; all other characters,
// spaces included, are kept.
QString ScriptReference(const QString &scriptFileName) {
    QString src;
    for (QChar c : scriptFileName) {
        switch (c.unicode()) {
        // These would turn the rest of the name into a query or a fragment, or be decoded.
        case '%': src += QLatin1String("%25"); break;
        case '#': src += QLatin1String("%23"); break;
        case '?': src += QLatin1String("%3F"); break;
        // These would end or break the attribute.
        case '&': src += QLatin1String("&amp;"); break;
        case '"': src += QLatin1String("&quot;"); break;
        case '<': src += QLatin1String("&lt;"); break;
        case '>': src += QLatin1String("&gt;"); break;
        default: src += c;
        }
    }
    return QStringLiteral("<script language=\"JavaScript\" src=\"") + src +
           QStringLiteral("\"></script>");
}

std::optional<SplitPage> SplitSearchPage(const QString &page, const QString &scriptFileName) {
    const QString opening = script::ScriptOpening();
    const QString closing = script::ScriptClosingFrame();
    const qsizetype start = page.indexOf(script::StartBanner());
    if (start < 0) return std::nullopt;
    // The search starts at the start banner, so an end banner earlier in the page is never
    // matched.
    const qsizetype end = page.indexOf(script::EndBanner(), start);
    if (end < 0) return std::nullopt;
    // First index past the end banner.
    const qsizetype scriptEnd = end + script::EndBanner().size();
    // The cut counts on the generator's own frame around the banners; anything else would cut
    // the page in the wrong places.
    if (start < opening.size() || QStringView(page).mid(start - opening.size(), opening.size()) != opening ||
        QStringView(page).mid(scriptEnd, closing.size()) != closing)
        return std::nullopt;

    SplitPage files;
    // The script file holds the banners and what lies between them, but not the opening or closing
    // frame.
    files.script = page.mid(start, scriptEnd - start) + kCrLf;
    // Everything before the opening and after the closing frame is kept, with the reference in
    // between.
    files.html = page.left(start - opening.size()) + ScriptReference(scriptFileName) +
                 page.mid(scriptEnd + closing.size()) + kCrLf;
    return files;
}

}  // namespace exports

void ExportSplitModel::load() {
    htmlName_ = option("Export Split HTML Filename", userSettings::defaults::ExportSplitHtmlFilename);
    scriptName_ = option("Export Split JavaScript Filename", userSettings::defaults::ExportSplitJavaScriptFilename);
}

ExportSplitModel::Outcome ExportSplitModel::save() {
    if (isFolderPath(htmlName_) || isFolderPath(scriptName_)) {
        showMessage(QStringLiteral("Enter the filenames only, not the folder path."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation, MessagePort::Buttons::Ok);
        return Outcome::StayOpen;
    }

    Globals &gl = g();
    if (!gl.ports.files) return Outcome::StayOpen;
    const QString chosen = gl.ports.files->chooseFolder(QStringLiteral("Select Folder"), paths::SiteFolder());
    if (chosen.isEmpty()) return Outcome::StayOpen;
    // A slash is added only when missing, so folder and name are joined by exactly one.
    const QString folder = chosen.endsWith(u'/') ? chosen : chosen + u'/';

    const auto writeOne = [&](const QString &name, bool html) {
        const QString path = folder + name;
        // Cancel skips this file only; the other file is still written and the names are still
        // stored.
        if (paths::FileExists(path) &&
            showMessage(path + kCrLf + QStringLiteral("File exists - overwrite?"), QStringLiteral("Quillmaze"),
                        MessagePort::Icon::Exclamation,
                        MessagePort::Buttons::OkCancel) == MessagePort::Answer::Cancel)
            return true;  // this file is skipped, the export goes on
        // The page is split again for each file; a page that does not split is reported as a save
        // error.
        const auto files = exports::SplitSearchPage(gl.engineText, scriptName_);
        if (!files || !exports::WriteExportFile(path, html ? files->html : files->script)) {
            exports::ShowSaveError();
            return false;
        }
        return true;
    };
    // The HTML goes first; if it fails, the script is not attempted and the stored names stay
    // unchanged.
    if (!writeOne(htmlName_, true) || !writeOne(scriptName_, false)) return Outcome::StayOpen;

    userSettings::WriteSetting(QString::fromLatin1(userSettings::Options), QStringLiteral("Export Split HTML Filename"),
                               htmlName_);
    userSettings::WriteSetting(QString::fromLatin1(userSettings::Options),
                               QStringLiteral("Export Split JavaScript Filename"), scriptName_);
    return Outcome::Close;
}

void ExportSplitModel::help() { exports::OpenExportHelp(); }

}  // namespace quill
