#include "wizard/PageCommands.h"

#include "indexer/CrawlQueue.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"
#include "wizard/MainController.h"
#include "wizard/PageLists.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace quill::pageCommands {

namespace {
const QString kTitle = QStringLiteral("Quillmaze");
const QString kMarker = QStringLiteral("<!--QMZ-->");
const QString kCrLf = QStringLiteral("\r\n");

void setRelativeLinks(bool on) {
    Globals &gl = g();
    if (gl.wizard.useRelativeLinks != on) gl.wizard.setUseRelativeLinks(on, gl.flags);
}

void setBox(int which, bool stylesheet, const QString &text) {
    Globals &gl = g();
    WizardSettings &w = gl.wizard;
    if (stylesheet) {
        if (which == 1) w.setResultsStylesheet(text, gl.flags);
        else w.setSearchStylesheet(text, gl.flags);
    } else {
        if (which == 1) w.setResultsTemplate(text, gl.flags);
        else w.setSearchTemplate(text, gl.flags);
    }
}

// The editor runs on its own: in a session of its own, as a detached start would put it, with
// this program's standard input, output and error and no other descriptor of it (a connection of
// a crawl under way, say), which a detached start cannot be asked for. The process object has no
// parent, so nothing kills the editor when the program ends; it frees itself once the editor has.
bool startEditor(const QStringList &command) {
    auto *editor = new QProcess;
    editor->setProgram(command.first());
    editor->setArguments(command.mid(1));
    editor->setProcessChannelMode(QProcess::ForwardedChannels);
    editor->setInputChannelMode(QProcess::ForwardedInputChannel);
    editor->setChildProcessModifier([] {
        ::setsid();
        os::KeepOnlyStandardDescriptors();
    });
    QObject::connect(editor, &QProcess::finished, editor, &QObject::deleteLater);
    editor->start();
    if (editor->waitForStarted()) return true;
    delete editor;
    return false;
}
}  // namespace

void AddressTyped(MainController &main, const QString &text) {
    Globals &gl = g();
    if (gl.wizard.startAddress != text) gl.wizard.setStartAddress(text, gl.flags);
    main.PageCheck(WizardPage::Address);
}

void AddressChosen(MainController &main, const QString &text) {
    Globals &gl = g();
    WizardSettings &w = gl.wizard;
    w.startAddress = text;
    gl.flags.indexesStale = true;
    main.PageCheck(WizardPage::Address);
    w.relativeLinksAutoSet = false;
    if (text.size() > 6) setRelativeLinks(text.left(7).toUpper() != QLatin1String("HTTP://"));
    gl.flags.indexesStale = true;
    gl.flags.menusChanged();
}

void AddressFromDialog(MainController &main, const QString &answer) {
    if (answer == QLatin1String("cancel")) return;
    AddressTyped(main, answer);
    const QString &text = g().wizard.startAddress;
    if (text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://")))
        setRelativeLinks(false);
}

void AddressFromFile(MainController &main, const QString &path) {
    if (path.isEmpty()) return;
    AddressTyped(main, path);
    setRelativeLinks(true);
}

QString HtmlPagesFilter() {
    const QString list = HtmlPatternText();
    return QStringLiteral("HTML Pages ") + list + QLatin1Char('|') + list +
           QStringLiteral("|All Files|*.*");
}

bool IsRelativePath(const QString &text) {
    return !text.contains(QLatin1Char(':')) && !text.contains(QLatin1String("\\\\"));
}

void TemplateChosen(int which, const QString &path) {
    if (!path.isEmpty()) setBox(which, false, path);
}

void StylesheetChosen(int which, const QString &path) {
    if (path.isEmpty()) return;
    Globals &gl = g();
    const WizardSettings &w = gl.wizard;
    QString &kept = which == 1 ? gl.resultsStylesheetPath : gl.searchStylesheetPath;
    QString text = path;
    bool relative = false;
    if (w.method == IndexMethod::WholeSite && w.useRelativeLinks) {
        const QString folder = paths::FolderOfPath(w.startAddress);
        if (path.contains(folder)) {
            kept = path;
            text = path.mid(folder.size());
            relative = true;
        }
    }
    if (!relative) {
        gl.searchStylesheetPath.clear();
        gl.resultsStylesheetPath.clear();
    }
    setBox(which, true, text);
}

void StylesheetFromDialog(int which, const QString &answer) {
    if (answer == QLatin1String("cancel")) return;
    setBox(which, true, answer);
    (which == 1 ? g().resultsStylesheetPath : g().searchStylesheetPath).clear();
}

void StylesheetKeyPressed(int which) {
    (which == 1 ? g().resultsStylesheetPath : g().searchStylesheetPath).clear();
}

void VerifyTemplateMarker(int verifyWhich) {
    const WizardSettings &w = g().wizard;
    const QString name = verifyWhich == 1 ? w.searchTemplate : w.resultsTemplate;
    QByteArray bytes;
    // A relative path names a file beside the configuration, as in the build.
    if (name.isEmpty() || !ReadRegularFile(config::ProjectAddress(name), userSettings::MaxPageBytes(), &bytes)) {
        showMessage(QStringLiteral("Error opening file:") + kCrLf + name, QStringLiteral("File Error"),
                    MessagePort::Icon::Exclamation);
        return;
    }
    // The marker is plain ASCII, so the byte form of the file is searched as Latin-1 text.
    const QString text = QString::fromLatin1(bytes);
    // Which template, in the words of the page's own labels.
    const QString which = verifyWhich == 1 ? QStringLiteral("search page") : QStringLiteral("results page");
    const QString row = verifyWhich == 1 ? QStringLiteral("Search Page") : QStringLiteral("Results Page");
    if (text.contains(kMarker, Qt::CaseInsensitive)) {
        showMessage(QStringLiteral("Found: The %1 template contains the Quillmaze text marker.").arg(which), kTitle,
                    MessagePort::Icon::Information);
    } else {
        showMessage(QStringLiteral("Not Found: Couldn't locate the Quillmaze text marker in the %1 template:").arg(which) +
                        kCrLf + name + kCrLf + kCrLf + kMarker + kCrLf + kCrLf +
                        QStringLiteral("Use the \"Edit\" button of the %1 template to paste the marker into the HTML "
                                       "of the file.").arg(row),
                    kTitle, MessagePort::Icon::Exclamation);
    }
}

QStringList EditCommand(const QString &file) {
    const QString command =
        userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), QStringLiteral("HTMLEditor"));
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty()) return {};
    // The file is one argument of its own, so blanks or quotes in its name cannot change the
    // command; "%1" inside a longer argument is replaced in place.
    bool placed = false;
    for (QString &p : parts) {
        if (!placed && p.contains(QLatin1String("%1"))) {
            p.replace(p.indexOf(QLatin1String("%1")), 2, file);
            placed = true;
        }
    }
    if (!placed) parts << file;
    return parts;
}

