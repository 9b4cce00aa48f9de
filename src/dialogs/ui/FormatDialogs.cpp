// FontFormatModel and BackgroundFormatModel as windows.
#include "dialogs/ui/SettingsDialogs.h"

#include "settings/Globals.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quill::ui {

namespace {

// The colour label: a swatch of the colour and its code beside it in the ordinary text colour
// (a pale colour printed in itself could not be read). A click opens the colour code dialog.
class ColorCodeLabel : public QLabel {
public:
    // The left contents margin reserves swatchSpace pixels, so the code text starts right of the
    // swatch. With a font 16 pixels high that is 26 pixels, giving a minimum width of 116.
    explicit ColorCodeLabel(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setMinimumWidth(90 + swatchSpace());
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setContentsMargins(swatchSpace(), 0, 0, 0);
        setTextFormat(Qt::PlainText);  // the colour as a configuration gives it, never markup
    }
    // The swatch is cleared first, so a model without one paints none. The packed value keeps red
    // in the low byte, green in the next and blue in the third: 0x00FF8040 gives red 64, green
    // 128, blue 255. update() then schedules the repaint.
    void showColor(const ColorLabel &model) {
        setText(model.caption);
        setToolTip(model.tip);
        swatch_.reset();
        if (model.swatch) {
            const std::uint32_t v = *model.swatch;
            swatch_ = QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
        }
        update();
    }
    // Where the swatch is drawn, inside the frame and left of the code.
    QRect swatchRect() const {
        // With height 24 and a frame width of 2, inset is 5 and side is 14, placed at y (24 - 14)
        // / 2 = 5. The width is capped at swatchSpace - inset - 3, here 26 - 5 - 3 = 18, so a tall
        // label cannot push the swatch into the text.
        const int inset = frameWidth() + 3;
        const int side = qMax(6, height() - 2 * inset);
        return QRect(inset, (height() - side) / 2, qMin(side, swatchSpace() - inset - 3), side);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Only a left-button release counts, and only while the label is enabled, so a disabled
        // label never opens the colour code dialog.
        if (event->button() == Qt::LeftButton && isEnabled() && onClick_) onClick_();
    }
    void paintEvent(QPaintEvent *event) override {
        // The frame and text are painted first and the swatch on top. The outline is shrunk by one
        // pixel because drawRect with a one-pixel pen draws one pixel past the rectangle's right
        // and bottom edges.
        QLabel::paintEvent(event);
        if (!swatch_) return;
        QPainter painter(this);
        painter.fillRect(swatchRect(), *swatch_);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(swatchRect().adjusted(0, 0, -1, -1));
    }

private:
    int swatchSpace() const { return fontMetrics().height() + 10; }
    std::function<void()> onClick_;
    std::optional<QColor> swatch_;
};
// ok is returned through the reference so callers can connect and enable it. The stretch pushes
// all three buttons to the right. OK is the default button for Enter, and the help button comes
// from the caller, already built.
QHBoxLayout *bottomButtons(QDialog *d, QPushButton *&ok, QPushButton *help) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    return row;
}

// Twips to pixels at the usual 96 dots per inch.
int twips(int t) { return t * 96 / 1440; }

}  // namespace

// ---- FontFormatModel ----

struct FontFormatDialog::Controls {
    // These pointers only refer to the widgets. The widgets are parented to the dialog through its
    // layouts and are deleted with it, not through this struct.
    std::array<QRadioButton *, 4> options;
    QLineEdit *className;
    QPushButton *font, *color, *ok;
    QLabel *fontLabel;
    ColorCodeLabel *colorLabel;
};

// Defined here, where Controls is complete, so the unique_ptr holding it can destroy it.
FontFormatDialog::~FontFormatDialog() = default;

