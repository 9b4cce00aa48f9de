// What the command-line run and the window both do before anything reads the user's settings.
// Defined once, in the program (AppStart.cpp): the window's module uses the program's engine.
#pragma once

namespace quill {

class InstanceLock;

namespace app {

// The name the settings, the work folder and the single-instance lock are kept under; set as
// soon as the application object is made.
void NameApplication();

// Who starts: the command-line run, or the window.
enum class Front { CommandLine, Window };

// Takes the one-copy lock, clears what a killed run left in the work folder and runs the start
// routines; the window also registers the configuration file type (a command-line run changes
// nothing on the desktop). Returns ExitOk when ready. When another copy holds the lock it says so on stderr and returns
// ExitAlreadyRunning; when the runtime folder cannot hold the lock it names the folder and the
// reason and returns ExitRuntimeFolderUnusable: the caller must end without creating anything.
int Start(InstanceLock &lock, Front front);

// The window's module, beside the program, and the one name it exports.
inline constexpr const char *kWindowModule = "quillmaze-window.so";
inline constexpr const char *kWindowEntry = "quillmazeRunWindow";

}  // namespace app
}  // namespace quill
