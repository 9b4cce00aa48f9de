// Helpers shared by the test binaries.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

namespace quill::test {

// Points every per-user folder (settings, data, runtime, temp) into `root`, so no test
// touches the real user's files.
inline void isolateUserFolders(const QString &root) {
    const QByteArray r = root.toUtf8();
    for (const char *sub : {"config", "data", "cache", "runtime", "tmp"}) QDir(root).mkpath(sub);
    // A runtime folder is the user's alone, as the session makes it.
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    qputenv("HOME", r);
    qputenv("XDG_CONFIG_HOME", r + "/config");
    qputenv("XDG_DATA_HOME", r + "/data");
    qputenv("XDG_CACHE_HOME", r + "/cache");
    qputenv("XDG_RUNTIME_DIR", r + "/runtime");
    qputenv("TMPDIR", r + "/tmp");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + "/config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/config");
}

}  // namespace quill::test
