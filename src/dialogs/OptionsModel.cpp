/*
 * Backs the Options dialog, which edits program-wide user settings rather than the project: file
 * type groups, the page text translation list, ignored tags, the user agent and the editor
 * command. The constructor reads all of these from the Options section of the user settings store.
 * The tab handlers edit the dialog's fields and set pageTextsChanged_ or indexOptionsChanged_;
 * ok() writes the fields back and turns those flags into the engine and index stale flags. A few
 * handlers write to the store at once, and DocumentReaderStatus tests the document readers against
 * sample files. AddIgnoredModel checks a single tag name typed by the user.
 */
#include "dialogs/OptionsModel.h"

#include "generator/JsBuilder.h"
#include "indexer/DocumentText.h"
#include "indexer/HtmlParser.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/SafeSave.h"
#include "settings/SettingsStore.h"
#include "settings/TextRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace quill {

namespace {

// The title of every message box these dialogs show.
const QString BoxTitle = QStringLiteral("Quillmaze");
const QString OptionsSection = QString::fromLatin1(userSettings::Options);

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// True only for a Yes answer; any other answer counts as No.
bool askYesNo(const QString &question) {
    return showMessage(question, BoxTitle, MessagePort::Icon::Question, MessagePort::Buttons::YesNo) ==
           MessagePort::Answer::Yes;
}

// Every option read goes to the Options section.
QString readOption(const QString &key, const QString &def) {
    return userSettings::ReadSetting(OptionsSection, key, def);
}

// The rows of the reader test, each with the tool that reads its legacy binary formats.
struct ReaderRow {
    const char *fileTypes;
    const char *tool;
};
// Row r of the reader test. Its listed file types are the extensions DocumentReaderStatus looks
// for, as sample.<type> files.
const ReaderRow readerRows[3] = {
    {"doc docx dotx docm dotm rtf dot wps pwi pwd psw", "catdoc"},
    {"ppt pptx pptm potx potm ppsx ppsm pps pot", "catppt"},
    {"xls xlsx xlsm xlsb xltx xltm xlt xlr", "xls2csv"},
};

// Every sample holds this text; a type passes only when its reader gives it back.
const QString SampleText = QStringLiteral("Quillmaze reader sample");
// The samples are a few kilobytes: anything larger in their place is not one of them.
constexpr qint64 MaxSampleBytes = 1 << 20;
// The text cap passed as maxTextSize to each sample conversion.
constexpr qint64 MaxSampleText = 64 * 1024;
// One sample may take this long, a whole row this long; a type not reached by then is named
// as not tested.
constexpr int SampleTimeoutMs = 10000;
// A row gets 30 seconds, three times one sample's 10-second limit.
constexpr qint64 RowDeadlineMs = 30000;

}  // namespace

// ---- AddIgnoredModel ----

bool AddIgnoredModel::okEnabled() const { return !text_.isEmpty(); }

// Strips blanks and one pair of angle brackets, so " <my-tag> " gives "my-tag". Inputs such as
// "1abc", "a b" or an empty string give an empty string, which ok() refuses.
QString AddIgnoredModel::ElementName(const QString &typed) {
    QString name = typed.trimmed();
    if (name.startsWith(QLatin1Char('<'))) name.remove(0, 1);
    if (name.endsWith(QLatin1Char('>'))) name.chop(1);
    name = name.trimmed();
    // The store separates names by blanks and the indexer compares them with a tag's whole
    // element name, so a name is a letter followed by letters, digits and the marks element
    // names hold (custom elements' "-", prefixes' ":").
    if (name.isEmpty() || !isAsciiLetter(name.front())) return QString();
    for (QChar c : name)
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('-') &&
            c != QLatin1Char('_') && c != QLatin1Char('.') && c != QLatin1Char(':'))
            return QString();
    return name;
}

bool AddIgnoredModel::ok() {
    // Cleared first, so a refused entry never leaves an earlier name as the result.
    result_.clear();
    if (!okEnabled()) return false;
    const QString name = ElementName(text_);
    if (name.isEmpty()) {
        showMessage(QString::fromLatin1(NotOneName), BoxTitle, MessagePort::Icon::Exclamation,
                    MessagePort::Buttons::Ok);
        return false;
    }
    // BR, IMG and the like enclose nothing; the indexer ignores no such name.
    if (IsVoidElement(name)) {
        showMessage(QString::fromLatin1(NoClosingTag).arg(name), BoxTitle, MessagePort::Icon::Exclamation,
                    MessagePort::Buttons::Ok);
        return false;
    }
    result_ = name;
    return true;
}

