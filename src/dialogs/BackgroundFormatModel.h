// BackgroundFormatModel, "Format Background": formatting row 9, the preset background or an image (a
// file or an Internet address, optionally fixed as a watermark) and/or a colour.
#pragma once

#include "dialogs/ColorCodes.h"

#include <QString>
#include <functional>

namespace quill {

class BackgroundFormatModel {
public:
    // The address dialog ("Enter Internet URL"): the address confirmed, or "cancel".
    using AddressDialog = std::function<QString()>;

    // The details text of a "Specify" row for the given parts.
    static QString BuildDetails(bool withImage, const QString &image, bool watermark,
                                bool withColor, const QString &colorCode);

    // Load: from row 9 of g().formatting.
    explicit BackgroundFormatModel(AddressDialog askAddress = {}, ColorCodeDialog showColorCode = {});

    bool specify = false;  // optDefault(1) rather than "Default / None"
    bool imageTicked = false;
    const QString &image() const { return image_; }
    // Typing in the image box ticks the Image box when it holds text and unticks it when empty.
    void setImage(const QString &text);
    bool watermark = false;
    bool colorTicked = false;
    ColorLabel colorLabel;

    bool specifyControlsEnabled() const { return specify; }
    bool okEnabled() const;

    void browse();           // an image file from disk
    void internetAddress();  // an image from the Internet
    void chooseColor();      // the common colour dialog
    void colorLabelClick();  // the colour code dialog

    void ok();

    static constexpr const char *HelpPage = "w7.html";
    static constexpr const char *ImageFilter =
        "Images *.jpg *.jpeg *.gif *.png|*.jpg;*.jpeg;*.gif;*.png|All Files|*.*";

private:
    AddressDialog askAddress_;
    ColorCodeDialog showColorCode_;
    QString image_;
};

}  // namespace quill
