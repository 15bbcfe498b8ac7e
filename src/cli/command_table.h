// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of quillbox-cli as one table: each command's name, what it takes, its lines of
// the help and the coroutine that runs it. The parser and the help read the table alone, so a
// new command is its handler in its group's file and one row of that group.

#include "cli/cli_support.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace Cli {

using Handler = QCoro::Task<int> (*)(Invocation call);

// One line of the help: what to type, and what it does. A summary of several lines goes on
// below its first line; a synopsis too long to leave room beside it has its summary below it.
struct HelpLine {
    QString synopsis;
    QString summary;
};

struct Command {
    QString name;
    QStringList valueOptions = {}; // --name VALUE or --name=VALUE
    QStringList flags = {}; // --name
    int positional = 0; // how many arguments follow the command, exactly
    QStringList required = {}; // value options that must be given
    QList<HelpLine> help = {};
    Handler run = nullptr;
};

struct CommandGroup {
    QString heading; // the help's lines above the group, a blank line among them where the help has one
    QList<Command> commands;
};

// Each group lives in its own file.
CommandGroup accountCommands();
CommandGroup entryCommands();
CommandGroup protectionCommands();
CommandGroup transferCommands();
CommandGroup healthCommands();

// Every group, in the order the help lists them.
const QList<CommandGroup> &commandTable();
// The command of that name, or nothing.
const Command *findCommand(const QString &name);

// The help's text for the table's lines, summaries aligned in one column.
QString helpText(const QList<HelpLine> &lines);

} // namespace Cli