// ---- tables ----

const std::array<QString, 5> &OptionsModel::tabCaptions() {
    // Indexed by the Tab values; the constructor opens on FileTypes.
    static const std::array<QString, 5> t{QStringLiteral("File Types"), QStringLiteral("Translation"),
                                          QStringLiteral("Ignored Tags"), QStringLiteral("User Agent"),
                                          QStringLiteral("Other")};
    return t;
}

// groupKeys, groupListKeys and groupDefaults share one index per group: the key for the tick, the
// key for the extension list, and that list's default.
const std::array<QString, 4> &OptionsModel::groupKeys() {
    static const std::array<QString, 4> k{
        QStringLiteral("Index HTML Files"), QStringLiteral("Index Text Files"),
        QStringLiteral("Index Office Files"), QStringLiteral("Index Image Files")};
    return k;
}

const std::array<QString, 4> &OptionsModel::groupListKeys() {
    static const std::array<QString, 4> k{QStringLiteral("HTML Files"), QStringLiteral("Text Files"),
                                          QStringLiteral("Office Files"),
                                          QStringLiteral("Image Files")};
    return k;
}

const std::array<QString, 4> &OptionsModel::groupDefaults() {
    static const std::array<QString, 4> d{
        QString::fromLatin1(userSettings::defaults::HtmlFiles), QString::fromLatin1(userSettings::defaults::TextFiles),
        QString::fromLatin1(userSettings::defaults::OfficeFiles),
        QString::fromLatin1(userSettings::defaults::ImageFiles)};
    return d;
}

// Stored names are separated by blanks. A single piece gives one entry; with two or more pieces,
// entries are taken from the second piece on. Each entry is shown as "<name>".
QStringList OptionsModel::IgnoredTagEntries(const QString &setting) {
    QStringList entries;
    if (setting.isEmpty()) return entries;
    // A name stored in its brackets (older versions kept a tag typed with them) is shown, and
    // stored again by OK, as the bare name.
    const auto entry = [](const QString &stored) {
        return QLatin1Char('<') + userSettings::IgnoredTagName(stored) + QLatin1Char('>');
    };
    const QStringList pieces = text::SplitText(setting, QStringLiteral(" "));
    if (pieces.size() <= 1) {
        entries << entry(pieces.value(0));
        return entries;
    }
    for (qsizetype i = 1; i < pieces.size(); ++i) entries << entry(pieces[i]);
    return entries;
}

// Strips each entry's first and last character and joins the results with blanks. "<script>" and
// "<style>" give " script style", which trims to "script style".
QString OptionsModel::IgnoredTagSetting(const QStringList &entries) {
    QString text;
    for (const QString &e : entries) text += QLatin1Char(' ') + e.mid(1, e.size() - 2);
    // Blanks at both ends go; blanks inside (an empty entry between two names) stay.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    return text.mid(b, e - b);
}

// ---- load ----

OptionsModel::OptionsModel(Services services) : services_(std::move(services)) {
    // Without a testRow service, the real reader test is used.
    if (!services_.testRow) services_.testRow = [](int row) { return DocumentReaderStatus(row); };
    loadFileTypes();
    translation = pageTexts::LoadFromStore();
    // Each test row starts with its file types, the name of its reader and an empty status.
    for (int r = 0; r < 3; ++r)
        testRows[r] = {QString::fromLatin1(readerRows[r].fileTypes),
                       QStringLiteral("Built-in reader, ") + QString::fromLatin1(readerRows[r].tool),
                       QString()};
    loadIgnoredTags();
    userAgent = readOption(QStringLiteral("UserAgent"), QString::fromLatin1(userSettings::defaults::UserAgent));
    editorCommand = readOption(QStringLiteral("HTMLEditor"), QString());
    tab = FileTypes;
    // The setters used while loading set indexOptionsChanged_, so both flags are reset here;
    // merely opening the dialog counts as no change.
    pageTextsChanged_ = false;
    indexOptionsChanged_ = false;
}

// ---- File Types ----

void OptionsModel::groupClicked(int group) {
    // The list follows the tick and ignores Index All; when loading, applyFileTypeEnabling puts
    // the Index All rule back afterwards.
    groups[group].listEnabled = groups[group].checked;
    indexOptionsChanged_ = true;
}

// While Index All is on, every group tick and list is disabled. When it is off, each list follows
// its own tick.
void OptionsModel::indexAllClicked() {
    for (GroupBox &box : groups) {
        box.checkEnabled = !indexAll;
        box.listEnabled = !indexAll && box.checked;
    }
    indexOptionsChanged_ = true;
}

