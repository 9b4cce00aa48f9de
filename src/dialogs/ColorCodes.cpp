/*
 * Converts between "#RRGGBB" codes and colour values with red in the lowest byte by reversing the
 * byte pairs. The colour label and the code entry dialog are filled through these two conversions.
 */
#include "dialogs/ColorCodes.h"

namespace quill {

std::optional<std::uint32_t> ColorCodeToValue(const QString &code) {
    if (code.size() < 6) return std::nullopt;
    const QString rgb = code.right(6);
    // The byte pairs are reversed: "#FF8000" gives "0080FF", which is the value 0x0080FF with red
    // in the low byte.
    const QString bgr = rgb.mid(4, 2) + rgb.mid(2, 2) + rgb.mid(0, 2);
    for (QChar c : bgr) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        if (!hex) return std::nullopt;
    }
    bool ok = false;
    const uint value = bgr.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return value;
}

// The inverse of ColorCodeToValue: 0x0080FF prints as "80FF", is padded to "0080FF" and reversed
// to "FF8000".
QString ColorValueToCode(std::uint32_t value) {
    const QString bgr = QString::number(value, 16).toUpper().rightJustified(6, QLatin1Char('0'));
    // A value wider than six digits keeps its low six: the colour bytes.
    const QString low = bgr.right(6);
    return low.mid(4, 2) + low.mid(2, 2) + low.mid(0, 2);
}

void ColorLabel::load(const QString &code) {
    caption = code;
    if (const auto v = ColorCodeToValue(code)) swatch = v;
}

void ColorLabel::setByUser(const QString &digits) {
    caption = QLatin1Char('#') + digits;
    if (const auto v = ColorCodeToValue(digits)) swatch = v;
    tip = tipFor(digits);
}

// An empty or "(default)" slot starts at black, "000000"; otherwise the dialog starts with the
// slot's last six characters, so "#FF8000" starts as "FF8000". exchange starts as Cancelled, so
// closing without ok() reports a cancel.
ColorCodeModel::ColorCodeModel(const QString &colorExchange) {
    if (colorExchange != QLatin1String("(default)") && !colorExchange.isEmpty())
        text_ = colorExchange.right(MaxLength);
    else
        text_ = QStringLiteral("000000");
    exchange = Cancelled;
}

QChar ColorCodeModel::FilterKey(QChar c) {
    // Lower-case a..f are shifted by 32 to upper case; QChar(8) is Backspace.
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) c = QChar(c.unicode() - 32);
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('F')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
        c == QChar(8))
        return c;
    return QChar();
}

}  // namespace quill
