// The two list editors of the wizard: the page list (individual pages) and the exclude list
// (pages a whole-site crawl leaves out). The entries are the project's own lists; the editors
// keep the list box's selection and current item beside them and run what each button does to
// the stale flags, the page's buttons and the View menu.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quill {

class MainController;

// Selection and current item of a multi-selection list box over a project list.
class ListSelection {
public:
    explicit ListSelection(QStringList &entries) : entries_(entries) {}
    QStringList &entries() { return entries_; }
    const QStringList &entries() const { return entries_; }
    bool isSelected(int i);
    void setSelected(int i, bool on);
    void clearSelection();
    QList<int> selectedRows();
    int selectedCount() { return int(selectedRows().size()); }
    int current = -1;

protected:
    // A list changed behind the editor's back (a configuration read, a reset) loses its selection.
    void sync();
    QStringList &entries_;
    QList<bool> selected_;
};

// Pattern text of the HTML extensions for the open dialogs: "*.htm; *.html; ".
QString HtmlPatternText();

class PageList : public ListSelection {
public:
    explicit PageList(MainController &main);
    void MoveDown();
    void MoveUp();
    void RemovePage();
    void AddPage(const QString &address);

    // The page's commands, with their stale flags and menu updates.
    void addFiles();                                // the shared open dialog, several files
    void addFolderResult(const QStringList &paths);  // a folder scan's answer
    void addInternetPage(const QString &answer);    // the address dialog's answer ("cancel")
    void remove();
    void up();
    void down();

private:
    MainController &main_;
};

class ExcludeList : public ListSelection {
public:
    explicit ExcludeList(MainController &main);
    void RemovePage();
    void AddPage(const QString &address);

    void addFiles();
    void addFolderResult(const QStringList &paths);
    void addAddress(const QString &answer);
    void remove();
    // "* All *": wraps each selected entry in stars, or unwraps one that begins with a star.
    void markToggle();
    // The entry editor's OK: an empty text changes nothing.
    void editCurrent(const QString &text);
    // Mark, Remove and Edit are enabled while the list holds an entry.
    bool buttonsEnabled() const { return !entries_.isEmpty(); }

private:
    MainController &main_;
};

}  // namespace quill
