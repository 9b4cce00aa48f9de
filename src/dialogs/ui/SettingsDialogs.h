// The settings dialogs as windows: each shows its display-free model and forwards what the user
// did. The entry functions show a dialog modally over its owner; the main window calls them.
#pragma once

#include "dialogs/AdvancedSettingsModel.h"
#include "dialogs/BackgroundFormatModel.h"
#include "dialogs/FontFormatModel.h"
#include "dialogs/OptionsModel.h"
#include "settings/Ports.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QHeaderView;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quill::ui {

// Gives a list's column header a flat look (its captions no longer act as buttons); a second
// call gives the button look back.
void FlattenListHeader(QHeaderView *header);

// The common colour and font dialogs behind the engine's ports.
class WidgetColorDialogPort : public ColorDialogPort {
public:
    explicit WidgetColorDialogPort(QWidget *owner) : owner_(owner) {}
    std::optional<std::uint32_t> chooseColor(std::uint32_t start) override;

private:
    QPointer<QWidget> owner_;  // null once the owner is gone: the box then has no parent
};

class WidgetFontDialogPort : public FontDialogPort {
public:
    explicit WidgetFontDialogPort(QWidget *owner) : owner_(owner) {}
    std::optional<FontChoice> chooseFont(const FontChoice &start) override;

private:
    QPointer<QWidget> owner_;  // null once the owner is gone: the box then has no parent
};

// Installs the colour and font ports unless others are in force.
void InstallDialogPorts(QWidget *owner);

// ---- small boxes ----

// NewValueModel: the value entry box over its model.
class NewValueDialog : public QDialog {
    Q_OBJECT
public:
    NewValueDialog(NewValueModel &model, QWidget *owner);
    QLineEdit *edit() const { return edit_; }
    QPushButton *okButton() const { return ok_; }

private:
    NewValueModel &model_;
    QLineEdit *edit_;
    QPushButton *ok_;
};
QString AskNewValue(QWidget *owner, const QString &caption, const QString &value, bool isSiteUrl);

// ColorCodeModel: six hexadecimal digits; `place` positions it (else it opens at its own place).
class ColorCodeWindow : public QDialog {
    Q_OBJECT
public:
    ColorCodeWindow(ColorCodeModel &model, QWidget *owner);
    QLineEdit *edit() const { return edit_; }
    QPushButton *okButton() const { return ok_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ColorCodeModel &model_;
    QLineEdit *edit_;
    QPushButton *ok_;
};
QString AskColorCode(QWidget *owner, const QString &colorExchange, std::optional<QPoint> place = {});

// The address dialog "Enter Internet URL": the address confirmed, or "cancel".
QString AskInternetAddress(QWidget *owner, const QString &caption);

// AddIgnoredModel: the tag name typed, or empty.
class AddIgnoredDialog : public QDialog {
    Q_OBJECT
public:
    AddIgnoredDialog(AddIgnoredModel &model, QWidget *owner);
    QLineEdit *edit() const { return edit_; }
    QPushButton *okButton() const { return ok_; }

private:
    AddIgnoredModel &model_;
    QLineEdit *edit_;
    QPushButton *ok_;
};
QString AskIgnoredTag(QWidget *owner);

// ---- the settings dialogs ----

// A dialog with a help page: Help and F1 open it.
class HelpDialog : public QDialog {
    Q_OBJECT
public:
    HelpDialog(QWidget *owner, const char *helpPage);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QPushButton *helpButton(const QString &objectName);

private:
    const char *helpPage_;
};

class AdvancedSettingsDialog : public HelpDialog {
    Q_OBJECT
public:
    ~AdvancedSettingsDialog() override;
    explicit AdvancedSettingsDialog(QWidget *owner, ValueEntryDialog askValue = {});
    AdvancedSettingsModel &model() { return model_; }
    void refresh();

private:
    AdvancedSettingsModel model_;
    struct Controls;
    std::unique_ptr<Controls> c_;
};

class FontFormatDialog : public HelpDialog {
    Q_OBJECT
public:
    ~FontFormatDialog() override;
    FontFormatDialog(QWidget *owner, const QList<int> &selectedRows, ColorCodeDialog showColorCode = {});
    FontFormatModel &model() { return model_; }
    void refresh();

private:
    FontFormatModel model_;
    struct Controls;
    std::unique_ptr<Controls> c_;
};

class BackgroundFormatDialog : public HelpDialog {
    Q_OBJECT
public:
    ~BackgroundFormatDialog() override;
    BackgroundFormatDialog(QWidget *owner, BackgroundFormatModel::AddressDialog askAddress = {},
                           ColorCodeDialog showColorCode = {});
    BackgroundFormatModel &model() { return model_; }
    void refresh();

private:
    BackgroundFormatModel model_;
    struct Controls;
    std::unique_ptr<Controls> c_;
};

class OptionsWindow : public HelpDialog {
    Q_OBJECT
public:
    ~OptionsWindow() override;
    explicit OptionsWindow(QWidget *owner, OptionsModel::Services services = {});
    OptionsModel &model() { return model_; }
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    OptionsModel model_;
    struct Controls;
    std::unique_ptr<Controls> c_;
};

// Entry points for the main window (each modal; the model does the rest).
void ShowAdvancedSettings(QWidget *owner);
void ShowOptions(QWidget *owner);
void ShowFontDialog(QWidget *owner, const QList<int> &selectedRows);
void ShowBackgroundDialog(QWidget *owner, std::function<QString(const QString &caption)> askAddress = {});

}  // namespace quill::ui
