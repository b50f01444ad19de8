// fxhost's command line: the commands and the options, each declared once; the
// parser, the help texts and the checks of what a command takes are derived from
// these tables. The host program and the media front parse it alike.
#pragma once
#include <string>

#include "fxhost/job/job.h"

enum Command {
    CMD_LIST,
    CMD_INFO,
    CMD_RENDER,
    CMD_SHEET,
    CMD_FRAME,
    CMD_DEMO,
    CMD_PACK_WIPE,
    CMD_COUNT
};

// The command line: the command, and the job its words and options make.
struct CommandLine {
    int command = -1;
    std::string commandWord;  // as written, for an unknown command
    Job job;
    bool silent = false;  // a usage error without its message on standard error
    std::string error;    // the usage error's message
};

// The exit status of a usage error.
const int kUsageError = 2;

// Options come before or after the command, as --name VALUE or --name=VALUE
// (short ones as -o VALUE); "--" ends them. The first word is the command. Returns
// 0, or the usage error's exit status after its message; --help anywhere asks for
// help and skips the checks.
int parseCommandLine(int argc, char** argv, CommandLine* o);

// The usage line and the commands; all of it with the options and notes.
std::string generalHelp(bool brief);
std::string commandHelp(int command);
