#include "settings/SafeSave.h"

#include "settings/TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace quill {

QString NotRegularFileReason(const QString &path) {
    if (path.isEmpty()) return QStringLiteral("no file name was given");
    struct stat st {};
    // stat follows symbolic links; a link to nothing is created as a new file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    QString kind = QStringLiteral("a special file");
    if (S_ISDIR(st.st_mode)) kind = QStringLiteral("a folder");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) kind = QStringLiteral("a device");
    else if (S_ISFIFO(st.st_mode)) kind = QStringLiteral("a pipe");
    else if (S_ISSOCK(st.st_mode)) kind = QStringLiteral("a socket");
    return path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file");
}

bool SaveWholeWith(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error) {
    const QString refused = NotRegularFileReason(path);
    if (!refused.isEmpty()) {
        if (error) *error = refused;
        return false;
    }
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) shows in write()'s count and the cut file is
    // never committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (!write(file)) {
        // The device's own reason when it gave one, which cancelling would replace; a short
        // write gives none.
        if (error)
            *error = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("it could not be written whole (the disk may be full)");
        file.cancelWriting();  // the temporary file goes with `file`
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool SaveWholeFile(const QString &path, const QByteArray &bytes, QString *error) {
    return SaveWholeWith(path, [&](QIODevice &file) { return file.write(bytes) == bytes.size(); }, error);
}

bool SaveWholeText(const QString &path, QStringView text, QStringView tail, QString *error) {
    return SaveWholeWith(
        path, [&](QIODevice &file) { return text::WriteUtf8(file, text) && text::WriteUtf8(file, tail); },
        error);
}

}  // namespace quill
