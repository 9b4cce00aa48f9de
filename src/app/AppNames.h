// What the command-line run and the window both set before anything reads the user's settings.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace quill::app {

// The name the settings, the work folder and the single-instance lock are kept under.
inline void NameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
}

// The window's module, beside the program.
inline constexpr const char *kWindowModule = "quillmaze-window.so";

}  // namespace quill::app
