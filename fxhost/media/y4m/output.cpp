/*
 * Writes a regular file so that its path shows either the old content or the whole new one: data
 * goes to a temporary beside the target, which outputCommit renames into place and outputAbandon
 * removes. Standard output, this process's own descriptors, devices and FIFOs are written directly
 * instead. outputOpen chooses between the two after following links and checking the path against
 * the inputs. Temporaries are also listed in global slots, so that the signal and fault handlers
 * can remove them.
 */
#include "fxhost/media/y4m/output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fxhost/media/y4m/y4m.h"

namespace {

// Temporaries not yet committed, for the signal handler: plain storage that the
// handler may read at any moment.
const int kMaxTemporaries = 4;
char gTemporary[kMaxTemporaries][PATH_MAX];
volatile sig_atomic_t gTemporaryUsed[kMaxTemporaries];
// Set with the run's last output in place: signals then leave the run to end.
volatile sig_atomic_t gRunDone;

// The same list serves to install the handler and to block it, so a signal added here is also held
// off while the slots change.
const int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Calls only unlink and _exit, which a signal handler may use; stdio buffers are left unwritten.
// The exit code follows the shell's convention: SIGTERM, 15, gives 143.
void onSignal(int sig)
{
    if (gRunDone)
        return;
    for (int i = 0; i < kMaxTemporaries; ++i)
        if (gTemporaryUsed[i])
            unlink(gTemporary[i]);
    _exit(128 + sig);
}

// Keeps the caught signals away while the list of temporaries changes.
struct SignalGuard {
    // The mask as it was before, not just the signals unblocked again, so guarded sections can
    // nest: leaving the inner one keeps the signals blocked for the outer.
    sigset_t old;
};

void blockSignals(SignalGuard* guard)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCaught)
        sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &guard->old);
}

void restoreSignals(const SignalGuard* guard) { sigprocmask(SIG_SETMASK, &guard->old, nullptr); }

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the path of the file they name, which need not
// exist. Links inside /proc (/dev/stdout leads there) name open files rather
// than paths: the walk stops at the first path inside /proc.
bool resolveLinks(const std::string& path, std::string* resolved, std::string* error)
{
    std::string p = path;
    // Each round resolves the folder with realpath but looks at the last name by itself, since
    // that file may not exist yet. Forty rounds bound a circle of links, reported as ELOOP.
    for (int depth = 0; depth < 40; ++depth) {
        char dir[PATH_MAX];
        if (!realpath(directoryOf(p).c_str(), dir)) {
            *error = path + ": cannot create: " + strerror(errno);
            return false;
        }
        const std::string base = baseOf(p);
        // dir[1] is the terminator only for the root folder, where another slash would give
        // "//name".
        p = std::string(dir) + (dir[1] ? "/" : "") + base;
        struct stat st;
        // A name that does not exist ends the walk as the path to create. Where /dev/stdout links
        // to /proc/self/fd/1, the next round's realpath gives /proc/1234/fd for process 1234, and
        // the walk stops at /proc/1234/fd/1.
        if (strncmp(dir, "/proc/", 6) == 0 || lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = p;
            return true;
        }
        char link[PATH_MAX];
        // readlink adds no terminator, so one byte is kept back for it.
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            *error = path + ": cannot follow the link: " + strerror(errno);
            return false;
        }
        link[n] = '\0';
        // A relative link counts from the folder that holds it, not from the working folder.
        p = link[0] == '/' ? std::string(link) : std::string(dir) + "/" + link;
    }
    *error = path + ": cannot follow the link: " + strerror(ELOOP);
    return false;
}

// The descriptor that /proc/self/fd/N or /proc/PID/fd/N (this process) names, or -1.
int ownDescriptor(const std::string& path)
{
    const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
    std::string rest;
    if (path.compare(0, self.size(), self) == 0)
        rest = path.substr(self.size());
    else if (path.compare(0, 14, "/proc/self/fd/") == 0)
        rest = path.substr(14);
    else
        return -1;
    char* end;
    const long fd = strtol(rest.c_str(), &end, 10);
    // For process 1234, "/proc/1234/fd/1" leaves "1" and gives 1. An empty rest or one with more
    // text after the number, such as "1/x", gives -1.
    return !rest.empty() && *end == '\0' && fd >= 0 && fd < INT_MAX ? (int)fd : -1;
}

// Refuses an output that is one of the inputs: the same file, by device and inode.
bool checkNotAnInput(const std::string& path, const struct stat* out, const OutputRules* rules,
                     std::string* error)
{
    if (S_ISCHR(out->st_mode))
        return true;  // a terminal or device is no clip that could be damaged
    for (const std::string& input : rules->inputs) {
        struct stat in;
        // Device and inode also match hard links and other spellings of the path. An input that
        // cannot be examined is passed over here.
        const int got = input == "-" ? fstat(0, &in) : stat(input.c_str(), &in);
        if (got == 0 && in.st_dev == out->st_dev && in.st_ino == out->st_ino) {
            *error = path + ": the output is also an input" +
                     (input == path ? "" : " (" + (input == "-" ? "standard input" : input) + ")") +
                     "; give another output";
            return false;
        }
    }
    return true;
}

