// OptionsModel, "Options": the per-user preferences (file types, the page texts, ignored tags,
// user agent; Reset All and Clear; the document reader test). The File Types, Translation,
// Ignored Tags and User Agent tabs are written to the store by OK; Reset All, the ignored tags'
// Reset and Clear write it at once. OK turns the dialog's change marks into the stale flags.
#pragma once

#include "dialogs/PageTexts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace quill {

// AddIgnoredModel, "Add Tag to Ignore": one element name, typed bare or in its brackets ("ul" or
// "<ul>"). The box opens empty.
class AddIgnoredModel {
public:
    const QString &text() const { return text_; }
    void setText(const QString &text) { text_ = text; }
    bool okEnabled() const;  // something typed
    // The element name a typed text stands for (blanks at the ends and one pair of brackets
    // taken off), or empty when it is not exactly one element name.
    static QString ElementName(const QString &typed);
    // IgnoredTagResult: the name without its brackets once OK took it, else empty. A text that
    // is not one element name, or names an element without a closing tag, is refused with a
    // message; the dialog then stays open (false).
    bool ok();
    const QString &result() const { return result_; }

    static constexpr const char *NotOneName =
        "Type one element name, such as nav or <nav>, without attributes: everything between "
        "that element's opening and closing tags is left out of the index.";
    // %1: the name as typed, without its brackets.
    static constexpr const char *NoClosingTag =
        "<%1> has no closing tag, so nothing lies between its tags to leave out of the index. "
        "Type the name of an element with an opening and a closing tag, such as nav or <nav>.";

private:
    QString text_;
    QString result_;
};

class OptionsModel {
public:
    enum Group { Html = 0, Text = 1, Office = 2, Image = 3 };
    enum Tab { FileTypes = 0, TranslationTab = 1, IgnoredTags = 2, UserAgent = 3, Other = 4 };

    struct Services {
        // The add-tag dialog: the name typed (without brackets), or empty when cancelled.
        std::function<QString()> addIgnoredTag;
        // The document reader test of one row (0..2): the status text.
        std::function<QString(int row)> testRow;
    };

    struct GroupBox {
        bool checked = false;
        bool checkEnabled = true;
        QString list;
        bool listEnabled = true;
    };

    struct TestRow {
        QString fileTypes, application, status;
    };

    static const std::array<QString, 5> &tabCaptions();
    static const std::array<QString, 4> &groupKeys();      // "Index HTML Files", ...
    static const std::array<QString, 4> &groupListKeys();  // "HTML Files", ...
    static const std::array<QString, 4> &groupDefaults();  // the default lists
    // "No" (exactly) unticks a box; any other text ticks it.
    static bool YesNoToCheck(const QString &text) { return text != QLatin1String("No"); }
    static QString YesNoText(bool checked) {
        return checked ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    // The ignored-tags list shown for a stored setting, and the setting stored for a list.
    static QStringList IgnoredTagEntries(const QString &setting);
    static QString IgnoredTagSetting(const QStringList &entries);

    // Load: every tab from the store.
    explicit OptionsModel(Services services = {});

    Tab tab = FileTypes;

    // File Types.
    std::array<GroupBox, 4> groups;
    bool indexAll = false;
    bool indexAllEnabled = true;
    void setGroupChecked(int group, bool checked);
    void setIndexAll(bool checked);
    void resetFileTypes();  // asks first

    // Translation.
    QList<TranslationRow> translation;
    int translationSelected = -1;
    bool okEnabled = true;
    void beginTranslationEdit();
    void endTranslationEdit(const QString &newText);
    void translationListClicked() { okEnabled = true; }
    void resetTranslation();      // asks first
    void saveTranslationList();   // "Save List"
    void openTranslationList();   // "Open List"

    // Ignored Tags.
    QStringList ignoredList;
    int ignoredSelected = -1;
    void addIgnoredTag();
    void removeIgnoredTag();
    void resetIgnoredTags();  // asks first; stores the default at once

    // User Agent.
    QString userAgent;
    void defaultUserAgent();  // asks first

    // Other.
    // The command that opens a template for editing ("%1" stands for the file; empty: the
    // program is asked for at the first edit).
    QString editorCommand;
    void resetAll();  // asks first
    void clear();     // asks first
    std::array<TestRow, 3> testRows;
    bool testEnabled = true;
    void runTest();

    bool pageTextsChanged() const { return pageTextsChanged_; }
    bool indexOptionsChanged() const { return indexOptionsChanged_; }

    void ok();

    static constexpr const char *HelpPage = "options.html";
    static constexpr const char *ListFilter = "Text Files *.txt|*.txt|All Files|*.*";

private:
    void loadFileTypes();
    void saveFileTypes();
    void applyFileTypeEnabling();
    void groupClicked(int group);
    void indexAllClicked();
    void resetFileTypeBoxes();
    void loadIgnoredTags();
    void saveIgnoredTags();
    void saveTranslation();

    Services services_;
    bool pageTextsChanged_ = false;
    bool indexOptionsChanged_ = false;
};

// Where the reader test finds its sample documents: "samples" in the help folder beside the
// program, one small document of each file type that a reader of this program understands,
// named sample.<type>.
QString ReaderSampleFolder();
// The document reader's verdict for a row of the test (0 word processor, 1 presentation,
// 2 spreadsheet): each file type of the row is read from its sample through the reader the
// crawl uses (the legacy binary types through the catdoc tools), bounded in time and size. A
// row whose types all give back the sample's text passes; otherwise the types that did not
// are named ("wps, pwi: cannot be read here"), as are those that ran out of time.
QString DocumentReaderStatus(int row, const QString &sampleFolder = ReaderSampleFolder());

}  // namespace quill
