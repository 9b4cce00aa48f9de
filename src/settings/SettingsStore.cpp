#include "settings/SettingsStore.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QVariant>

namespace quill {

namespace {

QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmaze"),
                     QStringLiteral("Quillmaze"));
}

QString settingKey(const QString &section, const QString &key) { return section + '/' + key; }

// A value the user typed into the INI file with commas comes back as a list.
QString asText(const QVariant &v) {
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// The ring's "Next": the slot 1 to 8 the next address goes to. Anything else (missing, not a
// number, out of range, all from a hand edit) starts the ring again at slot 1.
int nextSlot() {
    bool ok = false;
    const int n = userSettings::ReadSetting(userSettings::Recent, QStringLiteral("Next"), QStringLiteral("1"))
                      .trimmed()
                      .toInt(&ok);
    return ok && n >= 1 && n <= 8 ? n : 1;
}

}  // namespace

namespace userSettings {

QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue) {
    const UnsavedSettings &unsaved = g().unsavedSettings;
    const QString name = settingKey(section, key);
    if (const auto kept = unsaved.values.constFind(name); kept != unsaved.values.cend()) return *kept;
    if (unsaved.removedSections.contains(section)) return defaultValue;
    const QSettings s = store();
    const QVariant v = s.value(name);
    return v.isValid() ? asText(v) : defaultValue;
}

void WriteSetting(const QString &section, const QString &key, const QString &value) {
    g().unsavedSettings.values.insert(settingKey(section, key), value);
    SaveSettings();
}

void DeleteSection(const QString &section) {
    UnsavedSettings &unsaved = g().unsavedSettings;
    unsaved.values.removeIf([&](const auto &kept) { return kept.key().startsWith(section + u'/'); });
    if (!unsaved.removedSections.contains(section)) unsaved.removedSections.append(section);
    SaveSettings();
}

QString SaveFailureReason(const QString &file) {
    // The store does not tell why it could not write, so the write is tried again here, as it
    // is made, up to where it fails: the file opened for writing, a new copy begun beside it
    // (which needs the folder) and filled.
    if (QFileInfo::exists(file)) {
        QFile existing(file);
        if (!existing.open(QIODevice::ReadWrite)) return existing.errorString();
    }
    QSaveFile copy(file);
    if (!copy.open(QIODevice::WriteOnly)) return copy.errorString();
    QFile existing(file);
    QByteArray bytes = existing.open(QIODevice::ReadOnly) ? existing.read(1 << 20) : QByteArray();
    if (bytes.isEmpty()) bytes = "[General]\n";
    if (copy.write(bytes) != bytes.size() || !copy.flush()) return copy.errorString();
    copy.cancelWriting();
    return QStringLiteral("the file could not be written");
}

QString SaveFailureMessage(const QString &file, const QString &reason) {
    return QStringLiteral("The settings could not be saved to ") + file + QStringLiteral(": ") + reason;
}

void SaveSettings() {
    UnsavedSettings &unsaved = g().unsavedSettings;
    QString file;
    {
        QSettings s = store();
        for (const QString &section : std::as_const(unsaved.removedSections)) s.remove(section);
        for (auto kept = unsaved.values.cbegin(); kept != unsaved.values.cend(); ++kept)
            s.setValue(kept.key(), kept.value());
        s.sync();
        if (s.status() != QSettings::AccessError) {
            unsaved = UnsavedSettings{};
            return;
        }
        file = s.fileName();
    }
    if (unsaved.failureShown) return;
    unsaved.failureShown = true;
    showMessage(SaveFailureMessage(file, SaveFailureReason(file)), QStringLiteral("Quillmaze"),
                MessagePort::Icon::Exclamation);
}

bool IsSettingOn(const QString &section, const QString &key, const QString &defaultValue) {
    return ReadSetting(section, key, defaultValue) == QLatin1String("Yes");
}

QString UserAgent() {
    return ReadSetting(Options, QStringLiteral("UserAgent"), QString::fromLatin1(defaults::UserAgent));
}

namespace {
// A positive whole number of the store, else the default.
qint64 positiveSetting(const char *key, qint64 defaultValue) {
    bool ok = false;
    const qint64 n = ReadSetting(Options, QString::fromLatin1(key)).trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : defaultValue;
}
constexpr qint64 MB = 1024 * 1024;
// Far beyond any real page; keeps the product in bytes clear of overflow.
constexpr qint64 LargestSizeMB = qint64(1) << 30;
}  // namespace

qint64 MaxPageBytes() {
    return qMin(positiveSetting("MaxPageSize", defaults::MaxPageSizeMB), LargestSizeMB) * MB;
}

qint64 MaxDocumentBytes() {
    return qMin(positiveSetting("MaxDocumentSize", defaults::MaxDocumentSizeMB), LargestSizeMB) * MB;
}

int MaxPages() { return int(qMin(positiveSetting("MaxPages", defaults::MaxPages), qint64(defaults::MaxPages))); }

