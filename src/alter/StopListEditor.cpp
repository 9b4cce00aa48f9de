#include "alter/StopListEditor.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/SafeSave.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace quill::alter {

namespace {

// Only blanks are trimmed, as the word dialog and the file reader always did; tabs stay.
QString trimBlanks(const QString &s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' ')) ++a;
    while (b > a && s[b - 1] == QLatin1Char(' ')) --b;
    return s.mid(a, b - a);
}

bool lessNoCase(const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

}  // namespace

void StopListEditor::insertSorted(const QString &word) {
    // After entries that compare equal, so words differing in case keep their order of arrival.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), word, lessNoCase);
    entries_.insert(at, word);
}

void StopListEditor::listChanged() {
    if (hooks.onListChanged) hooks.onListChanged();
}

void StopListEditor::load(const QStringList &words) {
    entries_ = words;
    std::stable_sort(entries_.begin(), entries_.end(), lessNoCase);
    selected_.clear();
    listChanged();
}

bool StopListEditor::addWord(const QString &typed) {
    const QString word = trimBlanks(typed);
    if (word.isEmpty() || entries_.contains(word, Qt::CaseSensitive)) return false;
    insertSorted(word);
    selected_.clear();
    listChanged();
    return true;
}

void StopListEditor::pressAdd() {
    // Marked before the word dialog opens, so a cancelled dialog also counts as an edit.
    changed = true;
    if (hooks.showAddStopWord) hooks.showAddStopWord(*this);
    listChanged();
}

void StopListEditor::pressRemoveWord() {
    QStringList kept;
    for (int i = 0; i < entries_.size(); ++i)
        if (!selected_.contains(i)) kept << entries_[i];
    entries_ = kept;
    selected_.clear();
    changed = true;
    listChanged();
}

bool StopListEditor::mayDiscardEdits() {
    if (!changed) return true;
    const auto answer = showMessage(
        QStringLiteral("The current stop list has been changed.\r\nDo you want to save these changes?"),
        QStringLiteral("Quillmaze"), MessagePort::Icon::Question, MessagePort::Buttons::YesNoCancel);
    if (answer == MessagePort::Answer::Yes) {
        // The user saves first and presses the button again to go on.
        save();
        return false;
    }
    return answer == MessagePort::Answer::No;
}

void StopListEditor::reset() {
    if (!mayDiscardEdits()) return;
    if (hooks.showResetStopList) hooks.showResetStopList(*this);
    listChanged();
}

void StopListEditor::open() {
    if (!mayDiscardEdits()) return;
    const QString path = hooks.chooseOpenFile ? hooks.chooseOpenFile(FileFilter) : QString();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return;
    entries_.clear();
    selected_.clear();
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : config::DecodeConfigBytes(bytes).split(lineEnd)) {
        const QString word = trimBlanks(line);
        if (!word.isEmpty()) insertSorted(word);
    }
    listChanged();
}

void StopListEditor::save() {
    if (entries_.isEmpty()) {
        changed = false;
        return;
    }
    const QString path =
        hooks.chooseSaveFile ? hooks.chooseSaveFile(FileFilter, DefaultFileName) : QString();
    if (path.isEmpty()) return;
    QString text;
    for (const QString &e : entries_) text += e + QStringLiteral("\r\n");
    // Written aside and moved into place, so a failed save never spoils the file it replaces.
    if (!SaveWholeFile(path, text.toUtf8())) {
        showMessage(QStringLiteral("There was an error saving the file"), QStringLiteral("Quillmaze"),
                    MessagePort::Icon::Exclamation);
        return;
    }
    changed = false;
}

}  // namespace quill::alter
