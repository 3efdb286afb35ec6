#pragma once

#include "command.h"

#include <QString>

class QTextStream;

namespace host {

// Every text of kevra-host's help: the general usage, one command's help and
// the lines of its options, wrapped to the terminal's width.

// The width help is wrapped to: the terminal's columns on a terminal, else
// $COLUMNS, else 80; never under 40 nor over 120.
int helpWidth();

// text broken into lines of at most width characters at spaces; the first
// line starts at column firstIndent, the others at indent (a word longer
// than a line stays whole). Line breaks in text are kept.
QString wrapText(const QString &text, int width, int indent, int firstIndent = -1);

// "kevra-host --help": the commands with what each does, the options of
// logging in, where settings and the module are found, the exit codes.
void printUsage(QTextStream &out);

// "kevra-host COMMAND --help" and "kevra-host help COMMAND": optionLines
// as describeOptions gives them.
void printCommandHelp(QTextStream &out, const Command &command, const QString &optionLines);

// "kevra-host --version" and "kevra-host COMMAND --version".
void printVersion(QTextStream &out);

} // namespace host