QString SizeLimitText(qint64 bytes) {
    if (bytes % MB == 0) return QStringLiteral("%1 MB").arg(bytes / MB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

int FetchDeadlineSeconds() {
    // At most a day, so the milliseconds still fit a timer.
    return int(qMin(positiveSetting("FetchDeadline", defaults::FetchDeadline), qint64(24 * 3600)));
}

int ConnectionsPerHost() {
    return int(qMin(positiveSetting("ConnectionsPerHost", defaults::ConnectionsPerHost), qint64(16)));
}

std::optional<int> WordIndexHeaderFooter() {
    bool ok = false;
    const int n = ReadSetting(Options, QStringLiteral("WordIndexHeaderFooter"),
                              QString::fromLatin1(defaults::WordIndexHeaderFooter))
                      .trimmed()
                      .toInt(&ok);
    if (!ok || n < -32768 || n > 32767) return std::nullopt;
    return n;
}

bool TipEnabled(const QString &key) { return IsSettingOn(Options, key, QStringLiteral("Yes")); }

void DisableTip(const QString &key) { WriteSetting(Options, key, QStringLiteral("No")); }

void InitSettings() {
    g().eventAttributes = {"onClick",       "onMouseOut",    "onMouseOver", "ondblclick",
                           "ondragstart",   "onerrorupdate", "onfilterchange", "onhelp",
                           "onkeydown",     "onkeypress",    "onkeyup",     "onmousedown",
                           "onmousemove",   "onmouseup",     "onselectstart"};
}

QString StripAddressCredentials(const QString &address) {
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme < 0) return address;
    const qsizetype hostStart = scheme + 3;
    qsizetype hostEnd = address.size();
    for (QChar stop : {QChar('/'), QChar('?'), QChar('#'), QChar('\\')}) {
        const qsizetype at = address.indexOf(stop, hostStart);
        if (at >= 0 && at < hostEnd) hostEnd = at;
    }
    const qsizetype at = address.lastIndexOf(QChar('@'), hostEnd - 1);
    if (at < hostStart) return address;
    return address.left(hostStart) + address.mid(at + 1);
}

void AddRecentAddress() {
    // The address as the crawl read it: a relative path names a file from the configuration's
    // folder, which an address picked later from the list, in another folder, no longer does.
    const QString text = StripAddressCredentials(config::StartAddressToCrawl());
    // An empty box is no address: it must never push a real one out of the ring.
    if (text.trimmed().isEmpty()) return;
    for (int k = 1; k <= 8; ++k)
        if (ReadSetting(Recent, QString::number(k)) == text) return;
    const int slot = nextSlot();
    WriteSetting(Recent, QString::number(slot), text);
    WriteSetting(Recent, QStringLiteral("Next"), QString::number(slot == 8 ? 1 : slot + 1));
}

void LoadRecentAddresses() {
    QStringList &list = g().wizard.recentAddresses;
    list.clear();
    int k = nextSlot() - 1;
    for (int i = 0; i < 8; ++i) {
        if (k == 0) k = 8;
        const QString value = ReadSetting(Recent, QString::number(k));
        if (!value.isEmpty()) list.append(value);
        --k;
    }
}

void RefreshRecentAddresses() { LoadRecentAddresses(); }

void LoadFileTypeSettings() {
    FileTypeSettings &ft = g().fileTypes;
    struct Group {
        const char *switchKey, *listKey, *switchDefault, *listDefault;
        bool &on;
        QString &list;
    };
    const Group groups[] = {
        {"Index HTML Files", "HTML Files", "Yes", defaults::HtmlFiles, ft.indexHtmlFiles, ft.htmlExtensions},
        {"Index Text Files", "Text Files", "Yes", defaults::TextFiles, ft.indexTextFiles, ft.textExtensions},
        {"Index Office Files", "Office Files", "Yes", defaults::OfficeFiles, ft.indexOfficeFiles, ft.officeExtensions},
        {"Index Image Files", "Image Files", "No", defaults::ImageFiles, ft.indexImageFiles, ft.imageExtensions},
    };
    for (const Group &grp : groups) {
        grp.on = IsSettingOn(Options, QString::fromLatin1(grp.switchKey), QString::fromLatin1(grp.switchDefault));
        grp.list = grp.on ? ReadSetting(Options, QString::fromLatin1(grp.listKey), QString::fromLatin1(grp.listDefault))
                          : QString();
    }
    ft.indexAll = IsSettingOn(Options, QStringLiteral("Index All"), QStringLiteral("No"));
}

QString IgnoredTagName(QString stored) {
    while (stored.startsWith(QLatin1Char('<'))) stored.remove(0, 1);
    while (stored.endsWith(QLatin1Char('>'))) stored.chop(1);
    return stored;
}

void ReadIgnoredTags() {
    const QString text = userSettings::ReadSetting(userSettings::Options, QStringLiteral("Ignored Tags"),
                                                   QString::fromLatin1(userSettings::defaults::IgnoredTags));
    QStringList &tags = g().ignoredTags;
    if (text.isEmpty()) {
        tags = {QStringLiteral("(void)")};
        return;
    }
    // The names are the pieces 1..n of the split (a text without a blank is its own one name);
    // doubled blanks give empty names, which the parser skips as naming no element.
    const QStringList pieces = text::SplitText(text, QStringLiteral(" "));
    tags.clear();
    // The tag text the parser compares starts after the "<": a name stored in its brackets
    // names the element inside them.
    for (qsizetype i = pieces.size() == 1 ? 0 : 1; i < pieces.size(); ++i) tags.append(IgnoredTagName(pieces[i]).toUpper());
    // The parser stops before the last entry; a single blank gives that one empty entry alone.
    if (!(tags.size() == 1 && tags.first().isEmpty())) tags.append(QString());
}

}  // namespace userSettings
}  // namespace quill
