// What a user does on Windows alone: text the system's code page may not hold, typed or pasted
// as the window system gives it to the program, in UTF-16.
#pragma once

#include <string>

namespace user {

// Types `text` into whatever has the keyboard focus, one character (a surrogate pair as one) at
// a time, as a keyboard or an input method hands them over.
void TypeWideText(const std::wstring &text);
// Puts `text` on the clipboard as Unicode text and pastes it with Ctrl+V where the focus is.
void PasteWideText(const std::wstring &text);

} // namespace user
