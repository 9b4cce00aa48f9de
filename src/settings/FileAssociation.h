// Opens configuration files (*.qmc) in this program from the desktop: a desktop entry and a
// MIME type in the user's data folder, written when the window starts and the entry is missing
// or names a program that is no longer there. Failures are ignored.
#pragma once

#include <QString>

namespace quill::fileAssociation {

inline constexpr const char *MimeType = "application/x-quillmaze";
inline constexpr const char *DesktopFileName = "quillmaze.desktop";
inline constexpr const char *MimeFileName = "quillmaze.xml";
// The executable the association names, whatever the running file is called.
inline constexpr const char *ExecutableName = "quillapp";

// Writes the two files under the user's data folder; `programFolder` empty means the folder
// of the running program. A desktop entry whose program still exists is kept. Returns nothing:
// a start-up must go on whatever happens here.
void AssociateConfigFiles(const QString &programFolder = QString());

// The command that opens a configuration: the quoted executable path, a blank and the file.
QString OpenCommand(const QString &programFolder);

// The two files' texts.
QString DesktopEntry(const QString &programFolder);
QString MimeTypeXml();

}  // namespace quill::fileAssociation
