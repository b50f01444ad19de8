#include "fxhost/y4m/output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fxhost/y4m/y4m.h"

namespace {

// Temporaries not yet committed, for the signal handler: plain storage that the
// handler may read at any moment.
const int kMaxTemporaries = 4;
char gTemporary[kMaxTemporaries][PATH_MAX];
volatile sig_atomic_t gTemporaryUsed[kMaxTemporaries];
// Set with the run's last output in place: signals then leave the run to end.
volatile sig_atomic_t gRunDone;

const int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// statx's flag of a mount's root, where the headers predate it.
#ifdef STATX_ATTR_MOUNT_ROOT
const uint64_t kMountRoot = STATX_ATTR_MOUNT_ROOT;
#else
const uint64_t kMountRoot = 0x2000;
#endif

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
    for (int depth = 0; depth < 40; ++depth) {
        char dir[PATH_MAX];
        if (!realpath(directoryOf(p).c_str(), dir)) {
            *error = path + ": cannot create: " + strerror(errno);
            return false;
        }
        const std::string base = baseOf(p);
        p = std::string(dir) + (dir[1] ? "/" : "") + base;
        struct stat st;
        if (strncmp(dir, "/proc/", 6) == 0 || lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = p;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            *error = path + ": cannot follow the link: " + strerror(errno);
            return false;
        }
        link[n] = '\0';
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

// Whether `target` is mounted on its own (a file bind-mounted over another),
// apart from its folder: no finished file can then be renamed or linked over it.
bool mountedApart(const std::string& target, const std::string& folder)
{
    struct statx own, dir;
    if (statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &own) != 0 ||
        statx(AT_FDCWD, folder.c_str(), 0, STATX_BASIC_STATS, &dir) != 0)
        return false;
    if (own.stx_attributes_mask & kMountRoot)
        return (own.stx_attributes & kMountRoot) != 0;
    return own.stx_dev_major != dir.stx_dev_major || own.stx_dev_minor != dir.stx_dev_minor;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file in the folder, which vanishes with the process however it ends
// until it is linked into place; -1 where the file system or the kernel cannot
// make one, or no /proc links it.
int openUnnamed(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 && access(descriptorPath(fd).c_str(), F_OK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Creates the file the output is written to: unnamed in the target's folder, or
// where that cannot be, a temporary beside it registered for removal on signals.
// A target mounted on its own is refused here, before anything is written.
bool openTemporary(OutputFile* out, const std::string& target, const struct stat* existing,
                   const OutputRules* rules, std::string* error)
{
    const std::string folder = directoryOf(target);
    if (existing && mountedApart(target, folder)) {
        *error = out->path +
                 ": cannot replace: it is mounted on its own (a bind mount), where no finished "
                 "file can take its place; give another name";
        return false;
    }
    out->target = target;
    out->overwrite = rules->overwrite;
    int fd = openUnnamed(folder);
    out->unnamed = fd >= 0;
    if (fd < 0) {
        std::string name = target + ".partXXXXXX";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        int slot = 0;
        while (slot < kMaxTemporaries && gTemporaryUsed[slot])
            ++slot;
        if (slot == kMaxTemporaries || buffer.size() > PATH_MAX) {
            *error = out->path + ": cannot create: too many outputs or too long a name";
            return false;
        }
        SignalGuard guard;
        blockSignals(&guard);
        fd = mkstemp(buffer.data());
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
    }
    // The file is made private: give it the mode of the file it replaces, or the
    // mode a newly created file gets (the rules' mode, if any, either way).
    mode_t mode;
    if (existing && !rules->mode) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = (rules->mode ? rules->mode : 0666) & ~mask;
    }
    fchmod(fd, mode);
    if (!openDirect(out, fd, error)) {
        outputAbandon(out);
        return false;
    }
    return true;
}

// Links the unnamed file `fd` at `name`, which must be free.
bool linkUnnamed(int fd, const std::string& name)
{
    return linkat(AT_FDCWD, descriptorPath(fd).c_str(), AT_FDCWD, name.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
}

// Renames `from` to `to` only while `to` is free (EEXIST otherwise); on file
// systems without renameat2's flags through a hard link, and on those without
// either, where nothing can hold the name against another run, by a look first.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// The finished file under its final name: over the file there only where -y or
// the answer allowed it, otherwise only while the name is still free, so that
// another run's output that took it meanwhile is kept. `fd` is the unnamed file's.
bool putInPlace(OutputFile* out, int fd, std::string* error)
{
    bool ok;
    if (!out->replace) {
        ok = out->unnamed ? linkUnnamed(fd, out->target)
                          : renameNoReplace(out->tempPath, out->target);
        if (!ok && errno == EEXIST) {
            *error = existsText(out->path, out->overwrite);
            return false;
        }
    } else if (out->unnamed) {
        // Linked beside the target, then renamed over it.
        std::string beside;
        ok = false;
        for (unsigned n = 0; !ok && n < 100; ++n) {
            beside = out->target + ".part" + std::to_string(getpid()) + "_" + std::to_string(n);
            ok = linkUnnamed(fd, beside);
            if (!ok && errno != EEXIST)
                break;
        }
        if (ok && rename(beside.c_str(), out->target.c_str()) != 0) {
            const int code = errno;
            unlink(beside.c_str());
            errno = code;
            ok = false;
        }
    } else {
        ok = rename(out->tempPath.c_str(), out->target.c_str()) == 0;
    }
    if (!ok)
        *error = out->path + ": cannot replace: " + strerror(errno);
    return ok;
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

std::string existsText(const std::string& what, Overwrite overwrite)
{
    return what + " already exists; " +
           (overwrite == OVERWRITE_NO ? "not overwritten (-n)" : "give -y to overwrite it");
}

bool outputMayReplace(const std::string& what, Overwrite overwrite, bool stdinIsInput,
                      std::string* error)
{
    if (overwrite == OVERWRITE_YES)
        return true;
    if (overwrite == OVERWRITE_NO || stdinIsInput || !isatty(0)) {
        *error = existsText(what, overwrite);
        return false;
    }
    fprintf(stderr, "fxhost: %s already exists. Overwrite? [y/N] ", what.c_str());
    fflush(stderr);
    char answer[64];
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
        const int fd = dup(own);
        if (fd < 0) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        return openDirect(out, fd, error);
    }
    if (stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        out->replace = rules->overwrite == OVERWRITE_YES;
        return openTemporary(out, target, nullptr, rules, error);
    }
    if (S_ISDIR(st.st_mode)) {
        *error = path + ": is a folder";
        return false;
    }
    if (!checkNotAnInput(path, &st, rules, error))
        return false;
    if (!S_ISREG(st.st_mode)) {  // a device, FIFO or socket: written as it is
        const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *error = path + ": cannot write: " + strerror(errno);
            return false;
        }
        return openDirect(out, fd, error);
    }
    if (!outputMayReplace(path, rules->overwrite, stdinIsInput(rules), error))
        return false;
    out->replace = true;
    return openTemporary(out, target, &st, rules, error);
}

bool outputWriteFailed(const OutputFile* out, std::string* error)
{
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
    errno = 0;
    bool ok = fflush(out->file) == 0 && !ferror(out->file);
    if (!ok)
        outputWriteFailed(out, error);
    // The unnamed file outlives its stream until it is linked.
    const int unnamed = ok && out->unnamed ? dup(fileno(out->file)) : -1;
    if (ok && out->unnamed && unnamed < 0)
        ok = outputWriteFailed(out, error);
    if (out->ownsFile) {
        errno = 0;
        if (fclose(out->file) != 0 && ok)
            ok = outputWriteFailed(out, error);
    }
    out->file = nullptr;
    // The file is put in place and the run's end noted with no signal in between.
    SignalGuard guard;
    blockSignals(&guard);
    if (ok && !out->target.empty())
        ok = putInPlace(out, unnamed, error);
    if (unnamed >= 0)
        close(unnamed);
    if (!ok && !out->tempPath.empty())
        unlink(out->tempPath.c_str());
    forgetTemporary(out);
    if (ok && out->last)
        gRunDone = 1;
    restoreSignals(&guard);
    return ok;
}

bool outputSeekable(const OutputFile* out)
{
    if (!out->file)
        return false;
    if (!out->target.empty())
        return true;  // written from its first byte, by this run alone
    const int fd = fileno(out->file);
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && !(flags & O_APPEND) &&
           lseek(fd, 0, SEEK_CUR) == 0;
}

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
    signal(SIGXFSZ, SIG_IGN);
    for (int sig : kCaught) {
        struct sigaction old;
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
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        sigfillset(&action.sa_mask);
        sigaction(f.sig, &action, nullptr);
    }
}

void outputRemoveTemporaries()
{
    for (int i = 0; i < kMaxTemporaries; ++i)
        if (gTemporaryUsed[i])
            unlink(gTemporary[i]);
}
