#include "wizard/ui/AltLetters.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace quill::ui {

namespace {

// Shortcuts and mnemonics have had the key before a widget gets it, so a key press that reaches
// a field here is one nothing took. Ctrl+Alt is left alone: it is AltGr on some keyboards,
// which types "@", "{" or "€".
class AltLetterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
        const bool letter = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                            (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) ||
                            (!key->text().isEmpty() && key->text().front().isLetterOrNumber());
        return letter && editsText(watched);
    }

private:
    static bool editsText(const QObject *w) {
        return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
               qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
               qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w);
    }
};

}  // namespace

void KeepAltLettersOutOfFields() {
    static QPointer<AltLetterFilter> filter;
    if (filter || !qApp) return;
    filter = new AltLetterFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace quill::ui
