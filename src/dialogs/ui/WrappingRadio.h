// A radio button whose caption wraps onto more lines when its row is narrow, as a word-wrapping
// label does; the caption stays the button's own text (mnemonic included) and a click on any of
// its lines chooses the option.
#pragma once

#include <QRadioButton>

namespace quill::ui {

class WrappingRadioButton : public QRadioButton {
public:
    explicit WrappingRadioButton(const QString &text, QWidget *parent = nullptr);

    // The natural width is at most about sixty characters, the least about forty.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QSize oneLine() const;     // the size of the caption on one line, indicator and margins included
    int textLeft() const;      // where the caption starts
    int textHeight(int textWidth) const;
    int textFlags() const;
};

}  // namespace quill::ui
