// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A read-only text of several lines (a TextArea or TextEdit) takes every key combination before
// the window's shortcuts can: Qt Quick 6.4 claims the shortcut override for it and never lets
// it go, so that with a note in view focused Ctrl+F, Ctrl+N and the rest did nothing. Here the
// window's shortcuts come first for such a text, as they do for every other item; the keys no
// shortcut takes (selecting, copying a selection) still reach it.
namespace ReadOnlyTextKeys {

// Call once the application object exists; calling it again changes nothing.
void install();

} // namespace ReadOnlyTextKeys
