// A file dialog port for tests: records every dialog asked for and answers from a script (an
// empty answer is a cancelled dialog).
#pragma once

#include "settings/Ports.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace quill::test {

class ScriptedFileDialogPort : public FileDialogPort {
public:
    enum class Kind { Open, Save, Folder };
    struct Call {
        QString title, filter, fileName;  // a folder chooser: its start folder as fileName
        Kind kind;
    };
    QStringList openFiles(const QString &title, const QString &filter, const QString &fileName, bool) override {
        calls.append({title, filter, fileName, Kind::Open});
        return open;
    }
    QString saveFile(const QString &title, const QString &filter, const QString &fileName) override {
        calls.append({title, filter, fileName, Kind::Save});
        if (saveAnswers.empty()) return save;
        const QString a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    QString chooseFolder(const QString &title, const QString &folder) override {
        calls.append({title, QString(), folder, Kind::Folder});
        return this->folder;
    }
    // The filter of each dialog, in turn.
    QStringList filters() const {
        QStringList f;
        for (const Call &c : calls) f << c.filter;
        return f;
    }
    // The file name each save dialog proposed, in turn.
    QStringList saveNames() const {
        QStringList n;
        for (const Call &c : calls)
            if (c.kind == Kind::Save) n << c.fileName;
        return n;
    }

    QList<Call> calls;
    QStringList open;                 // the answer of every open dialog
    std::deque<QString> saveAnswers;  // the answers of the save dialogs, in turn
    QString save;                     // the answer of a save dialog once those ran out
    QString folder;                   // the answer of every folder chooser
};

}  // namespace quill::test
