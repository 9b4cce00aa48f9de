// What the export dialogs share: writing an export file and the one failure message they show.
#pragma once

#include <QString>

namespace quill::exports {

// Writes text as UTF-8 without a byte-order mark. The file is replaced only once everything is
// written, so a failed write leaves the old file as it was. False on any failure.
bool WriteExportFile(const QString &path, const QString &text);

// "Error saving file" (warning icon, OK, title "Quillmaze").
void ShowSaveError();

// The help page of the export dialogs.
void OpenExportHelp();

}  // namespace quill::exports
