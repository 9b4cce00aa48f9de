// Alt with a letter is a command key, never text: one that no enabled control or menu takes
// (the mnemonic of a disabled button, a page key off its page) does nothing, instead of typing
// its letter into the field that has the focus.
#pragma once

namespace quill::ui {

// Installs the program-wide filter once.
void KeepAltLettersOutOfFields();

}  // namespace quill::ui
