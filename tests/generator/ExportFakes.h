// Fakes and a small index for the export tests.
#pragma once

#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <vector>

namespace quill::test {

using ScriptedFileDialog = ScriptedFileDialogPort;

struct ExportState {
    std::shared_ptr<ScriptedFileDialog> files = std::make_shared<ScriptedFileDialog>();
    std::shared_ptr<ScriptedMessagePort> messages =
        std::make_shared<ScriptedMessagePort>(ScriptedMessagePort::Otherwise::YesToYesNo);
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

// A fresh program state with the fakes installed and no stored export choices.
inline std::unique_ptr<ExportState> FreshExportState() {
    resetGlobals();
    auto s = std::make_unique<ExportState>();
    g().ports.files = s->files;
    g().ports.messages = s->messages;
    userSettings::DeleteSection(QString::fromLatin1(userSettings::Options));
    return s;
}

// Three pages in their stored forms, the second removed by the user: a query string with "&",
// commas, the script escapes, an entity the decoder left alone, a no-break space and empty fields.
inline IndexTable SmallIndex() {
    IndexTable t;
    t.append({QStringLiteral("a.html"), QStringLiteral("http://site.test/a.asp?a=1&b=2"),
              QStringLiteral("Fish, chips &amp; peas"),
              QStringLiteral("A &quot;quoted&quot; title"),
              QStringLiteral("back\\\\slash &lt;b&gt; caf&eacute;&nbsp;here")});
    t.append({QStringLiteral("(removed)"), {}, {}, {}, {}});
    t.append({QStringLiteral("b.txt"), QStringLiteral("b.txt"), {}, {}, QStringLiteral("plain w\u00f6rds")});
    return t;
}

inline QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace quill::test
