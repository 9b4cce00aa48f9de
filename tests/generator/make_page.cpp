// quill_make_page FIXTURE.json OUT.html
//
// Builds the search page from a page fixture (format in PageFixture.h: the index in its stored
// form plus the settings that shape the page) and writes it to OUT.html in UTF-8. Used by the
// browser tests in tests/browser/. The per-user store (translations) is a private temporary
// one, so the tool never touches the real user's settings.
//
// Exit status: 0 page written; 1 bad arguments or fixture, or the file cannot be written;
// 2 the build failed (no page). Messages go to stderr.
#include "PageFixture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv) {
    QTemporaryDir home;
    quill::test::isolateUserFolders(home.path());
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: quill_make_page FIXTURE.json OUT.html\n";
        return 1;
    }
    quill::script::PageBuild build;
    const QString problem = quill::test::LoadPageFixture(args[1], &build);
    if (!problem.isEmpty()) {
        err << problem << "\n";
        return 1;
    }
    quill::g().flags.batchRun = true;
    quill::script::BuildSearchPage(build);
    if (quill::g().flags.errorOccurred || quill::g().engineText.isEmpty()) {
        err << "the page could not be built\n";
        return 2;
    }
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly) || out.write(quill::g().engineText.toUtf8()) < 0 ||
        !out.commit()) {
        err << "cannot write " << args[2] << "\n";
        return 1;
    }
    return 0;
}
