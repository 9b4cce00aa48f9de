#include "settings/FileTypes.h"

#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/TextRoutines.h"

namespace quill::fileTypes {

namespace {
void appendPatterns(QString &out, const QString &list) {
    const QStringList parts = text::SplitText(list, QStringLiteral(" "), -1, 0);
    // A list without a blank comes back as its single element 0; otherwise the pieces are 1..n.
    const qsizetype first = parts.size() == 1 ? 0 : 1;
    for (qsizetype i = first; i < parts.size(); ++i)
        if (!parts[i].isEmpty()) out += QStringLiteral("*.") + parts[i] + QStringLiteral("; ");
}
}  // namespace

QString IndexableFilePattern() {
    const FileTypeSettings &ft = g().fileTypes;
    QString out;
    if (ft.indexHtmlFiles) appendPatterns(out, ft.htmlExtensions);
    if (ft.indexTextFiles) appendPatterns(out, ft.textExtensions);
    if (ft.indexOfficeFiles) appendPatterns(out, ft.officeExtensions);
    if (ft.indexImageFiles) appendPatterns(out, ft.imageExtensions);
    return out;
}

QString NonHtmlFilePattern() {
    const FileTypeSettings &ft = g().fileTypes;
    QString out;
    appendPatterns(out, ft.textExtensions);
    appendPatterns(out, ft.officeExtensions);
    appendPatterns(out, ft.imageExtensions);
    return out;
}

QString IconExtension(const QString &address) {
    QString ext = os::LastSegmentExtension(address).toLower();
    if (ext.isEmpty() || ext == QLatin1String(".xml")) return ext;
    const FileTypeSettings &ft = g().fileTypes;
    // Whether " name " stands in the three lists joined by blanks. A name without blanks can
    // only stand within one list, so each is looked at where it lies; a crawl asks this for
    // every address it lists.
    const QStringView name = QStringView(ext).mid(1);
    bool listed = false;
    if (!name.isEmpty() && !name.contains(u' ')) {
        listed = text::ListHasWord(ft.officeExtensions, name, Qt::CaseSensitive) ||
                 text::ListHasWord(ft.textExtensions, name, Qt::CaseSensitive) ||
                 text::ListHasWord(ft.imageExtensions, name, Qt::CaseSensitive);
    } else {
        const QString lists = u' ' + ft.officeExtensions + u' ' + ft.textExtensions + u' ' + ft.imageExtensions + u' ';
        listed = lists.contains(u' ' + name.toString() + u' ');
    }
    if (!listed) ext.clear();
    return ext;
}

}  // namespace quill::fileTypes
