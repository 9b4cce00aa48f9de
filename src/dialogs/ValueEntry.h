// NewValueModel, "Advanced Options": the box in which a free-text advanced setting is typed. It
// knows nothing of settings: a caption, the current value and whether an empty value may be
// confirmed go in; the typed text, or "(cancel)", comes out.
#pragma once

#include "settings/TextRoutines.h"

#include <QString>
#include <functional>

namespace quill {

class NewValueModel {
public:
    static inline const QString Cancelled = QStringLiteral("(cancel)");

    NewValueModel(const QString &caption, const QString &value, bool isSiteUrl)
        : caption_(caption), text_(value), isSiteUrl_(isSiteUrl) {}

    const QString &caption() const { return caption_; }
    const QString &text() const { return text_; }
    void setText(const QString &text) { text_ = text; }
    // An empty value may be confirmed only for the website address.
    bool okEnabled() const { return !text_.isEmpty() || isSiteUrl_; }
    void ok() {
        if (okEnabled()) confirmed_ = true;
    }
    // NewValueText once the box has closed: the text as typed after OK, else "(cancel)". The
    // value is one line: a pasted line break becomes a blank.
    QString result() const { return confirmed_ ? text::OneLineText(text_) : Cancelled; }

private:
    QString caption_;
    QString text_;
    bool isSiteUrl_;
    bool confirmed_ = false;
};

// The value entry box as its caller sees it: caption, value and the site-address permission
// in, the box's result out.
using ValueEntryDialog =
    std::function<QString(const QString &caption, const QString &value, bool isSiteUrl)>;

}  // namespace quill
