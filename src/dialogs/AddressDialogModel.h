// The two address dialogs without a display: "Enter URL" (an Internet page, the start address,
// a stylesheet or background image address) and "Enter URL to Exclude". Each starts from the
// start-address box (only the first, only on "2 - Website or File Address") or from what a
// running browser reports when someone supplies that; otherwise from "http://". The answer is
// the confirmed text, or "cancel" for any other way out.
#pragma once

#include <QString>
#include <functional>

namespace quill {

class AddressDialogModel {
public:
    enum class Kind { Url, Exclude };
    static inline const QString Cancelled = QStringLiteral("cancel");

    // Asks for the address of the page a browser shows; empty when none answers. No desktop
    // offers this, so the dialogs normally start without it.
    using BrowserQuery = std::function<QString()>;

    // Loads the dialog: fromAddressPage when the wizard shows its start-address page,
    // startAddress the text of the start-address box.
    AddressDialogModel(Kind kind, bool fromAddressPage, const QString &startAddress,
                       const BrowserQuery &askBrowser = {});

    Kind kind() const { return kind_; }
    QString text() const { return text_; }
    int cursorPosition() const { return cursor_; }
    void setText(const QString &text) { text_ = text; }

    // OK: true when the dialog closes with an answer.
    bool ok();
    // Cancel and every other close.
    void cancel() { answer_ = Cancelled; }
    // The Help button and F1 of the exclude dialog.
    void help();
    QString answer() const { return answer_; }

    // "http://" in front of a text that names neither a scheme nor a local path.
    static QString AddHttpPrefix(const QString &text);
    // A browser's reply: the address it begins with, in double quotes.
    static QString AddressFromBrowserReply(const QString &reply);

private:
    Kind kind_;
    QString text_;
    int cursor_ = 0;
    QString answer_ = Cancelled;
};

}  // namespace quill
