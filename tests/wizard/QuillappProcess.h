// Runs the built quillapp as a user would on a machine without a display, its user folders in a
// folder of the test's own.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quill::test {

// The environment of such a run: no display, and home, settings and data folders in `home`. The
// runtime folder is left to the caller, which may give it or take it away.
inline QProcessEnvironment QuillappEnvironment(const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    env.insert("XDG_DATA_HOME", home + QStringLiteral("/data"));
    return env;
}

// Runs quillapp with `args` from `folder`; its exit status, or -1 when it did not end by itself
// within two minutes. What it printed goes to `out` and `err`.
inline int RunQuillapp(const QProcessEnvironment &env, const QString &folder, const QStringList &args, QString *out,
                       QString *err) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(QUILLAPP_PATH), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return -1;
    }
    *out = QString::fromUtf8(p.readAllStandardOutput());
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace quill::test
