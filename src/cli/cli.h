// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// quillbox-cli: the vault from the command line. Secrets are read from standard input (or the
// terminal, without echo), never taken as arguments. Exit status: 0 success, 1 the operation
// failed, 2 a usage error; every failure is one line on standard error.

#include <QCoroTask>
#include <QStringList>

namespace Cli {

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// Runs one command line (without the program name) to its end and answers the exit status.
QCoro::Task<int> run(QStringList arguments);

QString usage();

} // namespace Cli
