// The about box and the one-off tip dialogs.
#pragma once

#include <QDialog>

class QCheckBox;

namespace quill {

// "About Quillmaze": the program's picture, name and version, and OK.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
};

// A tip with "Don't show this message again"; OK with the box ticked switches the tip off.
class TipDialog : public QDialog {
    Q_OBJECT
public:
    TipDialog(const QString &key, QWidget *parent = nullptr);
    void accept() override;

protected:
    // A window system that maximises it anyway (a key of its own) is undone.
    void changeEvent(QEvent *event) override;

private:
    QString key_;
    QCheckBox *showAgain_ = nullptr;
};

// The program's picture: a magnifier over a page, drawn so no image file is needed.
QIcon ProgramIcon();

}  // namespace quill
