/*
 * Holds the text, cursor and answer of the two address dialogs. The constructor picks the starting
 * text, ok() turns the text into the answer, and every other exit leaves the answer as Cancelled.
 */
#include "dialogs/AddressDialogModel.h"

#include "settings/PathRoutines.h"

namespace quill {

AddressDialogModel::AddressDialogModel(Kind kind, bool fromAddressPage, const QString &startAddress,
                                       const BrowserQuery &askBrowser)
    : kind_(kind) {
    // Only a Url dialog opened from the start-address page, with a non-empty address, starts from
    // that box, with the cursor at the end.
    if (kind == Kind::Url && fromAddressPage && !startAddress.isEmpty()) {
        text_ = startAddress;
        cursor_ = int(text_.size());
        return;
    }
    const QString reply = askBrowser ? askBrowser() : QString();
    if (reply.isEmpty()) {
        text_ = QStringLiteral("http://");
        cursor_ = 7;
        return;
    }
    text_ = AddressFromBrowserReply(reply);
    cursor_ = int(text_.size());
}

QString AddressDialogModel::AddressFromBrowserReply(const QString &reply) {
    const qsizetype quote = reply.indexOf(u'"', 1);
    return quote < 0 ? reply : reply.mid(1, quote - 1);
}

QString AddressDialogModel::AddHttpPrefix(const QString &text) {
    // A local path keeps its form: one with backslashes, or an absolute path of this system.
    if (text.contains(QLatin1String("://")) || text.contains(u'\\') || paths::IsLocalAbsolutePath(text))
        return text;
    return QStringLiteral("http://") + text;
}

bool AddressDialogModel::ok() {
    if (kind_ == Kind::Url) {
        text_ = AddHttpPrefix(text_);
        answer_ = text_;
        return true;
    }
    // An Exclude dialog refuses empty text and keeps its answer unchanged.
    if (text_.isEmpty()) return false;
    answer_ = text_;
    return true;
}

void AddressDialogModel::help() { paths::OpenHelpPage(QStringLiteral("w3.html")); }

}  // namespace quill
