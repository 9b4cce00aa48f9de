// Whether a program is running: the executable paths of the machine's processes, read from /proc.
// Nothing on this platform calls the three office checks: the converters read the files
// themselves and never wait for a running office application.
#pragma once

#include <QString>
#include <QStringList>

namespace quill::processes {

// True when some process's executable path (or, where that cannot be read, the program named
// on its command line) contains name, ignoring case.
bool IsProcessRunning(const QString &name);

bool IsWordRunning();        // "winword.exe"
bool IsExcelRunning();       // "excel.exe"
bool IsPowerPointRunning();  // "powerpnt.exe"

// The executable paths of the processes this user can see.
QStringList RunningPrograms();

}  // namespace quill::processes
