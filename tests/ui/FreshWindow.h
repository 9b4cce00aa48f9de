// The main window as a fresh run of the program opens it: the program's state reset, the
// progress list empty and the start-up routines run before the window is made; and its
// controls found by name.
#pragma once

#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/ui/MainWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace quill::test {

inline std::unique_ptr<MainWindow> OpenFreshWindow() {
    resetGlobals();
    IndexAdmin().queue().clear();
    startup::RunStartupRoutines();
    return std::make_unique<MainWindow>();
}

// The window's child of that object name; the test fails when there is none.
template <class T> T *WindowChild(MainWindow &window, const QString &name) {
    T *w = window.findChild<T *>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

}  // namespace quill::test
