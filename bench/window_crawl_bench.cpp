// The crawl in the window against the command-line run of the same configuration, in one run:
//   window_crawl_bench <quillapp> <configuration.qmc> [rounds]
// Runs `quillapp /O configuration /S cli.html` (the whole run: crawl, page build and write),
// then opens the real window offscreen on the same configuration, presses Finish and waits for
// the Finished step, and saves the page from there; rounds (1 unless set) take the two in turn.
// Prints both times, their ratio, and whether the two pages written are byte for byte the same.
// Run it with QT_QPA_PLATFORM=offscreen and empty user folders (run_benchmarks.sh does).
#include "settings/Globals.h"
#include "settings/Ports.h"
#include "settings/Startup.h"
#include "indexer/Crawler.h"
#include "wizard/CommandLine.h"
#include "wizard/ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace quill;

// Answers every box with No (or OK), so a question never waits for a hand; the texts are kept.
class QuietMessages : public MessagePort {
public:
    Answer show(const QString &text, const QString &, Icon, Buttons buttons) override {
        shown << text;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
    }
    QStringList shown;
};

// The save dialog names the given file.
class SaveTo : public FileDialogPort {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) {}
    QStringList openFiles(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return path_; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }

private:
    QString path_;
};

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: window_crawl_bench <quillapp> <configuration.qmc> [rounds]\n");
        return 2;
    }
    const QString quillapp = args[1], config = args[2];
    const int rounds = args.size() > 3 ? qMax(1, args[3].toInt()) : 1;
    QTemporaryDir out;
    const QString cliPage = out.filePath(QStringLiteral("cli.html")), windowPage = out.filePath(QStringLiteral("window.html"));

    std::vector<double> cliSeconds, windowSeconds;
    int pages = 0;
    for (int round = 0; round < rounds; ++round) {
        // The command line: the whole run, as a user starts it.
        QElapsedTimer clock;
        clock.start();
        QProcess cli;
        cli.start(quillapp, {QStringLiteral("/O"), config, QStringLiteral("/S"), cliPage, QStringLiteral("/Q")});
        if (!cli.waitForFinished(600000) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
            std::fprintf(stderr, "quillapp failed: %s\n", cli.readAllStandardError().constData());
            return 1;
        }
        cliSeconds.push_back(clock.nsecsElapsed() / 1e9);

        // The window: from the press of Finish on the first step to the Finished step.
        resetGlobals();
        IndexAdmin().queue().clear();
        startup::RunStartupRoutines();
        auto window = std::make_unique<MainWindow>();
        auto messages = std::make_shared<QuietMessages>();
        window->showTip = [](const QString &) {};
        window->resize(640, 470);
        window->show();
        QApplication::processEvents();
        g().ports.messages = messages;
        g().ports.files = std::make_shared<SaveTo>(windowPage);
        OpenConfigFromCommandLine(window->controller(), config);
        window->refresh();
        auto *finish = window->findChild<QAbstractButton *>(QStringLiteral("cmdFinish"));
        auto *steps = window->findChild<QStackedWidget *>(QString());
        if (!finish || !steps || !finish->isEnabled()) {
            std::fprintf(stderr, "the window's Finish is not there or not enabled\n");
            return 1;
        }
        clock.restart();
        finish->click();
        while (steps->currentIndex() != pageNumber(WizardPage::Finished) && clock.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QApplication::processEvents();
        windowSeconds.push_back(clock.nsecsElapsed() / 1e9);
        if (steps->currentIndex() != pageNumber(WizardPage::Finished)) {
            std::fprintf(stderr, "the window did not reach the Finished step: %s\n",
                         messages->shown.join(QStringLiteral(" | ")).toLocal8Bit().constData());
            return 1;
        }
        pages = g().index.count();
        QFile::remove(windowPage);
        if (auto *save = window->findChild<QAbstractButton *>(QStringLiteral("cmdSaveXP"))) save->click();
        window.reset();
    }
    const double cli = median(cliSeconds), win = median(windowSeconds);
    const QByteArray a = readAll(cliPage), b = readAll(windowPage);
    std::printf("%-24s %d pages, medians of %d\n", qPrintable(QFileInfo(config).fileName()), pages, rounds);
    std::printf("  command line (whole run) %7.2f s\n", cli);
    std::printf("  window, Finish to Step 10 %6.2f s   %.2f times the command line\n", win, cli > 0 ? win / cli : 0.0);
    std::printf("  pages written: %s (%lld and %lld bytes)\n",
                !a.isEmpty() && a == b ? "byte-identical" : "DIFFERENT", qint64(a.size()), qint64(b.size()));
    return 0;
}
