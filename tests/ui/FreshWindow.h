// The main window as a fresh run of the program opens it: the program's state reset, the
// progress list empty and the start-up routines run before the window is made.
#pragma once

#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/ui/MainWindow.h"

#include <memory>

namespace quill::test {

inline std::unique_ptr<MainWindow> OpenFreshWindow() {
    resetGlobals();
    IndexAdmin().queue().clear();
    startup::RunStartupRoutines();
    return std::make_unique<MainWindow>();
}

}  // namespace quill::test
