// Export of the indexes as text (four lines per page) or as CSV (one line per page, in a UTF-8
// file with a byte-order mark), both read back by the index import, and the "Export Indexes as
// Text" dialog without its display.
#pragma once

#include <QString>
#include <QStringList>

namespace quill {

class IndexTable;

namespace exports {

// Four lines per page, removed pages included: URL, title, description, content, each exactly
// as stored, every line ended by CR LF. The index import relies on this layout.
QString IndexesAsText(const IndexTable &index);
// The separator the box text stands for: "<TAB>" (exactly) is one tab character.
QString SeparatorFromBox(const QString &boxText);
// An optional header line, then one line per page with the four stored fields joined by the
// separator; every line ended by CR LF. A field holding the separator, a double quote or a
// line break is quoted as spreadsheets expect (inner quotes doubled), whatever the separator,
// so the index import reads every field back as it was.
QString IndexesAsCsv(const IndexTable &index, const QString &separator, bool header);
QString CsvField(const QString &field, const QString &separator);

}  // namespace exports

// ExportIndexesDialog: the choices, their stored defaults, the separator box's rules and Save.
class ExportIndexesModel {
public:
    enum class Outcome { StayOpen, Close };

    // The separator box's list: empty, ",", ";", "<TAB>", the not sign, "#".
    static QStringList separatorChoices();

    // Form Load: the three "Text Export ..." settings of section "Options".
    void load();

    // optExport (CSV) rather than optExport2 (text); the header box and the separator box
    // are enabled only for CSV.
    bool csv() const { return csv_; }
    void setCsv(bool on) { csv_ = on; }
    bool csvOptionsEnabled() const { return csv_; }

    bool header() const { return header_; }
    void setHeader(bool on) { header_ = on; }

    // The separator box. A typed printable character replaces the whole text; any other change
    // keeps only the first character unless the text is exactly "<TAB>".
    const QString &separator() const { return separator_; }
    int separatorCaret() const { return caret_; }
    void typeSeparatorKey(QChar c);
    void setSeparatorText(const QString &text);

    // Asks for the file and writes it; Close when the export is done. CSV without a separator
    // says what is missing and stays open.
    Outcome save();
    void help();

private:
    bool csv_ = false;
    bool header_ = true;
    QString separator_;
    int caret_ = 0;
};

}  // namespace quill
