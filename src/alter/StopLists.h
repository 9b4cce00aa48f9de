// The stop list of the Alter Indexes dialog: its built-in word lists, the panel that shows
// it, and the models of the two small dialogs that change it ("Reset Stop List" and "Add Stop
// Word").
#pragma once

#include <QString>
#include <QStringList>

namespace quill::alter {

// The built-in lists in the order their loaders add them: 510, 188 and 88 words.
const QStringList &LargeStopWords();
const QStringList &MediumStopWords();
const QStringList &SmallStopWords();

// The built-in list by the number the reset dialog and the tool table use: 0 small, 1 medium,
// 2 large; any other number gives the large list.
const QStringList &BuiltInStopList(int which);

// What of the stop-list panel is visible. The list keeps its items while hidden.
struct StopListPanel {
    bool listVisible = false;         // lstStop, Add Word and Remove Word
    bool fileButtonsVisible = false;  // "Save List", "Open List", "Reset"
};
// Shows the list and its buttons.
void ShowStopList(StopListPanel &panel);
void HideStopList(StopListPanel &panel);

// "Reset Stop List": three options, the small list chosen when the dialog opens.
class ResetStopListModel {
public:
    enum Option { Small = 0, Medium = 1, Large = 2 };
    static QString caption(Option o);  // "Small Stop List - 88 Words" ...
    Option option = Small;
    // The words OK loads into the stop list (Cancel loads nothing).
    const QStringList &chosenWords() const { return BuiltInStopList(option); }
};

// "Add Stop Word": OK is enabled while the box holds any character (a blank counts).
class AddStopWordModel {
public:
    QString word;
    bool okEnabled() const { return !word.isEmpty(); }
    // OK: the word without blanks at both ends (the box shows it so); the stop list adds it
    // unless it is then empty or an entry equals it exactly.
    QString ok();
};

}  // namespace quill::alter
