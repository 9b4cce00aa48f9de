// The stop list of the "Alter Indexes" dialog and its editor, without a display: the sorted
// entries and their selection, Add Word, Remove Word, Reset, Open and Save, and the mark of
// unsaved edits. The stop-word tool reads the entries.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace quill::alter {

class StopListEditor;

// The windows the editor opens. An empty hook leaves its step out (an empty file dialog answer
// counts as cancelled).
struct StopListHooks {
    std::function<QString(const QString &filter)> chooseOpenFile;
    std::function<QString(const QString &filter, const QString &name)> chooseSaveFile;
    // "Add Stop Word": adds through addWord() on OK. "Reset Stop List": loads a built-in list
    // through load() on OK. Cancel leaves the list alone.
    std::function<void(StopListEditor &)> showAddStopWord;
    std::function<void(StopListEditor &)> showResetStopList;
    // After every change of the entries (the dialog enables Test and Remove by it).
    std::function<void()> onListChanged;
};

class StopListEditor {
public:
    static inline const QString FileFilter = QStringLiteral("Text Files *.txt|*.txt|All Files|*.*");
    static inline const QString DefaultFileName = QStringLiteral("stoplist.txt");

    StopListHooks hooks;

    // The entries in the list's order: sorted without regard to case.
    const QStringList &entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    // Replaces every entry (a built-in list); the list sorts them. The mark is left alone.
    void load(const QStringList &words);
    // The word dialog's OK: the word without blanks at both ends is added unless it is then
    // empty or an entry equals it exactly (case included). True when it was added.
    bool addWord(const QString &typed);

    // Selection by position in entries().
    void setSelected(const QSet<int> &rows) { selected_ = rows; }
    const QSet<int> &selected() const { return selected_; }

    // The buttons.
    void pressAdd();
    void pressRemoveWord();
    void reset();
    void open();
    void save();

    // Edited and not saved since.
    bool changed = false;

private:
    // The question asked by Reset and Open over unsaved edits; true when they may go on.
    bool mayDiscardEdits();
    void insertSorted(const QString &word);
    void listChanged();

    QStringList entries_;
    QSet<int> selected_;
};

}  // namespace quill::alter