bool stdinIsInput(const OutputRules* rules)
{
    for (const std::string& input : rules->inputs)
        if (input == "-")
            return true;
    return false;
}

// Takes over fd: it belongs to the stream on success and is closed on failure, so the caller must
// not close it either way.
bool openDirect(OutputFile* out, int fd, std::string* error)
{
    out->file = fdopen(fd, "wb");
    if (!out->file) {
        *error = out->path + ": cannot write: " + strerror(errno);
        close(fd);
        return false;
    }
    out->ownsFile = true;
    return true;
}

// Creates the temporary beside target and registers it for removal on signals.
bool openTemporary(OutputFile* out, const std::string& target, const struct stat* existing,
                   unsigned newMode, std::string* error)
{
    // The same folder keeps both names in one file system, which rename needs.
    std::string name = target + ".partXXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int slot = 0;
    while (slot < kMaxTemporaries && gTemporaryUsed[slot])
        ++slot;
    // The size includes the terminator, so an accepted name fits its slot whole.
    if (slot == kMaxTemporaries || buffer.size() > PATH_MAX) {
        *error = out->path + ": cannot create: too many outputs or too long a name";
        return false;
    }
    SignalGuard guard;
    // A signal between creating the file and listing it would leave it behind. The name is copied
    // before the slot is marked, so a marked slot has its full name.
    blockSignals(&guard);
    const int fd = mkstemp(buffer.data());
    if (fd >= 0) {
        memcpy(gTemporary[slot], buffer.data(), buffer.size());
        gTemporaryUsed[slot] = 1;
    }
    restoreSignals(&guard);
    if (fd < 0) {
        *error = out->path + ": cannot create: " + strerror(errno);
        return false;
    }
    out->slot = slot;
    out->tempPath = buffer.data();
    out->target = target;
    // mkstemp makes the file private: give it the mode of the file it replaces, or
    // the mode a newly created file gets (the rules' mode, if any, either way).
    mode_t mode;
    if (existing && !newMode) {
        mode = existing->st_mode & 07777;
    } else {
        // The mask can be read only by setting it, hence the second call to put it back. With a
        // mask of 022, the default 0666 gives 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = (newMode ? newMode : 0666) & ~mask;
    }
    fchmod(fd, mode);
    if (!openDirect(out, fd, error)) {
        // The slot and the temporary's path are already set, so this removes the file; openDirect
        // has closed the descriptor.
        outputAbandon(out);
        return false;
    }
    return true;
}

void forgetTemporary(OutputFile* out)
{
    if (out->slot < 0)
        return;
    SignalGuard guard;
    blockSignals(&guard);
    gTemporaryUsed[out->slot] = 0;
    restoreSignals(&guard);
    out->slot = -1;
}

}  // namespace