FontFormatDialog::FontFormatDialog(QWidget *owner, const QList<int> &selectedRows, ColorCodeDialog showColorCode)
    : HelpDialog(owner, FontFormatModel::HelpPage),
      model_(selectedRows, showColorCode ? std::move(showColorCode) : ColorCodeDialog([this](const QString &in) {
                                                // With no colour code dialog passed in, the default
                                                // one opens offset from the dialog's position by
                                                // twips(1780), twips(1200). That is 1780 * 96 / 1440
                                                // = 118 and 1200 * 96 / 1440 = 80 pixels, after
                                                // integer division.
                                                return AskColorCode(this, in, pos() + QPoint(twips(1780), twips(1200)));
                                            })),
      c_(std::make_unique<Controls>()) {
    setWindowTitle(QStringLiteral("Change Font and Formatting"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(QStringLiteral("Font Format:"));
    auto *grid = new QGridLayout(frame);
    const char *captions[4] = {"Preset (Quillmaze standard look)",
                               "None (Use Stylesheet Settings or No Formatting Applied)",
                               "Use Stylesheet Class", "Specify:"};
    for (int i = 0; i < 4; ++i) {
        c_->options[i] = new QRadioButton(QString::fromLatin1(captions[i]));
        c_->options[i]->setObjectName(QStringLiteral("optFont%1").arg(i));
        // Auto-exclusivity is off, so Qt never flips these buttons by itself. Even a click on the
        // checked button, which would uncheck it, is corrected by refresh, which checks exactly
        // the one matching model_.option().
        c_->options[i]->setAutoExclusive(false);
        connect(c_->options[i], &QRadioButton::clicked, this, [this, i] {
            model_.selectOption(FontFormatModel::Option(i));
            refresh();
        });
    }
    // The four options span three columns, while the class edit and the font and colour controls
    // sit in columns 1 and 2, indented under the option they belong to.
    grid->addWidget(c_->options[0], 0, 0, 1, 3);
    grid->addWidget(c_->options[1], 1, 0, 1, 3);
    grid->addWidget(c_->options[2], 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Class:")), 3, 1);
    c_->className = new QLineEdit(model_.className);
    c_->className->setObjectName(QStringLiteral("txtClass"));
    grid->addWidget(c_->className, 3, 2);
    grid->addWidget(c_->options[3], 4, 0, 1, 3);
    c_->font = new QPushButton(QStringLiteral("Font ..."));
    c_->font->setObjectName(QStringLiteral("cmdSpecifyFont"));
    c_->fontLabel = new QLabel;
    c_->fontLabel->setObjectName(QStringLiteral("lblFont"));
    c_->fontLabel->setTextFormat(Qt::PlainText);  // a font's name as a configuration gives it
    c_->color = new QPushButton(QStringLiteral("Color ..."));
    c_->color->setObjectName(QStringLiteral("cmdSpecifyColor"));
    c_->colorLabel = new ColorCodeLabel([this] {
        model_.colorLabelClick();
        refresh();
    });
    c_->colorLabel->setObjectName(QStringLiteral("lblColor"));
    grid->addWidget(c_->font, 5, 1);
    grid->addWidget(c_->fontLabel, 5, 2);
    grid->addWidget(c_->color, 6, 1);
    grid->addWidget(c_->colorLabel, 6, 2);
    layout->addWidget(frame);
    layout->addLayout(bottomButtons(this, c_->ok, helpButton(QStringLiteral("cmdHelp"))));

    // textChanged also fires on programmatic changes, but refresh never writes the class box, so
    // this handler cannot loop.
    connect(c_->className, &QLineEdit::textChanged, this, [this](const QString &t) {
        model_.className = t;
        refresh();
    });
    connect(c_->font, &QPushButton::clicked, this, [this] {
        model_.specifyFont();
        refresh();
    });
    connect(c_->color, &QPushButton::clicked, this, [this] {
        model_.specifyColor();
        refresh();
    });
    connect(c_->ok, &QPushButton::clicked, this, [this] {
        // OK acts only while the model allows it. Then the model commits the choices before the
        // dialog is accepted.
        if (!model_.okEnabled()) return;
        model_.ok();
        accept();
    });
    refresh();
}

void FontFormatDialog::refresh() {
    // After every change the whole model state is pushed to the widgets, so they never hold state
    // of their own. The Specify controls share one enabled state.
    for (int i = 0; i < 4; ++i) c_->options[i]->setChecked(model_.option() == i);
    c_->className->setEnabled(model_.classEnabled());
    for (QWidget *w : {static_cast<QWidget *>(c_->font), static_cast<QWidget *>(c_->color),
                       static_cast<QWidget *>(c_->fontLabel), static_cast<QWidget *>(c_->colorLabel)})
        w->setEnabled(model_.specifyEnabled());
    c_->fontLabel->setText(model_.fontLabel);
    c_->colorLabel->showColor(model_.colorLabel);
    c_->ok->setEnabled(model_.okEnabled());
}

void ShowFontDialog(QWidget *owner, const QList<int> &selectedRows) {
    InstallDialogPorts(owner);
    FontFormatDialog dialog(owner, selectedRows);
    // The dialog is modal and local; any result is applied through model_.ok() before it closes,
    // not read back here.
    dialog.exec();
}

// ---- BackgroundFormatModel ----

struct BackgroundFormatDialog::Controls {
    QRadioButton *preset, *specify;
    QCheckBox *image, *watermark, *color;
    QLineEdit *imageText;
    QPushButton *address, *browse, *choose, *ok;
    ColorCodeLabel *colorLabel;
};

BackgroundFormatDialog::~BackgroundFormatDialog() = default;

BackgroundFormatDialog::BackgroundFormatDialog(QWidget *owner, BackgroundFormatModel::AddressDialog askAddress,
                                               ColorCodeDialog showColorCode)
    : HelpDialog(owner, BackgroundFormatModel::HelpPage),
      model_(askAddress ? std::move(askAddress) : BackgroundFormatModel::AddressDialog([this] {
          // Unlike the font dialog, the default colour code dialog here opens without a position
          // offset. The default address dialog asks with the caption "Enter Internet URL".
          return AskInternetAddress(this, QStringLiteral("Enter Internet URL"));
      }),
             showColorCode ? std::move(showColorCode)
                           : ColorCodeDialog([this](const QString &in) { return AskColorCode(this, in); })),
      c_(std::make_unique<Controls>()) {
    setWindowTitle(QStringLiteral("Format Background"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(QStringLiteral("Search Engine Background:"));
    frame->setObjectName(QStringLiteral("DoChange"));
    auto *grid = new QGridLayout(frame);
    c_->preset = new QRadioButton(QStringLiteral("Default / None"));
    c_->preset->setObjectName(QStringLiteral("optDefault0"));
    c_->specify = new QRadioButton(QStringLiteral("Specify:"));
    c_->specify->setObjectName(QStringLiteral("optDefault1"));
    c_->image = new QCheckBox(QStringLiteral("Image:"));
    c_->image->setObjectName(QStringLiteral("chkImage"));
    c_->imageText = new QLineEdit(model_.image());
    c_->imageText->setObjectName(QStringLiteral("txtImage"));
    c_->imageText->setMinimumWidth(240);
    c_->address = new QPushButton(QStringLiteral("URL"));
    c_->address->setObjectName(QStringLiteral("cmdAddressURL"));
    c_->address->setToolTip(QStringLiteral("Select Image from Internet"));
    c_->browse = new QPushButton(QStringLiteral("..."));
    c_->browse->setObjectName(QStringLiteral("cmdBrowseSearch"));
    c_->browse->setToolTip(QStringLiteral("Select Image from Disk"));
    c_->watermark = new QCheckBox(QStringLiteral("Watermark"));
    c_->watermark->setObjectName(QStringLiteral("chkWatermark"));
    c_->color = new QCheckBox(QStringLiteral("Color:"));
    c_->color->setObjectName(QStringLiteral("chkColor"));
    c_->choose = new QPushButton(QStringLiteral("Choose ..."));
    c_->choose->setObjectName(QStringLiteral("cmdChoose"));
    c_->colorLabel = new ColorCodeLabel([this] {
        model_.colorLabelClick();
        refresh();
    });
    c_->colorLabel->setObjectName(QStringLiteral("lblColor"));
    // Preset and Specify span all four columns. The image, watermark and colour controls sit in
    // columns 1 to 3 under Specify, with the URL and browse buttons side by side in column 3.
    grid->addWidget(c_->preset, 0, 0, 1, 4);
    grid->addWidget(c_->specify, 1, 0, 1, 4);
    grid->addWidget(c_->image, 2, 1);
    grid->addWidget(c_->imageText, 2, 2);
    auto *pick = new QHBoxLayout;
    pick->addWidget(c_->address);
    pick->addWidget(c_->browse);
    grid->addLayout(pick, 2, 3);
    grid->addWidget(c_->watermark, 3, 2);
    grid->addWidget(c_->color, 4, 1);
    grid->addWidget(c_->colorLabel, 4, 2);
    grid->addWidget(c_->choose, 4, 3);
    layout->addWidget(frame);
    layout->addLayout(bottomButtons(this, c_->ok, helpButton(QStringLiteral("cmdHelp"))));

    // Both radios are built with the frame as parent, so Qt keeps them exclusive. refresh then
    // sets both from model_.specify anyway.
    connect(c_->preset, &QRadioButton::clicked, this, [this] {
        model_.specify = false;
        refresh();
    });
    connect(c_->specify, &QRadioButton::clicked, this, [this] {
        model_.specify = true;
        refresh();
    });
    // The checkboxes use clicked rather than toggled, so the setChecked calls in refresh do not
    // call back into the model.
    connect(c_->image, &QCheckBox::clicked, this, [this](bool on) {
        model_.imageTicked = on;
        refresh();
    });
    connect(c_->watermark, &QCheckBox::clicked, this, [this](bool on) { model_.watermark = on; });
    connect(c_->color, &QCheckBox::clicked, this, [this](bool on) {
        model_.colorTicked = on;
        refresh();
    });
    // textEdited fires only for user typing, so the setText in refresh does not echo back into
    // setImage.
    connect(c_->imageText, &QLineEdit::textEdited, this, [this](const QString &t) {
        model_.setImage(t);
        refresh();
    });
    connect(c_->browse, &QPushButton::clicked, this, [this] {
        model_.browse();
        refresh();
    });
    connect(c_->address, &QPushButton::clicked, this, [this] {
        model_.internetAddress();
        refresh();
    });
    connect(c_->choose, &QPushButton::clicked, this, [this] {
        model_.chooseColor();
        refresh();
    });
    connect(c_->ok, &QPushButton::clicked, this, [this] {
        if (!model_.okEnabled()) return;
        model_.ok();
        accept();
    });
    refresh();
}

void BackgroundFormatDialog::refresh() {
    c_->preset->setChecked(!model_.specify);
    c_->specify->setChecked(model_.specify);
    c_->image->setChecked(model_.imageTicked);
    // The text is compared first because setText would move the caret to the end and clear undo
    // history, even while the user is typing the same text.
    if (c_->imageText->text() != model_.image()) c_->imageText->setText(model_.image());
    c_->watermark->setChecked(model_.watermark);
    c_->color->setChecked(model_.colorTicked);
    c_->colorLabel->showColor(model_.colorLabel);
    for (QWidget *w : {static_cast<QWidget *>(c_->image), static_cast<QWidget *>(c_->color),
                       static_cast<QWidget *>(c_->address), static_cast<QWidget *>(c_->browse),
                       static_cast<QWidget *>(c_->imageText), static_cast<QWidget *>(c_->watermark),
                       static_cast<QWidget *>(c_->colorLabel), static_cast<QWidget *>(c_->choose)})
        w->setEnabled(model_.specifyControlsEnabled());
    c_->ok->setEnabled(model_.okEnabled());
}

// The caller's ask function takes a caption, while the model's AddressDialog takes none, so the
// caption is fixed here. With no function given, address stays empty and the constructor falls
// back to its own AskInternetAddress.
void ShowBackgroundDialog(QWidget *owner, std::function<QString(const QString &caption)> askAddress) {
    InstallDialogPorts(owner);
    BackgroundFormatModel::AddressDialog address;
    if (askAddress) address = [askAddress] { return askAddress(QStringLiteral("Enter Internet URL")); };
    BackgroundFormatDialog dialog(owner, address);
    dialog.exec();
}

}  // namespace quill::ui
