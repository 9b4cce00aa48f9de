// Fakes and a small index for the export tests.
#pragma once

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

// A save dialog that answers with scripted paths (empty: the user cancelled) and records what
// it was asked.
class ScriptedFileDialog : public FileDialogPort {
public:
    struct Call {
        QString title, filter, fileName;
    };
    QStringList openFiles(const QString &title, const QString &filter, const QString &fileName,
                          bool) override {
        calls.push_back({title, filter, fileName});
        return {};
    }
    QString saveFile(const QString &title, const QString &filter, const QString &fileName) override {
        calls.push_back({title, filter, fileName});
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<QString> answers;
    std::vector<Call> calls;
};

// Records every box and answers with scripted answers, else Yes to a plain Yes/No question and
// Ok to anything else (Yes/No/Cancel included).
class ScriptedMessages : public ScriptedMessagePort {
protected:
    Answer unscripted(Buttons buttons) const override {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
};

struct ExportState {
    std::shared_ptr<ScriptedFileDialog> files = std::make_shared<ScriptedFileDialog>();
    std::shared_ptr<ScriptedMessages> messages = std::make_shared<ScriptedMessages>();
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
