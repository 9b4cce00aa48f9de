/*
 * Helpers shared by the export dialogs: writing a file, the save-failure message and the help
 * page.
 */
#include "generator/ExportFile.h"

#include "settings/Globals.h"
#include "settings/PathRoutines.h"
#include "settings/SafeSave.h"


namespace quill::exports {

bool WriteExportFile(const QString &path, const QString &text) {
    // An empty path fails without calling SaveWholeText.
    return !path.isEmpty() && SaveWholeText(path, text);
}

void ShowSaveError() {
    showMessage(QStringLiteral("Error saving file"), QStringLiteral("Quillmaze"),
                MessagePort::Icon::Exclamation, MessagePort::Buttons::Ok);
}

void OpenExportHelp() { paths::OpenHelpPage(QStringLiteral("export.html")); }

}  // namespace quill::exports
