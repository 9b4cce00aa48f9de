// What the fuzz targets share: the entry points every target defines (libFuzzer's), and the
// setting-up of a program state with the per-user folders kept in a temporary folder.
#pragma once

#include "TestSupport.h"
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace quill::fuzz {

// An application object, per-user folders in a temporary folder and a fresh program state; the
// folder lives as long as the process. Returns the folder.
inline QString setUp() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir home;
    quill::test::isolateUserFolders(home.path());
    static QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
    resetGlobals();
    return home.path();
}

}  // namespace quill::fuzz
