// The indexer's document conversion: office, RTF and PDF documents on disk (or written to a
// temporary file named with the address's extension, or with that of the type the answer named
// or its bytes told, as they tell a file on disk whose name gives no type) become the page text,
// and their Title and Subject become the page's title and description where the advanced
// settings ask for it.
#include "indexer/Crawler.h"
#include "indexer/DocumentText.h"
#include "indexer/LinkRules.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"
#include "settings/SettingsStore.h"

namespace quill {

bool Crawler::ConvertDocument(bool localFile) {
    Globals &gl = g();
    QString &received = pageText_;
    received.clear();
    QString path = currentAddress;
    if (links::AddressFolder(path) == path) path += gl.wizard.defaultFile;
    if (localFile && path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        path = paths::LocalPathFromUrl(path);
    // A download was bounded as it came; a file of the site is looked at first.
    if (localFile && !LocalFileReadable(path, userSettings::MaxDocumentBytes())) {
        // A missing document says so beside its "Error Opening Page", as the reader would, with
        // the system's reason.
        if (failure.isEmpty() && !pageFlags.sameFile) {
            failure = QStringLiteral("the document cannot be opened");
            if (!pageFlags.reason.isEmpty()) failure += QStringLiteral(": ") + pageFlags.reason;
        }
        return false;
    }

    documents::ConvertOptions options;
    options.maxTextSize = userSettings::MaxPageBytes();
    const documents::DocumentText doc = documents::ConvertDocumentFile(path, options);
    received = doc.content;
    if (!doc.ok) pageFlags.reason = doc.error;
    // A document that gives no text says why beside its "Error Opening Page".
    if (received.isEmpty()) failure = doc.error;
    if (gl.advanced.isOn(AdvancedSettings::DocumentTitle)) pageTitle = doc.title;
    if (gl.advanced.isOn(AdvancedSettings::DocumentSubject)) pageDescription = doc.description;
    return !received.isEmpty();
}

bool Crawler::ReadDocumentBytes(const QByteArray &bytes, const QString &extension) {
    QString unsaved;
    pageText_ = convertAnsweredDocument(bytes, extension, [&](const QString &path) {
        const QString address = currentAddress;
        currentAddress = path;
        ConvertDocument(false);
        currentAddress = address;
        return pageText_;
    }, &unsaved);
    if (!unsaved.isEmpty()) failure = unsaved;
    return !pageText_.isEmpty();
}

}  // namespace quill
