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
    struct Call {
        QString title, filter, fileName;
        bool save;
    };
    QStringList openFiles(const QString &title, const QString &filter, const QString &fileName, bool) override {
        calls.append({title, filter, fileName, false});
        return open;
    }
    QString saveFile(const QString &title, const QString &filter, const QString &fileName) override {
        calls.append({title, filter, fileName, true});
        if (saveAnswers.empty()) return save;
        const QString a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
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
            if (c.save) n << c.fileName;
        return n;
    }

    QList<Call> calls;
    QStringList open;                 // the answer of every open dialog
    std::deque<QString> saveAnswers;  // the answers of the save dialogs, in turn
    QString save;                     // the answer of a save dialog once those ran out
};

}  // namespace quill::test
