#include "wizard/ui/WidgetPorts.h"

#include "settings/OsWrappers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace quill {

namespace {

void dress(QMessageBox &box, const QString &text, const QString &title, MessagePort::Icon icon) {
    box.setWindowTitle(title);
    // A message is text: a name typed into a box or read from a site ("<br>", an address with
    // "&") is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case MessagePort::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case MessagePort::Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessagePort::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MessagePort::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case MessagePort::Icon::None: break;
    }
}

// A key typed before a box appeared was meant for what was there then, not as the box's answer:
// a box that comes up as long work ends would otherwise be closed (or a question answered) by a
// key pressed during the work that was still waiting among the events. The box takes no key
// until it is the active window and the events that were waiting then have run; should it never
// become active, it takes keys a moment after it is shown.
class EarlyKeyGuard : public QObject {
public:
    explicit EarlyKeyGuard(QWidget *box) : QObject(box), box_(box) { qApp->installEventFilter(this); }
    ~EarlyKeyGuard() override { open(); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == box_ && !shown_) {
                shown_ = true;
                QTimer::singleShot(kLatest, this, [this] { open(); });
            }
            return false;
        case QEvent::WindowActivate:
            // Queued behind every event already waiting.
            if (watched == box_) QMetaObject::invokeMethod(this, [this] { open(); }, Qt::QueuedConnection);
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *w = qobject_cast<const QWidget *>(watched);
            return w && (w == box_ || box_->isAncestorOf(w));
        }
        default: return false;
        }
    }

private:
    void open() {
        if (qApp) qApp->removeEventFilter(this);
    }
    static constexpr int kLatest = 500;  // ms
    QWidget *box_;
    bool shown_ = false;
};

}  // namespace

MessagePort::Answer BoxMessagePort::show(const QString &text, const QString &title, Icon icon,
                                         Buttons buttons) {
    QMessageBox box(owner_);
    dress(box, text, title, icon);
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // A box asked during a long run shows the ordinary pointer, not the run's busy one.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    new EarlyKeyGuard(&box);
    const int answer = box.exec();
    if (busy) QApplication::restoreOverrideCursor();
    switch (answer) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default:
        // A question closed by its close box counts as the last choice it offers.
        if (buttons == Buttons::YesNo) return Answer::No;
        if (buttons == Buttons::YesNoCancel || buttons == Buttons::OkCancel) return Answer::Cancel;
        return Answer::Ok;
    }
}

