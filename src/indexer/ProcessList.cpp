/*
 * Lists running programs by walking the numeric directories of /proc, taking each process's exe
 * link target or, failing that, the first argument of its cmdline. IsProcessRunning then matches a
 * name as a case-insensitive substring of any entry, and the three office checks pass fixed
 * executable names to it.
 */
#include "indexer/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quill::processes {

QStringList RunningPrograms() {
    QStringList programs;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        // Only entries whose whole name parses as a number are processes.
        if (!numeric) continue;
        const QString base = proc.filePath(entry);
        // The executable link is readable for one's own processes; for others the first
        // argument of the command line still names the program (Wine shows the .exe there).
        QString program = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        if (program.isEmpty()) {
            QFile cmdline(base + QStringLiteral("/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly)) {
                // cmdline holds NUL-separated arguments; at most 4096 bytes are read, and the text
                // up to the first NUL (or all of it when none) names the program.
                const QByteArray args = cmdline.read(4096);
                program = QString::fromLocal8Bit(args.left(args.indexOf('\0') < 0 ? args.size() : args.indexOf('\0')));
            }
        }
        // A process where neither can be read adds no entry.
        if (!program.isEmpty()) programs.append(program);
    }
    return programs;
}

bool IsProcessRunning(const QString &name) {
    // An empty name would be contained in every path, so it is answered false at once.
    if (name.isEmpty()) return false;
    const QStringList programs = RunningPrograms();
    // A substring match: "excel.exe" also matches a path ending in "myexcel.exe".
    return std::any_of(programs.begin(), programs.end(),
                       [&](const QString &p) { return p.contains(name, Qt::CaseInsensitive); });
}

bool IsWordRunning() { return IsProcessRunning(QStringLiteral("winword.exe")); }
bool IsExcelRunning() { return IsProcessRunning(QStringLiteral("excel.exe")); }
bool IsPowerPointRunning() { return IsProcessRunning(QStringLiteral("powerpnt.exe")); }

}  // namespace quill::processes
