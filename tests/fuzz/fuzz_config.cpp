// Fuzz target: the configuration reader, and the writer after it. Whatever a file holds, the
// project read from it is written in a form that reads back as the same project, without a
// warning.
#include "FuzzSupport.h"
#include "ScriptedMessages.h"
#include "settings/Config.h"

#include <QDir>
#include <QFile>

namespace {

QString folder;

void freshState() {
    quill::resetGlobals();
    // The reader's warnings are expected here; they are not shown.
    quill::g().ports.messages = std::make_shared<quill::test::OkMessagePort>();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    folder = quill::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace quill;
    const QString first = QDir(folder).filePath(QStringLiteral("first.qmc"));
    const QString second = QDir(folder).filePath(QStringLiteral("second.qmc"));
    if (!writeFile(first, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))) return 0;
    freshState();
    if (!config::LoadConfig(first)) return 0;
    const QByteArray written = config::ConfigText().toUtf8();
    if (!writeFile(second, written)) return 0;
    freshState();
    if (!config::LoadConfig(second)) __builtin_trap();
    if (!config::LastLoadProblems().isEmpty()) __builtin_trap();  // a written file loads cleanly
    if (config::ConfigText().toUtf8() != written) __builtin_trap();  // and gives the same project
    return 0;
}