QString EditorCommandFor(const QString &program) {
    // Quoted, so blanks in the path stay inside it; a quote in it is written three times.
    return u'"' + QString(program).replace(QStringLiteral("\""), QStringLiteral("\"\"\"")) +
           QStringLiteral("\" \"%1\"");
}

void EditTemplate(int editWhich, const EditTemplateHooks &hooks) {
    const WizardSettings &w = g().wizard;
    const QString typed = editWhich == 1 ? w.searchTemplate : w.resultsTemplate;
    if (typed.isEmpty()) return;
    const QString file = config::ProjectAddress(typed);
    QStringList command = EditCommand(file);
    if (command.isEmpty()) {
        // No editor yet: the user picks the program, kept as the per-user editor command.
        const auto files = g().ports.files;
        const QStringList chosen =
            files ? files->openFiles(QStringLiteral("Choose an HTML Editor"), QStringLiteral("All Files|*.*"),
                                     QString(), false)
                  : QStringList();
        if (chosen.isEmpty() || chosen.first().isEmpty()) return;
        userSettings::WriteSetting(QString::fromLatin1(userSettings::Options), QStringLiteral("HTMLEditor"),
                                   EditorCommandFor(chosen.first()));
        command = EditCommand(file);
    }
    // The marker is wanted on the clipboard only while the template lacks it.
    // Read as every template is: only a regular file of a page's size, never one of the kernel's.
    QByteArray templateBytes;
    const bool hasMarker = ReadRegularFile(file, userSettings::MaxPageBytes(), &templateBytes) &&
                           QString::fromLatin1(templateBytes).contains(kMarker, Qt::CaseInsensitive);
    if (!hasMarker) {
        if (hooks.setClipboard) hooks.setClipboard(kMarker);
        if (hooks.markerCopied) hooks.markerCopied();
    }
    if (!startEditor(command))
        showMessage(QStringLiteral("The HTML editor could not be started:") + kCrLf + command.first(),
                    QStringLiteral("Edit Template"), MessagePort::Icon::Exclamation);
}

bool CanSkipProgressRow(const CrawlQueue &queue, int row) {
    const Globals &gl = g();
    return row >= 1 && row <= queue.count() && row != queue.currentRow &&
           gl.flags.indexState == IndexState::Indexing &&
           queue.row(row).state == CrawlState::ToBeIndexed;
}

QString HelpPageOfPage(WizardPage page) { return WizardSteps::helpPage(page); }

void HelpOnThisPage(WizardPage page) {
    const QString name = HelpPageOfPage(page);
    if (!name.isEmpty()) paths::OpenHelpPage(name);
}

QString SupportAddress() { return QStringLiteral("https://www.quillmaze.com/support.html"); }

void OpenSupportPage() {
    os::ShellOpenOrSay(paths::BackslashesToSlashes(SupportAddress()),
                       QStringLiteral("The browser could not be started to show the support page:"));
}

QString AboutTitle(int major, int minor, int revision) {
    QString title = QStringLiteral("Quillmaze ") + QString::number(major) + QLatin1Char('.') +
                    QString::number(minor);
    if (revision > 0) title += QLatin1Char('.') + QString::number(revision);
    return title;
}

}  // namespace quill::pageCommands
