// Outputs that are never left half-written and never damage what they replace.
// A regular file is written as an unnamed file in its final folder (a temporary
// beside its final name where the file system cannot make one), so that nothing
// is left whatever ends the process, and linked into place once everything
// succeeded: over an existing file only as the overwrite rule allowed, and
// otherwise only while the name is still free. Symbolic links are followed to
// the file they name and kept. Character devices, FIFOs, sockets and standard output ("-",
// /dev/stdout) are written directly. An output that is also an input is refused
// before anything is written, and an existing file is replaced only as the
// overwrite rule says.
#pragma once
#include <stddef.h>
#include <stdio.h>

#include <string>
#include <vector>

// -y, -n, or neither: ask on a terminal, refuse otherwise.
enum Overwrite { OVERWRITE_ASK, OVERWRITE_YES, OVERWRITE_NO };

struct OutputRules {
    Overwrite overwrite = OVERWRITE_ASK;
    std::vector<std::string> inputs;  // files the output must not be ("-": standard input)
    // The run's last output: once it is in place, a signal no longer stops the run,
    // so that the exit status says the output was made.
    bool last = false;
    // The file's mode (less the umask), new or replaced; 0: a new file gets 0666
    // and a replaced one keeps its own.
    unsigned mode = 0;
};

struct OutputFile {
    std::string path;      // as given, for messages
    std::string tempPath;  // a named temporary beside the target; empty otherwise
    std::string target;    // the final name; empty when written directly
    bool unnamed = false;  // an unnamed file in the target's folder, linked at the end
    bool replace = false;  // the file at the final name may be replaced
    Overwrite overwrite = OVERWRITE_ASK;  // the rule, for the message when it may not
    FILE* file = nullptr;
    bool ownsFile = false;
    bool last = false;  // as the rules said
    int slot = -1;      // where the temporary is registered for removal on a signal
};

bool outputOpen(OutputFile* out, const std::string& path, const OutputRules* rules,
                std::string* error);
// The message for a failed write to the output, from errno; returns false.
bool outputWriteFailed(const OutputFile* out, std::string* error);
// Flushes and closes the output; a temporary then replaces the file it stands
// for. Fails with a message when any write failed. A signal comes either before
// the replacement (which then does not happen) or after it; after the run's last
// output it is ignored.
bool outputCommit(OutputFile* out, std::string* error);
// Whether the output's positions are the file's own, so that a writer may seek
// back: a file this run makes, or one written directly that is regular, at its
// start and not appended to. Otherwise (a pipe, standard output at an offset or
// appending) it is written as a stream.
bool outputSeekable(const OutputFile* out);
// Closes the output and removes the temporary.
void outputAbandon(OutputFile* out);

// The refusal of an existing `what` under the rule.
std::string existsText(const std::string& what, Overwrite overwrite);
// Whether an existing `what` may be replaced under the rule: -y yes, -n no, and
// otherwise a question on the terminal (never when standard input is a clip).
bool outputMayReplace(const std::string& what, Overwrite overwrite, bool stdinIsInput,
                      std::string* error);

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE: removes the temporaries of outputs not
// yet committed and exits with 128 + the signal number, until the run's last
// output is in place. A signal ignored when the program started (nohup, a
// background job) stays ignored. SIGXFSZ is ignored: a file grown past the size
// limit (ulimit -f) is a write that fails with "File too large".
void outputCatchSignals();
// On a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): removes the temporaries,
// says "fxhost: WHAT (Segmentation fault)" and exits with 1. For the code of a
// plug-in, whose faults are its own.
void outputCatchCrashes(const std::string& what);
// Removes the temporaries of outputs not yet committed: for an exit on an
// unexpected failure.
void outputRemoveTemporaries();