// An out-of-range group or an unchanged tick is ignored, so no change is flagged.
void OptionsModel::setGroupChecked(int group, bool checked) {
    if (group < 0 || group > 3 || groups[group].checked == checked) return;
    groups[group].checked = checked;
    groupClicked(group);
}

void OptionsModel::setIndexAll(bool checked) {
    if (indexAll == checked) return;
    indexAll = checked;
    indexAllClicked();
}

void OptionsModel::applyFileTypeEnabling() {
    for (GroupBox &box : groups) {
        box.checkEnabled = !indexAll;
        box.listEnabled = !indexAll && box.checked;
    }
}

// Index All is set before the groups. Because setGroupChecked enables lists by tick alone, the
// final applyFileTypeEnabling restores the Index All rule. When keys are missing, HTML, text and
// office groups default to on and images to off.
void OptionsModel::loadFileTypes() {
    for (int i = 0; i < 4; ++i) groups[i].list = readOption(groupListKeys()[i], groupDefaults()[i]);
    setIndexAll(YesNoToCheck(readOption(QStringLiteral("Index All"), QStringLiteral("No"))));
    const char *defaults[4] = {"Yes", "Yes", "Yes", "No"};
    for (int i = 0; i < 4; ++i)
        setGroupChecked(i, YesNoToCheck(readOption(groupKeys()[i], QString::fromLatin1(defaults[i]))));
    applyFileTypeEnabling();
}

// Writes every list, the Index All tick and each group's tick as Yes/No text.
void OptionsModel::saveFileTypes() {
    for (int i = 0; i < 4; ++i) userSettings::WriteSetting(OptionsSection, groupListKeys()[i], groups[i].list);
    userSettings::WriteSetting(OptionsSection, QStringLiteral("Index All"), YesNoText(indexAll));
    for (int i : {int(Image), int(Html), int(Text), int(Office)})
        userSettings::WriteSetting(OptionsSection, groupKeys()[i], YesNoText(groups[i].checked));
}

// Enables every control first, then uses the setters so the change flag is set only where a tick
// actually flips. All four lists end at their defaults.
void OptionsModel::resetFileTypeBoxes() {
    indexAllEnabled = true;
    for (GroupBox &box : groups) box.checkEnabled = box.listEnabled = true;
    groups[Image].list = groupDefaults()[Image];
    groups[Image].listEnabled = false;
    setIndexAll(false);
    setGroupChecked(Html, true);
    setGroupChecked(Text, true);
    setGroupChecked(Office, true);
    setGroupChecked(Image, false);
    for (int i : {int(Html), int(Text), int(Office)}) groups[i].list = groupDefaults()[i];
}

void OptionsModel::resetFileTypes() {
    if (askYesNo(QStringLiteral("Reset file type lists to default values?"))) resetFileTypeBoxes();
}

// ---- Translation ----

void OptionsModel::beginTranslationEdit() { okEnabled = false; }

void OptionsModel::endTranslationEdit(const QString &newText) {
    if (!newText.isEmpty() && translationSelected >= 0 && translationSelected < translation.size()) {
        translation[translationSelected].current = newText;
        // The page already counts as one to build again, even if the dialog is then cancelled.
        g().flags.engineStale = true;
        g().flags.menusChanged();
    }
    // OK comes back on, and the texts count as changed even when an empty edit left the entry as
    // it was.
    okEnabled = true;
    pageTextsChanged_ = true;
}

void OptionsModel::resetTranslation() {
    if (!askYesNo(QStringLiteral("Reset language translation list to default values?"))) return;
    // DefaultTranslation is numbered from 1, so entry i takes default i + 1. Entries beyond
    // pageTexts::Count are left as they are.
    for (int i = 0; i < translation.size() && i < pageTexts::Count; ++i)
        translation[i].current = script::DefaultTranslation(i + 1);
    pageTextsChanged_ = true;
    g().flags.menusChanged();
}

void OptionsModel::saveTranslationList() {
    const auto &files = g().ports.files;
    if (!files) return;
    const QString path = files->saveFile(QString(), QString::fromLatin1(ListFilter),
                                         QStringLiteral("translation.txt"));
    // When no path is chosen, nothing is written.
    if (path.isEmpty()) return;
    // Written whole or not at all: a failed write leaves an existing file as it was.
    QByteArray bytes;
    // Each line ends in CR LF, and the whole list is encoded as UTF-8 before a single write.
    for (const QString &line : pageTexts::ListFileLines(translation))
        bytes += (line + QLatin1String("\r\n")).toUtf8();
    if (!SaveWholeFile(path, bytes))
        showMessage(QStringLiteral("There was an error saving the file"), BoxTitle,
                    MessagePort::Icon::Exclamation);
}

