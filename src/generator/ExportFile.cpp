#include "generator/ExportFile.h"

#include "settings/Globals.h"
#include "settings/PathRoutines.h"

#include <QSaveFile>

namespace quill::modExport {

bool WriteExportFile(const QString &path, const QString &text) {
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void ShowSaveError() {
    showMessage(QStringLiteral("Error saving file"), QStringLiteral("Quillmaze"),
                MessagePort::Icon::Exclamation, MessagePort::Buttons::Ok);
}

void OpenExportHelp() { modGlobals::OpenHelpPage(QStringLiteral("export.html")); }

}  // namespace quill::modExport
