// The help pages shipped in help/: every page the program opens exists, every local link between
// them resolves, each is reachable from the contents page, and the build copies them beside the
// program, where OpenHelpPage looks.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

QString helpDir() { return QStringLiteral(QUILL_SOURCE_DIR "/help"); }

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList matches(const QString &text, const QRegularExpression &re) {
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(1);
    return out;
}

// The help page names the sources open, read from the sources themselves so a page added to the
// code without its file is caught: direct calls with a literal name, the dialogs' HelpPage
// constants, and the wizard's page table.
QSet<QString> helpNamesInSources(int &tableSize) {
    static const QRegularExpression direct(
        QStringLiteral(R"re(OpenHelpPage\(\s*QStringLiteral\(\s*"([^"]+)"\s*\)\s*\))re"));
    static const QRegularExpression constant(QStringLiteral(R"re(\bHelpPage\s*=\s*"([^"]+)")re"));
    static const QRegularExpression literal(QStringLiteral(R"re("([^"]+\.html)")re"));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(QUILL_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = QString::fromUtf8(readAll(it.next()));
        for (const QString &n : matches(text, direct)) names.insert(n);
        for (const QString &n : matches(text, constant)) names.insert(n);
        const qsizetype table = text.indexOf(QLatin1String("WizardSteps::helpPages() {"));
        if (table >= 0) {
            const qsizetype end = text.indexOf(QLatin1String("return"), table);
            const QStringList pages = matches(text.mid(table, end - table), literal);
            tableSize = int(pages.size());
            for (const QString &n : pages) names.insert(n);
        }
    }
    return names;
}

// Local targets of href/src attributes, without fragments; web and mail links are left out.
QStringList localLinks(const QString &html) {
    static const QRegularExpression attr(
        QStringLiteral(R"re(\b(?:href|src)\s*=\s*["']([^"']*)["'])re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9+.-]*:)"));
    QStringList out;
    for (QString target : matches(html, attr)) {
        if (target.startsWith(QLatin1Char('#')) || scheme.match(target).hasMatch()) continue;
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        if (hash >= 0) target.truncate(hash);
        out << target;
    }
    return out;
}

QStringList helpPages() {
    return QDir(helpDir()).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(HelpPages, EveryPageTheProgramOpensIsShipped) {
    int tableSize = 0;
    const QSet<QString> names = helpNamesInSources(tableSize);
    // Guard the reader itself: had it stopped finding names, the check below would pass on nothing.
    EXPECT_EQ(tableSize, 11) << "the wizard's page table was not found or changed shape";
    for (const char *known : {"index.html", "search.html", "options.html", "advanced.html", "w7.html",
                              "export.html", "alterindexes.html", "w3.html"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(known))) << known;
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo(helpDir() + QLatin1Char('/') + name).isFile()) << "missing help page " << name.toStdString();
}

TEST(HelpPages, LinksResolveAndEveryPageIsReachableFromTheContents) {
    const QStringList pages = helpPages();
    ASSERT_FALSE(pages.isEmpty());
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList queue{QStringLiteral("index.html")};
    for (const QString &page : pages) {
        const QByteArray bytes = readAll(helpDir() + QLatin1Char('/') + page);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString html = utf8(bytes);
        EXPECT_FALSE(utf8.hasError()) << page.toStdString() << " is not UTF-8";
        EXPECT_TRUE(html.contains(QLatin1String("<meta charset=\"utf-8\">"))) << page.toStdString();
        for (const QString &target : localLinks(html)) {
            EXPECT_FALSE(target.isEmpty()) << "empty link in " << page.toStdString();
            const QString path = QDir::cleanPath(helpDir() + QLatin1Char('/') + target);
            EXPECT_TRUE(path.startsWith(helpDir() + QLatin1Char('/')) && QFileInfo(path).isFile())
                << page.toStdString() << " links to missing " << target.toStdString();
        }
    }
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        for (const QString &target : localLinks(QString::fromUtf8(readAll(helpDir() + QLatin1Char('/') + page)))) {
            if (target.endsWith(QLatin1String(".html")) && !reached.contains(target)) {
                reached.insert(target);
                queue << target;
            }
        }
    }
    for (const QString &page : pages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " cannot be reached from index.html";
}

#ifdef QUILLAPP_PATH
TEST(HelpPages, BuildCopiesThePagesBesideTheProgram) {
    const QString installed = QFileInfo(QStringLiteral(QUILLAPP_PATH)).absolutePath() + QStringLiteral("/Help/");
    // The pages and the reader test's samples in their folder.
    QStringList files;
    for (QDirIterator it(helpDir(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(helpDir()).relativeFilePath(it.next());
    ASSERT_TRUE(files.contains(QStringLiteral("index.html")) && files.contains(QStringLiteral("samples/sample.doc")));
    for (const QString &file : files)
        EXPECT_EQ(readAll(installed + file), readAll(helpDir() + QLatin1Char('/') + file))
            << "Help/" << file.toStdString() << " beside quillapp is missing or stale";
}
#endif
