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

} // namespace Terminal