void OptionsModel::openTranslationList() {
    const auto &files = g().ports.files;
    if (!files) return;
    const QStringList chosen = files->openFiles(QString(), QString::fromLatin1(ListFilter), QString(), false);
    // A cancelled choice, an unreadable file or an empty file leaves the list as it was.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    QFile file(chosen.first());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return;
    // The bytes are decoded as a configuration file would be.
    translation = pageTexts::ReadListFile(config::DecodeConfigBytes(bytes));
    // A selection past the end of the new list is dropped.
    if (translationSelected >= translation.size()) translationSelected = -1;
}

// Entry i is stored under key i + 1; entries past pageTexts::Count are not written.
void OptionsModel::saveTranslation() {
    for (int i = 0; i < translation.size() && i < pageTexts::Count; ++i)
        userSettings::WriteSetting(QString::fromLatin1(userSettings::Translation), pageTexts::Key(i + 1),
                                   translation[i].current);
}

// ---- Ignored Tags ----

void OptionsModel::loadIgnoredTags() {
    // Appends rather than replaces, so every caller that reloads clears ignoredList first.
    ignoredList += IgnoredTagEntries(
        readOption(QStringLiteral("Ignored Tags"), QString::fromLatin1(userSettings::defaults::IgnoredTags)));
}

void OptionsModel::saveIgnoredTags() {
    userSettings::WriteSetting(OptionsSection, QStringLiteral("Ignored Tags"), IgnoredTagSetting(ignoredList));
    // After the write, the stored list is read again through userSettings::ReadIgnoredTags.
    userSettings::ReadIgnoredTags();
}

// No service, or an empty answer, adds nothing, but the change flag is set either way.
void OptionsModel::addIgnoredTag() {
    const QString name = services_.addIgnoredTag ? services_.addIgnoredTag() : QString();
    if (!name.isEmpty()) ignoredList.append(QLatin1Char('<') + name + QLatin1Char('>'));
    indexOptionsChanged_ = true;
}

// The selection is dropped after a removal; without a valid selection, only the flag is set.
void OptionsModel::removeIgnoredTag() {
    if (ignoredSelected >= 0 && ignoredSelected < ignoredList.size()) {
        ignoredList.removeAt(ignoredSelected);
        ignoredSelected = -1;
    }
    indexOptionsChanged_ = true;
}

// The default is written to the store at once and the list reloaded from it, whether or not the
// dialog ends with OK.
void OptionsModel::resetIgnoredTags() {
    if (askYesNo(QStringLiteral("Reset ignored tag list to default values?"))) {
        userSettings::WriteSetting(OptionsSection, QStringLiteral("Ignored Tags"),
                                   QString::fromLatin1(userSettings::defaults::IgnoredTags));
        ignoredList.clear();
        ignoredSelected = -1;
        loadIgnoredTags();
    }
    indexOptionsChanged_ = true;
}

// ---- User Agent ----

void OptionsModel::defaultUserAgent() {
    // Only the dialog field reverts; ok() is what stores it.
    if (showMessage(QStringLiteral("Revert User Agent to default?"), BoxTitle, MessagePort::Icon::Question,
                    MessagePort::Buttons::OkCancel) == MessagePort::Answer::Ok)
        userAgent = QString::fromLatin1(userSettings::defaults::UserAgent);
}

// ---- Other ----

void OptionsModel::resetAll() {
    // The store changes at once, and the dialog's fields are reset too, so a later OK writes the
    // defaults rather than the old values.
    if (askYesNo(QStringLiteral("Reset all options to initial defaults?"))) {
        userSettings::WriteSetting(OptionsSection, QStringLiteral("Ignored Tags"),
                                   QString::fromLatin1(userSettings::defaults::IgnoredTags));
        ignoredList.clear();
        ignoredSelected = -1;
        loadIgnoredTags();
        resetFileTypeBoxes();
        // Removes the whole Options, Cache and Translation sections.
        userSettings::DeleteSection(OptionsSection);
        userSettings::DeleteSection(QString::fromLatin1(userSettings::Cache));
        userSettings::DeleteSection(QString::fromLatin1(userSettings::Translation));
        for (int i = 0; i < translation.size() && i < pageTexts::Count; ++i)
            translation[i].current = script::DefaultTranslation(i + 1);
        userAgent = QString::fromLatin1(userSettings::defaults::UserAgent);
        editorCommand.clear();
        pageTextsChanged_ = true;
        g().flags.menusChanged();
        // The warning keys are written after their section was deleted, so they end stored as Yes
        // rather than missing.
        for (const char *key : {"PreviewWarningMessage", "SaveWarningMessage", "EditWarningMessage",
                                "TemplateWarningMessage", "HybridAbsRelLinkWarningMessage",
                                "XPSP2LinkWarningMessage"})
            userSettings::WriteSetting(OptionsSection, QString::fromLatin1(key), QStringLiteral("Yes"));
    }
    // The flag is set even when the reset is declined.
    indexOptionsChanged_ = true;
}

