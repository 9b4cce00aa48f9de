// FontFormatModel, "Change Font and Formatting": one setting (Preset, None, a stylesheet class or
// a font and colour) for every selected formatting row, written in the details format the
// generator reads.
#pragma once

#include "dialogs/ColorCodes.h"
#include "settings/Globals.h"

#include <QList>
#include <QString>

namespace quill {

class FontFormatModel {
public:
    enum Option { NoOption = -1, Preset = 0, None = 1, Style = 2, Specify = 3 };

    // The font last returned by the font dialog; lives as long as the program state and gives
    // the font dialog its starting values in every later opening.
    using RememberedFont = quill::RememberedFont;
    static RememberedFont &lastFont();

    // The HTML font size (1..7) for a point size, and the point size a size starts the font
    // dialog at. Sizes between two bands (8.5, say) take the larger band.
    static int HtmlSizeOfPoints(double points);
    static int PointsOfHtmlSize(int size);

    // The font format of the details of a "Specify" row, split into its two labels.
    static void ReadFontDetails(const QString &details, QString &fontLabel, QString &colorLabel);
    // The details built from the two labels.
    static QString BuildFontDetails(const QString &fontLabel, const QString &colorLabel);

    // Load: from the first selected row (rows 1..9) of g().formatting.
    explicit FontFormatModel(const QList<int> &selectedRows, ColorCodeDialog showColorCode = {});

    Option option() const { return option_; }
    void selectOption(Option o);

    QString className;      // txtClass
    QString fontLabel;      // lblFont: the font part without "Font="
    ColorLabel colorLabel;  // lblColor

    bool classEnabled() const { return option_ == Style; }
    bool specifyEnabled() const { return option_ == Specify; }
    bool okEnabled() const;

    void specifyFont();   // the common font dialog
    void specifyColor();  // the common colour dialog
    void colorLabelClick();  // the colour code dialog

    void ok();

    static constexpr const char *HelpPage = "w7.html";

private:
    QList<int> selected_;
    ColorCodeDialog showColorCode_;
    Option option_ = NoOption;
};

}  // namespace quill
