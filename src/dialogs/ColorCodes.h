// Colour codes ("#RRGGBB", as the formatting rows store them) and colour values (red in the
// lowest byte, as the colour dialog takes them), the colour label of the formatting dialogs,
// and the small dialog in which a code is typed (ColorCodeModel).
#pragma once

#include <QChar>
#include <functional>
#include <QString>
#include <cstdint>
#include <optional>

namespace quill {

// The value of the last six characters of a code, with or without its "#"; none when those
// six are not all hexadecimal digits (or the code is shorter).
std::optional<std::uint32_t> ColorCodeToValue(const QString &code);
// Six upper-case digits RRGGBB, without "#".
QString ColorValueToCode(std::uint32_t value);

// The colour label beside the colour buttons: empty caption while no colour is set.
struct ColorLabel {
    QString caption;                        // "" or "#RRGGBB"
    std::optional<std::uint32_t> swatch;    // the colour shown beside the caption
    QString tip;

    // A stored code, as a dialog loads it: caption and colour, no tip.
    void load(const QString &code);
    // A colour the user set in the open dialog: caption, tip and (when the digits have a value)
    // the swatch; digits that have none leave the swatch as it was.
    void setByUser(const QString &digits);
    static QString tipFor(const QString &digits) {
        return QLatin1Char('#') + digits + QLatin1String(" - Click to set Hex color value");
    }
};

// ColorCodeModel, "Choose Color": six hexadecimal digits typed with a filter. The answer slot
// ColorExchange goes in at load and comes back as exchange: the six characters confirmed, or
// "(cancel)".
class ColorCodeModel {
public:
    static inline const QString Cancelled = QStringLiteral("(cancel)");

    explicit ColorCodeModel(const QString &colorExchange);

    const QString &text() const { return text_; }
    void setText(const QString &text) { text_ = text.left(MaxLength); }
    bool okEnabled() const { return text_.size() == MaxLength; }
    // The key filter: "a".."f" become upper case; "A".."F", digits and Backspace pass; anything
    // else gives a null character (the key does nothing).
    static QChar FilterKey(QChar c);
    void ok() { exchange = text_; }

    static constexpr int MaxLength = 6;
    QString exchange;

private:
    QString text_;
};

// The colour code dialog as a caller sees it: given the slot's text, the slot after the dialog.
using ColorCodeDialog = std::function<QString(const QString &colorExchange)>;

}  // namespace quill