bool outputMayReplace(const std::string& what, Overwrite overwrite, bool stdinIsInput,
                      std::string* error)
{
    if (overwrite == OVERWRITE_YES)
        return true;
    if (overwrite == OVERWRITE_NO) {
        *error = what + " already exists; not overwritten (-n)";
        return false;
    }
    // With a clip on standard input, reading an answer would take bytes from the clip; without a
    // terminal there is nobody to ask.
    if (stdinIsInput || !isatty(0)) {
        *error = what + " already exists; give -y to overwrite it";
        return false;
    }
    fprintf(stderr, "fxhost: %s already exists. Overwrite? [y/N] ", what.c_str());
    fflush(stderr);
    char answer[64];
    // Anything but a leading y or Y means no, as does the end of input.
    if (fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y'))
        return true;
    *error = what + " not overwritten";
    return false;
}

bool outputOpen(OutputFile* out, const std::string& path, const OutputRules* rules,
                std::string* error)
{
    *out = OutputFile();
    out->path = path;
    out->last = rules->last;
    if (path.empty()) {
        *error = "the output path is empty";
        return false;
    }
    struct stat st;
    if (path == "-") {
        if (fstat(1, &st) == 0 && !checkNotAnInput("standard output", &st, rules, error))
            return false;
        out->file = stdout;
        if (S_ISFIFO(st.st_mode))
            y4mWidenPipe(1);
        return true;
    }
    std::string target;
    if (!resolveLinks(path, &target, error))
        return false;
    const int own = ownDescriptor(target);
    if (own >= 0) {  // /dev/stdout and its kin: the open file itself, at its offset
        if (fstat(own, &st) != 0) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        if (!checkNotAnInput(path, &st, rules, error))
            return false;
        // A duplicate, so that closing the output leaves the original descriptor open. The two
        // share one file offset, so writing goes on from where it stands.
        const int fd = dup(own);
        if (fd < 0) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        return openDirect(out, fd, error);
    }
    // Only ENOENT means a new file; other failures to examine the target are reported before
    // anything is created.
    if (stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        return openTemporary(out, target, nullptr, rules->mode, error);
    }
    if (S_ISDIR(st.st_mode)) {
        *error = path + ": is a folder";
        return false;
    }
    if (!checkNotAnInput(path, &st, rules, error))
        return false;
    if (!S_ISREG(st.st_mode)) {  // a device, FIFO or socket: written as it is
        // O_NOCTTY keeps a terminal opened here from becoming the controlling one. Opening a FIFO
        // waits for its reader.
        const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        return openDirect(out, fd, error);
    }
    if (!outputMayReplace(path, rules->overwrite, stdinIsInput(rules), error))
        return false;
    return openTemporary(out, target, &st, rules->mode, error);
}

bool outputWriteFailed(const OutputFile* out, std::string* error)
{
    // Read first, as building the message could change errno. The result is always false, so
    // callers can return or assign it directly.
    const int code = errno;
    *error = (out->path == "-" ? std::string("standard output") : out->path) +
             ": write failed: " + (code ? strerror(code) : "unknown error");
    return false;
}

bool outputCommit(OutputFile* out, std::string* error)
{
    if (!out->file) {
        *error = out->path + ": not open";
        return false;
    }
    // Cleared so that an error known only from the stream's flag, set by an earlier write, is not
    // reported with an unrelated code.
    errno = 0;
    bool ok = fflush(out->file) == 0 && !ferror(out->file);
    if (!ok)
        outputWriteFailed(out, error);
    if (out->ownsFile) {
        errno = 0;
        // The stream is closed even after a failed flush, but only the first failure is reported.
        // Closing comes before the rename, so an error found here still leaves the old file in
        // place.
        if (fclose(out->file) != 0 && ok)
            ok = outputWriteFailed(out, error);
    }
    out->file = nullptr;
    // The file is replaced and the run's end noted with no signal in between.
    SignalGuard guard;
    blockSignals(&guard);
    // rename puts the new file in the old one's place in one step. An output written directly has
    // no temporary and skips this.
    if (ok && !out->tempPath.empty() && rename(out->tempPath.c_str(), out->target.c_str()) != 0) {
        *error = out->path + ": cannot replace: " + strerror(errno);
        ok = false;
    }
    if (!ok && !out->tempPath.empty())
        unlink(out->tempPath.c_str());
    // Its own guard restores a mask in which the signals are already blocked, so they stay held
    // until gRunDone is set below. One that arrived meanwhile then finds the run done and is
    // ignored.
    forgetTemporary(out);
    if (ok && out->last)
        gRunDone = 1;
    restoreSignals(&guard);
    return ok;
}

// Drops the output without touching the target. Bytes already written directly, to a pipe or
// device, cannot be taken back.
void outputAbandon(OutputFile* out)
{
    if (out->file && out->ownsFile)
        fclose(out->file);
    else if (out->file)
        fflush(out->file);
    out->file = nullptr;
    if (!out->tempPath.empty())
        unlink(out->tempPath.c_str());
    forgetTemporary(out);
}

void outputCatchSignals()
{
    // With this signal ignored, a write beyond the file size limit fails with EFBIG and takes the
    // ordinary error path instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    for (int sig : kCaught) {
        struct sigaction old;
        // A signal the parent set to be ignored stays so, as SIGHUP does under nohup.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = onSignal;
        sigfillset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

namespace {

const struct {
    int sig;
    const char* name;
} kFaults[] = {{SIGSEGV, "Segmentation fault"},
               {SIGBUS, "Bus error"},
               {SIGILL, "Illegal instruction"},
               {SIGFPE, "Floating point exception"},
               {SIGABRT, "Aborted"}};
char gCrashMessage[512];
size_t gCrashLength;

// Ends the process after a fault, using a message prepared beforehand because formatting or
// allocating is not allowed here. The line reads like "fxhost: WHAT (Segmentation fault)", with
// the text given to outputCatchCrashes as WHAT.
void onFault(int sig)
{
    outputRemoveTemporaries();
    const char* name = "signal";
    for (const auto& f : kFaults)
        if (f.sig == sig)
            name = f.name;
    if (write(2, gCrashMessage, gCrashLength) >= 0 && write(2, name, strlen(name)) >= 0 &&
        write(2, ")\n", 2) >= 0) {
    }
    _exit(1);
}

}  // namespace

void outputCatchCrashes(const std::string& what)
{
    const std::string message = "fxhost: " + what + " (";
    // A longer message is cut to the buffer's 512 bytes; the length is stored, so no terminator is
    // needed.
    gCrashLength = std::min(message.size(), sizeof gCrashMessage);
    memcpy(gCrashMessage, message.data(), gCrashLength);
    // On a stack of its own, for a plug-in that overran its own.
    static char stack[1 << 16];
    stack_t alternate;
    memset(&alternate, 0, sizeof alternate);
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    sigaltstack(&alternate, nullptr);
    for (const auto& f : kFaults) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = onFault;
        // SA_RESETHAND restores the default action on entry, so the same fault inside the handler
        // cannot run it again.
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        sigfillset(&action.sa_mask);
        sigaction(f.sig, &action, nullptr);
    }
}

void outputRemoveTemporaries()
{
    // The slots stay marked, and only plain storage and unlink are used, so a fault handler can
    // call this.
    for (int i = 0; i < kMaxTemporaries; ++i)
        if (gTemporaryUsed[i])
            unlink(gTemporary[i]);
}
