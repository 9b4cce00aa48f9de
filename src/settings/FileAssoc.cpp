#include "settings/FileAssoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace quill::modFileAssoc {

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
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (file.write(bytes) != bytes.size()) file.cancelWriting();  // never commit a short file
    return file.commit();
}

// Lets the desktop see a changed file at once. Runs only when a file changed (the first start,
// or a start from another folder) and is given a few seconds; its failures are ignored.
void refreshDatabase(const char *tool, const QString &folder) {
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (exe.isEmpty()) return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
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
    if (writeIfChanged(data.filePath(QStringLiteral("applications/") + DesktopFileName), DesktopEntry(folder)))
        refreshDatabase("update-desktop-database", data.filePath(QStringLiteral("applications")));
}

}  // namespace quill::modFileAssoc
