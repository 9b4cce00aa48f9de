/*
 * Applies one setting to a set of formatting rows. The constructor loads that setting from the
 * lowest selected row, the font and colour dialogs fill fontLabel and colorLabel, and ok() writes
 * the chosen option to every selected row. The remembered font in g() carries the last font choice
 * from one opening to the next. The static helpers convert between point sizes and HTML sizes
 * 1..7, and between the details text and the two labels.
 */
#include "dialogs/FontFormatModel.h"

#include "generator/JsBuilder.h"
#include "settings/Globals.h"

#include <algorithm>

namespace quill {

FontFormatModel::RememberedFont &FontFormatModel::lastFont() { return g().lastFont; }

// Bands: up to 8 points is 1, up to 10 is 2, up to 12 is 3, up to 16 is 4, up to 22 is 5, under 30
// is 6, and anything larger is 7. For example, 14 points gives 4 and 8.5 gives 2.
int FontFormatModel::HtmlSizeOfPoints(double p) {
    if (p <= 8) return 1;
    if (p <= 10) return 2;
    if (p <= 12) return 3;
    if (p <= 16) return 4;
    if (p <= 22) return 5;
    if (p < 30) return 6;
    return 7;
}

int FontFormatModel::PointsOfHtmlSize(int size) {
    // Slot 0 is unused. Each size's point value lies inside its own band, so 4 gives 14 and
    // HtmlSizeOfPoints(14) gives 4 again. Sizes outside 1..7 give 10.
    static const int points[8] = {10, 8, 10, 12, 14, 18, 24, 30};
    return size >= 1 && size <= 7 ? points[size] : 10;
}

// Expects "Font=<font>" and/or "Color=<code>", in that order, separated by one blank.
// "Font=Arial,Bold,Size=3 Color=#FF0000" splits into "Arial,Bold,Size=3" and "#FF0000". The fixed
// offsets 5 and 6 skip "Font=" and "Color=".
void FontFormatModel::ReadFontDetails(const QString &details, QString &fontLabel,
                                      QString &colorLabel) {
    const qsizetype color = details.indexOf(QLatin1String("Color="));
    if (color < 0) {
        fontLabel = details.mid(5);
        colorLabel.clear();
        return;
    }
    if (!details.contains(QLatin1String("Font="))) {
        fontLabel.clear();
        colorLabel = details.mid(6);
        return;
    }
    const QString before = details.left(color);
    // Drops the blank before "Color=", then the leading "Font=".
    fontLabel = before.left(before.size() - 1).mid(5);
    colorLabel = details.mid(color + 6);
}

// The inverse of ReadFontDetails. trimmed() removes the leading blank when only a colour is set,
// giving "Color=#FF0000".
QString FontFormatModel::BuildFontDetails(const QString &fontLabel, const QString &colorLabel) {
    QString d;
    if (!fontLabel.isEmpty()) d = QLatin1String("Font=") + fontLabel;
    if (!colorLabel.isEmpty()) d += QLatin1String(" Color=") + colorLabel;
    return d.trimmed();
}

FontFormatModel::FontFormatModel(const QList<int> &selectedRows, ColorCodeDialog showColorCode)
    : showColorCode_(std::move(showColorCode)) {
    // Rows outside 1..FormattingRows::Count and repeated rows are dropped and the rest are sorted,
    // so the first row is the lowest-numbered one.
    for (int r : selectedRows)
        if (r >= 1 && r <= FormattingRows::Count && !selected_.contains(r)) selected_.append(r);
    std::sort(selected_.begin(), selected_.end());
    // With no rows left, the option stays NoOption.
    if (selected_.isEmpty()) return;
    const FormattingRows::Row &row = g().formatting.row(selected_.first());
    if (row.setting == QLatin1String("Preset")) {
        selectOption(Preset);
    } else if (row.setting == QLatin1String("None")) {
        selectOption(None);
    } else if (row.setting == QLatin1String("Style")) {
        className = row.details;
        selectOption(Style);
    } else {
        QString color;
        ReadFontDetails(row.details, fontLabel, color);
        if (!color.isEmpty()) colorLabel.load(color);
        selectOption(Specify);
    }
}

void FontFormatModel::selectOption(Option o) { option_ = o; }

bool FontFormatModel::okEnabled() const {
    // Specify needs a font or a colour, Style needs a class name, and Preset and None are always
    // allowed.
    if (option_ == Specify) return !fontLabel.isEmpty() || !colorLabel.caption.isEmpty();
    if (option_ == Style) return !className.isEmpty();
    return true;
}

void FontFormatModel::specifyFont() {
    const auto &port = g().ports.fonts;
    if (!port) return;
    RememberedFont &last = lastFont();
    FontChoice start;
    start.bold = last.bold;
    start.italic = last.italic;
    // A remembered size outside 1..7 leaves the dialog's own starting size. With no remembered
    // face, the dialog starts at Arial.
    if (last.size >= 1 && last.size <= 7) start.pointSize = PointsOfHtmlSize(last.size);
    start.face = last.face.isEmpty() ? QStringLiteral("Arial") : script::DialogFontFamily(last.face);
    const std::optional<FontChoice> chosen = port->chooseFont(start);
    if (!chosen) return;
    // The page names the family as browsers do.
    const QString face = script::BrowserFontFamily(chosen->face);
    if (face.isEmpty()) return;
    last.face = face;
    // The face is kept in browser form and the size as an HTML size. The next opening therefore
    // starts at the band's point size, not the exact size chosen.
    last.size = HtmlSizeOfPoints(chosen->pointSize);
    const QString style = chosen->bold && chosen->italic ? QStringLiteral("Bold Italic")
                          : chosen->bold                  ? QStringLiteral("Bold")
                          : chosen->italic                ? QStringLiteral("Italic")
                                                          : QStringLiteral("Regular");
    last.bold = chosen->bold;
    last.italic = chosen->italic;
    fontLabel = face + QLatin1Char(',') + style + QLatin1String(",Size=") +
                QString::number(last.size);
}

void FontFormatModel::specifyColor() {
    const auto &port = g().ports.colors;
    if (!port) return;
    std::uint32_t start = 0;
    if (!colorLabel.caption.isEmpty()) {
        const auto v = ColorCodeToValue(colorLabel.caption);
        if (!v) return;  // a caption without a colour value ends the handler before the dialog
        start = *v;
    }
    const auto chosen = port->chooseColor(start);
    if (!chosen) return;
    colorLabel.setByUser(ColorValueToCode(*chosen));
    colorLabel.swatch = *chosen;
}

void FontFormatModel::colorLabelClick() {
    if (colorLabel.caption.isEmpty() || !showColorCode_) return;
    const QString answer = showColorCode_(colorLabel.caption);
    if (answer == ColorCodeModel::Cancelled) return;
    colorLabel.setByUser(answer);
}

void FontFormatModel::ok() {
    Globals &gl = g();
    // The details are built once and shared by every selected row.
    const QString details = BuildFontDetails(fontLabel, colorLabel.caption);
    for (int n : selected_) {
        FormattingRows::Row &row = gl.formatting.row(n);
        switch (option_) {
        case Preset: row.setting = QStringLiteral("Preset"); row.details.clear(); break;
        case None: row.setting = QStringLiteral("None"); row.details.clear(); break;
        case Style:
            if (n == 9) break;  // the background row takes no class
            row.setting = QStringLiteral("Style");
            row.details = className;
            break;
        case Specify:
            if (n == 9) break;  // nor a font: its own dialog writes its details
            row.setting = QStringLiteral("Specify");
            row.details = details;
            break;
        case NoOption: break;
        }
    }
    // The page is marked to be built again on every OK, whether or not any row changed.
    gl.flags.engineStale = true;
    gl.flags.menusChanged();
}

}  // namespace quill
