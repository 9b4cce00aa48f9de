/*
 * Edits formatting row 9, the page background, in a copy held by the dialog. The constructor
 * parses the row's details with script::ParseBackground, and the controls then change the image,
 * watermark and colour fields. ok() writes the row back, either as "Preset" or as "Specify" with
 * details rebuilt by BuildDetails. An image picked from disk may also be remembered in
 * g().backgroundImagePath.
 */
#include "dialogs/BackgroundFormatModel.h"

#include "generator/JsBuilder.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"

namespace quill {

// Parts are joined by commas in the fixed order image, watermark, colour. Image "bg.gif" with
// watermark and colour "#FFFFFF" gives "Image=bg.gif,Watermark,Color=#FFFFFF". Colour alone gives
// "Color=#FFFFFF", and nothing ticked gives an empty string. Watermark is written only together
// with an image.
QString BackgroundFormatModel::BuildDetails(bool withImage, const QString &image, bool watermark,
                                            bool withColor, const QString &colorCode) {
    QString d;
    if (withImage) {
        d = QLatin1String("Image=") + image;
        if (watermark) d += QLatin1String(",Watermark");
    }
    if (withColor) d += (withImage ? QLatin1String(",Color=") : QLatin1String("Color=")) + colorCode;
    return d;
}

BackgroundFormatModel::BackgroundFormatModel(AddressDialog askAddress, ColorCodeDialog showColorCode)
    : askAddress_(std::move(askAddress)), showColorCode_(std::move(showColorCode)) {
    const FormattingRows::Row &row = g().formatting.row(9);
    // Both "Preset" and "None" load as the default choice, and every other field keeps its
    // default.
    specify = row.setting != QLatin1String("Preset") && row.setting != QLatin1String("None");
    if (!specify) return;
    const script::Background b = script::ParseBackground(row.details);
    if (!b.color.isEmpty()) colorLabel.load(b.color);
    image_ = b.image;
    imageTicked = !b.image.isEmpty();
    watermark = b.watermark;
    colorTicked = !b.color.isEmpty();
}

void BackgroundFormatModel::setImage(const QString &text) {
    image_ = text;
    imageTicked = !text.isEmpty();
}

// OK is always allowed for the default choice. Otherwise it needs a ticked image with text, or a
// ticked colour with a caption.
bool BackgroundFormatModel::okEnabled() const {
    return (!image_.isEmpty() && imageTicked) || (colorTicked && !colorLabel.caption.isEmpty()) ||
           !specify;
}

void BackgroundFormatModel::browse() {
    Globals &gl = g();
    if (!gl.ports.files) return;
    const QStringList chosen = gl.ports.files->openFiles(QString(), QString::fromLatin1(ImageFilter),
                                                         QString(), false);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    const QString path = chosen.first();
    setImage(path);
    // For a whole-site index with relative links, a file inside the start folder is shown relative
    // to that folder, while its full path is kept in backgroundImagePath. Any other file keeps its
    // full path shown, and the remembered path is cleared.
    if (gl.wizard.method == IndexMethod::WholeSite && gl.wizard.useRelativeLinks) {
        const QString startFolder = paths::FolderOfPath(gl.wizard.startAddress);
        if (path.startsWith(startFolder, Qt::CaseSensitive)) {
            gl.backgroundImagePath = path;
            setImage(path.mid(startFolder.size()));
            return;
        }
    }
    gl.backgroundImagePath.clear();
}

void BackgroundFormatModel::internetAddress() {
    if (!askAddress_) return;
    const QString answer = askAddress_();
    // The literal "cancel" is the address dialog's cancel answer. An address replaces the image
    // and drops any remembered disk path.
    if (answer == QLatin1String("cancel")) return;
    setImage(answer);
    g().backgroundImagePath.clear();
}

void BackgroundFormatModel::chooseColor() {
    const auto &port = g().ports.colors;
    if (!port) return;
    std::uint32_t start = 0;
    if (!colorLabel.caption.isEmpty()) {
        const auto v = ColorCodeToValue(colorLabel.caption);
        // A caption without a colour value ends the handler before the dialog opens.
        if (!v) return;
        start = *v;
    }
    const auto chosen = port->chooseColor(start);
    if (!chosen) return;
    // setByUser takes digits without "#"; the swatch is then set from the chosen value itself.
    colorLabel.setByUser(ColorValueToCode(*chosen));
    colorLabel.swatch = *chosen;
    colorTicked = true;
}

void BackgroundFormatModel::colorLabelClick() {
    if (colorLabel.caption.isEmpty() || !showColorCode_) return;
    const QString answer = showColorCode_(colorLabel.caption);
    if (answer == ColorCodeModel::Cancelled) return;
    colorLabel.setByUser(answer);
}

void BackgroundFormatModel::ok() {
    FormattingRows::Row &row = g().formatting.row(9);
    // The default choice is always saved as "Preset", also for a row that was loaded as "None".
    if (!specify) {
        row.setting = QStringLiteral("Preset");
        row.details.clear();
        return;
    }
    row.setting = QStringLiteral("Specify");
    row.details = BuildDetails(imageTicked, image_, watermark, colorTicked, colorLabel.caption);
}

}  // namespace quill
