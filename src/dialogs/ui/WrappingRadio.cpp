/*
 * Draws a radio button whose caption word-wraps beside its indicator, and reports sizes that
 * follow the wrapped text. Every measure starts from the base class's one-line size hint, which
 * gives the caption's left edge and the vertical margins. heightForWidth wraps the caption into
 * the width left over and adds the margins back. Painting lets the style draw the indicator with
 * an empty caption, then draws the caption wrapped with the same flags used for measuring.
 */
#include "dialogs/ui/WrappingRadio.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <climits>

namespace quill::ui {

WrappingRadioButton::WrappingRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent) {
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrappingRadioButton::oneLine() const { return QRadioButton::sizeHint(); }

int WrappingRadioButton::textLeft() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.rect = QRect(QPoint(0, 0), oneLine());
    // The style's contents rectangle for a one-line button gives the caption's left edge,
    // indicator and spacing included, whatever the widget's current size.
    return style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, this).left();
}

int WrappingRadioButton::textFlags() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this);
    // Measuring and painting share these flags, so the height heightForWidth reports matches what
    // paintEvent draws.
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
}

int WrappingRadioButton::textHeight(int textWidth) const {
    // A width below 1 is raised to 1, so even a very narrow button measures its caption.
    return fontMetrics().boundingRect(QRect(0, 0, std::max(textWidth, 1), INT_MAX / 2), textFlags(), text()).height();
}

int WrappingRadioButton::heightForWidth(int width) const {
    const QSize line = oneLine();
    // The one-line height not taken by the text line, never negative: a 20-pixel one-line height
    // with a 16-pixel font line gives 4.
    const int margins = std::max(line.height() - fontMetrics().height(), 0);
    // The 2 pixels kept clear on the right match paintEvent's text rectangle; a one-line caption
    // keeps the usual height.
    return std::max(line.height(), textHeight(width - textLeft() - 2) + margins);
}

QSize WrappingRadioButton::sizeHint() const {
    const QSize line = oneLine();
    // A caption that fits on one line keeps its own width; a longer one is capped, e.g. 20 + 60 ×
    // 7 = 440 pixels.
    const int width = std::min(line.width(), textLeft() + 60 * fontMetrics().averageCharWidth());
    return {width, heightForWidth(width)};
}

QSize WrappingRadioButton::minimumSizeHint() const {
    // Narrower than some forty characters the caption would take more lines than it is worth.
    const int width = std::min(oneLine().width(), textLeft() + 40 * fontMetrics().averageCharWidth());
    return {width, heightForWidth(width)};
}

void WrappingRadioButton::paintEvent(QPaintEvent *) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // The indicator (and its focus frame) beside the first line, the caption wrapped beside it.
    opt.text.clear();
    // The indicator is drawn in a one-line-high strip at the top, beside the first line rather
    // than centred on the wrapped height.
    opt.rect.setHeight(std::min(oneLine().height(), height()));
    p.drawControl(QStyle::CE_RadioButton, opt);
    // The caption starts half the vertical margin down: 2 pixels with a 4-pixel margin.
    const int top = std::max((oneLine().height() - fontMetrics().height()) / 2, 0);
    const QRect textRect(textLeft(), top, width() - textLeft() - 2, height() - top);
    style()->drawItemText(&p, textRect, textFlags(), palette(), isEnabled(), caption, QPalette::WindowText);
}

// Clicks on the wrapped lines below the indicator also select the button.
bool WrappingRadioButton::hitButton(const QPoint &pos) const { return rect().contains(pos); }

}  // namespace quill::ui
