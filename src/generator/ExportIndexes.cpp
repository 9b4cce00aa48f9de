#include "generator/ExportIndexes.h"

#include "generator/ExportFile.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

namespace quill {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("<TAB>");

QString option(const char *key, const char *fallback) {
    return userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), QString::fromLatin1(key),
                                     QString::fromUtf8(fallback));
}
void storeOption(const char *key, const QString &value) {
    userSettings::WriteSetting(QString::fromLatin1(userSettings::Options), QString::fromLatin1(key), value);
}

// Fields 1 to 4 of a page; a removed page has none, whatever its columns hold.
QString pageField(const IndexTable &index, int n, int field) {
    const IndexTable::Record &r = index.page(n);
    return IndexTable::isRemoved(r) ? QString() : r[field].toString();
}

}  // namespace

namespace exports {

QString IndexesAsText(const IndexTable &index) {
    QString out;
    for (int n = 1; n <= index.count(); ++n) {
        for (int f = IndexTable::Url; f <= IndexTable::Content; ++f) {
            out += pageField(index, n, f);
            out += kCrLf;
        }
    }
    return out;
}

QString SeparatorFromBox(const QString &boxText) {
    return boxText == kTab ? QStringLiteral("\t") : boxText;
}

QString CsvField(const QString &field, const QString &separator) {
    // Stored text holds the other separators too (";" ends every entity): any of them inside a
    // field would move the fields after it when the file is read back.
    if ((separator.isEmpty() || !field.contains(separator)) && !field.contains(u'"') && !field.contains(u'\r') &&
        !field.contains(u'\n'))
        return field;
    QString quoted = field;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString IndexesAsCsv(const IndexTable &index, const QString &separator, bool header) {
    QString out;
    if (header) {
        out += QStringLiteral("URL") + separator + QStringLiteral("Title") + separator +
               QStringLiteral("Description") + separator + QStringLiteral("Content") + kCrLf;
    }
    for (int n = 1; n <= index.count(); ++n) {
        for (int f = IndexTable::Url; f <= IndexTable::Content; ++f) {
            if (f != IndexTable::Url) out += separator;
            out += CsvField(pageField(index, n, f), separator);
        }
        out += kCrLf;
    }
    return out;
}

}  // namespace exports

QStringList ExportIndexesModel::separatorChoices() {
    return {QString(), QStringLiteral(","), QStringLiteral(";"), kTab, QString(QChar(0x00AC)),
            QStringLiteral("#")};
}

void ExportIndexesModel::load() {
    const QString stored = option("Text Export Delimiter", userSettings::defaults::TextExportDelimiter);
    setSeparatorText(stored == QLatin1String("\t") ? kTab : stored);
    header_ = option("Text Export Header", userSettings::defaults::TextExportHeader) ==
              QLatin1String("Yes");
    csv_ = option("Text Export Format", userSettings::defaults::TextExportFormat) !=
           QLatin1String("Text");
}

void ExportIndexesModel::typeSeparatorKey(QChar c) {
    if (c.unicode() < 32) return;  // backspace, paste and the like are the box's own
    separator_ = QString(c);
    caret_ = 1;
}

void ExportIndexesModel::setSeparatorText(const QString &text) {
    if (text.size() >= 2 && text != kTab) {
        separator_ = text.left(1);
        caret_ = 1;
        return;
    }
    separator_ = text;
    caret_ = int(text.size());
}

ExportIndexesModel::Outcome ExportIndexesModel::save() {
    // Without a separator the four fields of a page would run into one another.
    if (csv_ && separator_.isEmpty()) {
        showMessage(QStringLiteral("Choose the Separator Character for the CSV file (a comma, for example, or <TAB>)."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation, MessagePort::Buttons::Ok);
        return Outcome::StayOpen;
    }
    // The double quote encloses the fields that hold the separator: as the separator itself the
    // file could not be read back.
    if (csv_ && separator_ == QLatin1String("\"")) {
        showMessage(QStringLiteral("A double quote cannot be the Separator Character: it encloses the fields that "
                                   "hold the separator. Choose another character."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation, MessagePort::Buttons::Ok);
        return Outcome::StayOpen;
    }

    Globals &gl = g();
    if (!gl.ports.files) return Outcome::StayOpen;
    const QString filter = csv_ ? QStringLiteral("Text Files *.txt|*.txt|CSV Files|*.csv|All Files|*.*")
                                : QStringLiteral("Text Files *.txt|*.txt|All Files|*.*");
    const QString path = gl.ports.files->saveFile(QString(), filter, QStringLiteral("qmzexport.txt"));
    if (path.isEmpty()) return Outcome::StayOpen;

    // The CSV starts with a byte-order mark: spreadsheets then read it as UTF-8, accents and all.
    const QString text = csv_ ? QChar(0xFEFF) + exports::IndexesAsCsv(gl.index,
                                                                       exports::SeparatorFromBox(separator_), header_)
                              : exports::IndexesAsText(gl.index);
    if (!exports::WriteExportFile(path, text)) {
        exports::ShowSaveError();
        return Outcome::StayOpen;
    }

    if (csv_) {
        storeOption("Text Export Header", header_ ? QStringLiteral("Yes") : QStringLiteral("No"));
        storeOption("Text Export Delimiter", separator_);
        storeOption("Text Export Format", QStringLiteral("CSV"));
    } else {
        storeOption("Text Export Format", QStringLiteral("Text"));
    }
    return Outcome::Close;
}

void ExportIndexesModel::help() { exports::OpenExportHelp(); }

}  // namespace quill