void BoxMessagePort::notify(const QString &text, const QString &title, Icon icon) {
    auto *box = new QMessageBox(owner_);
    dress(*box, text, title, icon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    new EarlyKeyGuard(box);
    box->show();
}

namespace {

// How an opener ended, for the user: the command, its exit and its last words (its own, or the
// browser's it passed on).
// The last line an opener wrote to its error output, trimmed; empty when it wrote none.
QString lastLineOf(const QByteArray &errors) {
    const QStringList said = QString::fromLocal8Bit(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return said.isEmpty() ? QString() : said.last().trimmed();
}

QString openerFailure(const QString &command, QProcess::ExitStatus status, int code, const QByteArray &errors) {
    const QString last = lastLineOf(errors);
    QString text = command + QStringLiteral("\r\n") +
                   (status == QProcess::NormalExit ? QStringLiteral("ended with exit code %1").arg(code)
                                                   : QStringLiteral("ended abnormally"));
    if (!last.isEmpty()) text += QStringLiteral(": ") + last.left(300);
    return text;
}

// The most of an opener's error output kept while it runs: only its last line is shown.
constexpr qsizetype kOpenerWordsKept = 4096;

}  // namespace

DesktopShellPort::DesktopShellPort(QStringList opener)
    : opener_(std::move(opener)), listener_(std::make_unique<QObject>()) {}

// The openers still running are not this port's to end: they have no parent, so neither this
// port nor the application object deletes (and so kills) one while it runs; each frees itself
// once it has ended. Their callers are no longer told how they end.
DesktopShellPort::~DesktopShellPort() = default;

bool DesktopShellPort::open(const QString &fileOrAddress) { return openFollowed(fileOrAddress, {}); }

bool DesktopShellPort::openFollowed(const QString &fileOrAddress, LateFailure failedLater) {
    failure_.clear();
    const bool web = fileOrAddress.contains(QLatin1String("://"));
    const QUrl url = web ? QUrl(fileOrAddress) : QUrl::fromLocalFile(QFileInfo(fileOrAddress).absoluteFilePath());
    if (!url.isValid()) {
        failure_ = QStringLiteral("Not an address or file: ") + fileOrAddress;
        return false;
    }
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    const QString program = opener_.isEmpty() ? QString() : QStandardPaths::findExecutable(opener_.first());
    // The command as a user would type it, for the message when it fails.
    const QString shownTarget = target.contains(QLatin1Char(' ')) ? u'"' + target + u'"' : target;
    const QString command = (QStringList(opener_) << shownTarget).join(QLatin1Char(' '));
    if (program.isEmpty()) {
        if (QDesktopServices::openUrl(url)) return true;
        failure_ = command + QStringLiteral("\r\n") +
                   (opener_.isEmpty() ? QStringLiteral("No program to open it was found.")
                                      : opener_.first() + QStringLiteral(" was not found."));
        return false;
    }
    auto *process = new QProcess;  // no parent: see the destructor
    process->setProgram(program);
    process->setArguments(opener_.mid(1) << target);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // No descriptor of this program above standard error reaches the opener, nor the browser it
    // starts (a connection of a crawl under way, say).
    process->setChildProcessModifier([] { os::KeepOnlyStandardDescriptors(); });
    auto words = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, words] {
        *words += process->readAllStandardError();
        if (words->size() > kOpenerWordsKept) *words = words->right(kOpenerWordsKept);
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) process->deleteLater();
    });
    process->start();
    if (process->state() == QProcess::NotRunning) {
        failure_ = command + QStringLiteral("\r\n") + process->errorString();
        delete process;
        return false;
    }
    // Told only while this port lives; an opener killed as the program ends has not failed to
    // open anything.
    QObject::connect(process, &QProcess::finished, listener_.get(),
                     [process, words, command, failedLater](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code == 0 || !failedLater) return;
                         *words += process->readAllStandardError();
                         // The program it started ran, and was ended later (its terminal closed).
                         if (os::OpenedProgramWasEnded(code, lastLineOf(*words))) return;
                         failedLater(openerFailure(command, status, code, *words));
                     });
    QObject::connect(process, &QProcess::errorOccurred, listener_.get(),
                     [process, command, failedLater](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         if (failedLater) failedLater(command + QStringLiteral("\r\n") + process->errorString());
                     });
    return true;
}

QString WidgetFileDialogPort::qtFilter(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            // "*.*" means every file; on this system many files have no dot at all.
            if (!p.trimmed().isEmpty())
                patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QStringList WidgetFileDialogPort::openFiles(const QString &title, const QString &filter,
                                            const QString &fileName, bool multiple) {
    if (multiple) return QFileDialog::getOpenFileNames(owner_, title, fileName, qtFilter(filter));
    const QString chosen = QFileDialog::getOpenFileName(owner_, title, fileName, qtFilter(filter));
    return chosen.isEmpty() ? QStringList() : QStringList{chosen};
}

QString WidgetFileDialogPort::saveFile(const QString &title, const QString &filter,
                                       const QString &fileName) {
    return QFileDialog::getSaveFileName(owner_, title, fileName, qtFilter(filter));
}

QString WidgetFileDialogPort::chooseFolder(const QString &title, const QString &folder) {
    return QFileDialog::getExistingDirectory(owner_, title, folder, QFileDialog::ShowDirsOnly);
}

void WindowEventPump::pump() {
    if (before_) before_();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace quill
