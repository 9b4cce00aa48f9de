#include "settings/FileAssociation.h"

#include "settings/OsWrappers.h"
#include "settings/SafeSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace quill::fileAssociation {

namespace {

// Quoting of an argument inside a desktop entry's Exec key: the characters that are special
// inside double quotes get a backslash, and then the backslashes of the whole value are
// doubled because Exec is a string value.
QString quoteExecArgument(const QString &arg) {
    QString quoted;
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';  // a literal percent sign; %f is the file
    }
    quoted = '"' + quoted + '"';
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return quoted;
}

// Writes `text` when the file does not already hold it; true when the file was (re)written.
bool writeIfChanged(const QString &path, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return false;
    existing.close();
    return QDir().mkpath(QFileInfo(path).absolutePath()) && SaveWholeFile(path, bytes);
}

// The program an existing desktop entry opens files with: the first argument of its Exec key,
// read back from the quoting above. Empty when the entry or its Exec key cannot be read.
QString programOfEntry(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = file.read(64 * 1024);
    for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Exec="))) continue;
        // The string value's own escapes first, then the argument's.
        QString value;
        const QString raw = line.mid(5).trimmed();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        QString program;
        if (!value.startsWith(QLatin1Char('"'))) return value.section(QLatin1Char(' '), 0, 0);
        for (qsizetype i = 1; i < value.size(); ++i) {
            const QChar c = value[i];
            if (c == '"') return program;
            if (c == '\\' && i + 1 < value.size()) {
                program += value[++i];
            } else {
                program += c;
                if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
            }
        }
        return QString();  // no closing quote
    }
    return QString();
}

// Lets the desktop see a changed file at once. Runs only when a file changed (the first start,
// or a start from another folder) and is given a few seconds; its failures are ignored.
void refreshDatabase(const char *tool, const QString &folder) {
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (exe.isEmpty()) return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { os::KeepOnlyStandardDescriptors(); });
    process.start(exe, {folder});
    process.waitForFinished(5000);
}

}  // namespace

QString OpenCommand(const QString &programFolder) {
    const QString exe = QDir(programFolder).filePath(QString::fromLatin1(ExecutableName));
    return quoteExecArgument(QDir::toNativeSeparators(exe)) + QStringLiteral(" %f");
}

QString DesktopEntry(const QString &programFolder) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillmaze\n"
                          "Comment=Quillmaze File\n"
                          "Exec=%1\n"
                          "MimeType=%2;\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n")
        .arg(OpenCommand(programFolder), QString::fromLatin1(MimeType));
}

QString MimeTypeXml() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Quillmaze File</comment>\n"
                          "    <glob pattern=\"*.qmc\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QString::fromLatin1(MimeType));
}

void AssociateConfigFiles(const QString &programFolder) {
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty()) return;
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QDir data(dataFolder);
    if (writeIfChanged(data.filePath(QStringLiteral("mime/packages/") + MimeFileName), MimeTypeXml()))
        refreshDatabase("update-mime-database", data.filePath(QStringLiteral("mime")));
    // An entry that still opens an installed program is left alone: a copy started from another
    // folder (a build tree, a test) does not take the file type over.
    const QString entry = data.filePath(QStringLiteral("applications/") + DesktopFileName);
    const QFileInfo program(programOfEntry(entry));
    if (program.isFile() && program.isExecutable()) return;
    if (writeIfChanged(entry, DesktopEntry(folder)))
        refreshDatabase("update-desktop-database", data.filePath(QStringLiteral("applications")));
}

}  // namespace quill::fileAssociation
