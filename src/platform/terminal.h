// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading from and talking to the user's terminal, for the command-line tool.

#include <QString>

#include <cstdio>
#include <optional>

namespace Terminal {

// Whether the stream is an interactive terminal rather than a pipe or a file.
bool isInteractive(std::FILE *stream);

// One line of standard input without its line ending; nothing at the end of the input.
std::optional<QString> readLine();

// A secret from the terminal: the prompt on standard error, the typed text not echoed.
// Nothing when the input ends first.
std::optional<QString> readSecret(const QString &prompt);

// A text from outside (a stored field, a service's message) as it may be printed: every C0 and
// C1 control character, DEL and the bidirectional embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069) shown escaped ("\n", "\t", "\r", "\x1b", "\u009b", "\u202e"),
// so that no text can move the cursor, retitle the terminal, write its clipboard or reorder
// the line it is on.
QString printable(const QString &text);

// JSON text with DEL, the C1 controls and the bidirectional ones escaped as well (JSON writers
// escape only C0).
QString printableJson(const QString &json);

} // namespace Terminal
