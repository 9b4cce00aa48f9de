#include "settings/PathRoutines.h"

#include "settings/Globals.h"
#include "settings/OsWrappers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quill::modGlobals {

namespace {
bool startsWithUpper(const QString &text, QLatin1String prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}
}  // namespace

QString ToForwardSlashes(const QString &text) {
    QString out = text;
    return out.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString BackslashesToSlashes(const QString &text) { return ToForwardSlashes(text); }

QString ToBackslashes(const QString &text) {
    QString out = text;
    return out.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool IsInternetAddress(const QString &text) {
    return text.size() > 7 && (startsWithUpper(text, QLatin1String("HTTP://")) ||
                               startsWithUpper(text, QLatin1String("HTTPS://")));
}

bool IsNotInternetAddress(const QString &text) {
    if (text.size() <= 7) return true;
    // Trimmed of spaces only: a tab or line break before the scheme makes no web address.
    QStringView t(text);
    while (!t.isEmpty() && t.front() == u' ') t = t.mid(1);
    return !t.startsWith(QLatin1String("HTTP://"), Qt::CaseInsensitive) &&
           !t.startsWith(QLatin1String("HTTPS://"), Qt::CaseInsensitive);
}

bool IsAbsoluteAddress(const QString &text) {
    return text.contains(QLatin1Char(':')) || text.contains(QLatin1String("\\\\"));
}

bool IsRelativeAddress(const QString &text) { return !IsAbsoluteAddress(text); }

bool IsPathSeparator(const QString &text) {
    return !text.isEmpty() && (text.at(0) == QLatin1Char('/') || text.at(0) == QLatin1Char('\\'));
}

bool IsLocalAbsolutePath(const QString &text) {
    return text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"));
}

QString StripQuery(const QString &text) {
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    return q < 0 ? text : text.left(q);
}

QString FileNameFromPath(const QString &text) {
    const qsizetype cut =
        std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? text : text.mid(cut + 1);
}

QString FolderOfPath(const QString &path) {
    if (path.isEmpty()) return {};
    const QChar sep = IsLocalAbsolutePath(path) ? QLatin1Char('/') : QLatin1Char('\\');
    if (path.endsWith(sep)) return path;
    const qsizetype cut = path.lastIndexOf(sep);
    return cut < 0 ? QString() : path.left(cut + 1);
}

bool FileExists(const QString &name) {
    if (name.isEmpty()) return false;
    const QFileInfo info(name);
    const QString last = info.fileName();
    if (!last.contains(QLatin1Char('*')) && !last.contains(QLatin1Char('?')))
        return info.exists();
    const QDir folder = info.dir();
    return !folder.entryList({last}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot).isEmpty();
}

QString FileUrlFromPath(const QString &path) {
    if (IsLocalAbsolutePath(path)) return QStringLiteral("file://") + path;
    if (path.size() < 4) return path;
    if (path.startsWith(QLatin1String("\\\\"))) {
        // A share: file://server/share/...; a separator that ends the path adds nothing.
        const qsizetype sep = path.indexOf(QLatin1Char('\\'), 2);
        if (sep < 0) return QStringLiteral("file://") + path.mid(2);
        if (sep == path.size() - 1) return QStringLiteral("file://") + path.mid(2, sep - 2);
        return QStringLiteral("file://") + path.mid(2, sep - 2) + ToForwardSlashes(path.mid(sep));
    }
    if (path.mid(1, 2) == QLatin1String(":\\"))
        return QStringLiteral("file:///") + path.at(0) + QStringLiteral("|/") +
               ToForwardSlashes(path.mid(3));
    return ToForwardSlashes(path);
}

QString LocalPathFromUrl(const QString &text) {
    if (text.size() <= 7 || !startsWithUpper(text, QLatin1String("FILE://"))) return text;
    if (text.size() <= 10) return text.mid(7);
    const QChar c8 = text.at(7);
    const QChar c10 = text.at(9);
    if (c8 == QLatin1Char('/') && (c10 == QLatin1Char('|') || c10 == QLatin1Char(':')))
        return QString(text.at(8)) + QStringLiteral(":\\") + ToBackslashes(text.mid(11));
    // file:///home/me/a.htm: a local POSIX path.
    if (c8 == QLatin1Char('/')) return text.mid(7);
    // file://server/share/a.htm: a Windows share.
    const qsizetype sep = text.indexOf(QLatin1Char('/'), 7);
    if (sep < 0) return QStringLiteral("\\\\") + text.mid(7);
    return QStringLiteral("\\\\") + text.mid(7, sep - 7) + ToBackslashes(text.mid(sep));
}

void OpenHelpPage(const QString &pageName) {
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/") + pageName;
    // A missing page is a failure here, whatever the desktop's opener would do with it.
    if (!QFileInfo(local).isFile() || !modApi32::ShellOpenChecked(FileUrlFromPath(local)))
        ShowHelpFailure();
}

void ShowHelpFailure() {
    showMessage(QStringLiteral("The help file could not be opened in your default browser.\r\n"
                               "You may need to reinstall the application."),
                QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation,
                MessagePort::Buttons::Ok);
}

}  // namespace quill::modGlobals
