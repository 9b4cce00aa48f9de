// Whether a program is running: the executable paths of the machine's processes, read from /proc.
// The office converters drive no application, so nothing here holds them up; the test stays for
// callers that want to know whether a given program runs.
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