// Removes the Recent section and the in-memory recent address list; no stale flag is touched.
void OptionsModel::clear() {
    if (!askYesNo(QStringLiteral("Clear all remembered entries from drop down list?"))) return;
    userSettings::DeleteSection(QString::fromLatin1(userSettings::Recent));
    g().wizard.recentAddresses.clear();
}

// The test control stays off during the run. Each row's status is set before the next row starts,
// with pumpEvents called between rows.
void OptionsModel::runTest() {
    testEnabled = false;
    for (TestRow &row : testRows) row.status.clear();
    for (int r = 0; r < 3; ++r) {
        testRows[r].status = services_.testRow(r);
        pumpEvents();
    }
    testEnabled = true;
}

QString ReaderSampleFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Help/samples"); }

// Rows outside 0..2 give an empty status. A missing sample folder gives one "Not tested" sentence
// for the whole row.
QString DocumentReaderStatus(int row, const QString &sampleFolder) {
    if (row < 0 || row > 2) return QString();
    const QDir folder(sampleFolder);
    if (!folder.exists())
        return QStringLiteral("Not tested: the sample documents are missing from ") + sampleFolder +
               QStringLiteral(".");
    QElapsedTimer clock;
    clock.start();
    documents::ConvertOptions options;
    options.timeoutMs = SampleTimeoutMs;
    options.maxTextSize = MaxSampleText;
    // Both the per-type loop and the converter, through shouldStop, stop once the row has run 30
    // seconds or the program is closing.
    const auto outOfTime = [&clock] { return clock.hasExpired(RowDeadlineMs) || g().flags.closing; };
    options.shouldStop = outOfTime;
    QStringList unread, untested;
    for (const QString &type : QString::fromLatin1(readerRows[row].fileTypes).split(u' ')) {
        // Types not reached before the deadline are listed as not tested.
        if (outOfTime()) {
            untested << type;
            continue;
        }
        // A type with no sample is one no reader here understands.
        const QFileInfo sample(folder.filePath(QStringLiteral("sample.") + type));
        if (!sample.isFile() || sample.size() > MaxSampleBytes) {
            unread << type;
            continue;
        }
        const documents::DocumentText text = documents::ConvertDocumentFile(sample.absoluteFilePath(), options);
        // A conversion that fails or lacks the sample text counts as not tested if the deadline
        // passed during it, and as unreadable otherwise.
        if (!text.ok || !text.content.contains(SampleText)) {
            if (outOfTime()) untested << type;
            else unread << type;
        }
    }
    // Verdicts are joined with "; ". For example, if only the rtf sample is missing, row 0 reads
    // "rtf: cannot be read here".
    QStringList verdicts;
    if (!unread.isEmpty()) verdicts << unread.join(QStringLiteral(", ")) + QStringLiteral(": cannot be read here");
    if (!untested.isEmpty()) verdicts << untested.join(QStringLiteral(", ")) + QStringLiteral(": not tested in time");
    if (verdicts.isEmpty()) return QStringLiteral("Test passed. These file types will be indexed.");
    return verdicts.join(QStringLiteral("; "));
}

// ---- OK ----

void OptionsModel::ok() {
    // File types are saved before LoadFileTypeSettings, so the reload reads the new values.
    saveFileTypes();
    saveTranslation();
    userSettings::LoadFileTypeSettings();
    saveIgnoredTags();
    // An empty user agent leaves the stored one in place. The editor command is always written,
    // trimmed, so an empty field clears it.
    if (!userAgent.isEmpty()) userSettings::WriteSetting(OptionsSection, QStringLiteral("UserAgent"), userAgent);
    userSettings::WriteSetting(OptionsSection, QStringLiteral("HTMLEditor"), editorCommand.trimmed());
    Globals &gl = g();
    // The stale flags are only set here, never cleared, so a stale mark made earlier by a
    // translation edit stays.
    if (pageTextsChanged_) gl.flags.engineStale = true;
    if (indexOptionsChanged_) gl.flags.indexesStale = true;
}

}  // namespace quill
