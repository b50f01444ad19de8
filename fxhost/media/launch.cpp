/*
 * Chooses the program that does a render and starts it. A flag set first by i386ProgramUseNative
 * is read by i386ProgramFind, which fills an I386Program with a path beside this executable and
 * whether qemu must run it. i386Command turns that into an argument list, which i386Exec uses to
 * replace this process and i386SpawnFds to start a child with chosen descriptors. Settings for the
 * started program travel through the environment, so they have to be in place before the exec or
 * spawn.
 */
#include "fxhost/media/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef FXHOST_QEMU_DEFAULT
#define FXHOST_QEMU_DEFAULT ""
#endif
// In GLIBC_TUNABLES syntax, a minus sign before a processor feature masks it.
#define FXHOST_NATIVE_TUNABLE "glibc.cpu.hwcaps=-FMA"

extern char** environ;

namespace {

// The folder of the running executable, taken from the kernel's link and not from argv[0], so the
// working directory and PATH play no part. With /opt/fx/bin/fxhost it gives /opt/fx/bin. A failed
// readlink gives ".", which still puts a slash in the paths built from it.
std::string selfFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for the one added below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (!slash)
        return ".";
    *slash = 0;
    return path;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the program runs here as it is: its --version answers. Asked once
// for the process.
bool probeNative(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The answer to --version is of no interest, only the exit status, so both output streams are
    // discarded.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--version"), nullptr};
    pid_t pid;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    int status;
    // A signal handled in this process can interrupt the wait; the child is still there to be
    // reaped, so only other errors give up.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A child killed by a signal counts as not running natively, as does any status other than 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runsNatively(const std::string& path)
{
    // The answer is kept for the last path asked about; a different path starts a new probe and
    // replaces it.
    static std::string probed;
    static bool runs = false;
    if (probed != path) {
        runs = probeNative(path);
        probed = path;
    }
    return runs;
}

bool onPath(const char* name)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    // The bound is inclusive so that an empty last element is still tried. With "/a:" the first
    // pass takes "/a" and sets at to 3, the string's length; the second finds nothing between 3
    // and 3 and looks in ".", as an empty PATH element means the current folder.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

bool useNative = false;

// Bouncer and the cube take cos and sin from the C library. On x86-64, glibc
// picks a variant of them that uses fused multiply-add where the processor has
// it, whose last bit differs now and then from what the i386 library computes
// (the same code without it); without FMA the two agree bit for bit. The native
// engine is started with that variant turned off.
void nativeLibmAsI386()
{
#if defined(__x86_64__) && defined(__GLIBC__)
    // glibc reads its tunables when a process starts, so this leaves the running process as it is
    // and reaches the engine through the inherited environment.
    const char* set = getenv("GLIBC_TUNABLES");
    std::string tunables = set ? set : "";
    // Tunables are separated by colons, and what the user has set is kept: "a=1" becomes
    // "a=1:glibc.cpu.hwcaps=-FMA". The search stops a second call from adding the entry again.
    if (tunables.find(FXHOST_NATIVE_TUNABLE) == std::string::npos)
        setenv("GLIBC_TUNABLES",
               (tunables.empty() ? "" : tunables + ":").append(FXHOST_NATIVE_TUNABLE).c_str(), 1);
#endif
}

}  // namespace

void i386ProgramUseNative(bool native)
{
    // i386ProgramFind reads this flag, so the choice has to be made before the program is looked
    // for.
    useNative = native;
    if (native)
        nativeLibmAsI386();
}

bool i386ProgramFind(I386Program* program, std::string* error)
{
    const std::string here = selfFolder();
    if (useNative) {
        program->path = here + "/fxhost-native";
        program->emulated = false;
    } else {
        program->path = here + "/fxhost-i386";
    }
    // An empty FXHOST_PLUGIN_DIR counts as unset. The folder is exported as a resolved path, free
    // of "..", and if realpath fails the variable stays as it was.
    const char* dir = getenv("FXHOST_PLUGIN_DIR");
    if ((!dir || !*dir) && isFolder(here + "/../lib32/fieldfx")) {
        char real[PATH_MAX];
        if (realpath((here + "/../lib32/fieldfx").c_str(), real))
            setenv("FXHOST_PLUGIN_DIR", real, 1);
    }
    // The native engine is taken without a probe and without a look for qemu; if it is absent,
    // that shows only when it is started.
    if (useNative)
        return true;
    // The environment wins over the build's default even when it says something other than "1":
    // with a default of "1", FXHOST_QEMU=0 brings the probe back. When emulation is forced, the
    // probe is not run at all.
    const char* qemu = getenv("FXHOST_QEMU");
    const std::string emulate = qemu ? qemu : FXHOST_QEMU_DEFAULT;
    if (emulate != "1" && runsNatively(program->path)) {
        program->emulated = false;
        return true;
    }
    if (onPath("qemu-i386")) {
        program->emulated = true;
        return true;
    }
    *error = "this machine cannot run i386 programs; install qemu-user";
    return false;
}

std::vector<std::string> i386Command(const I386Program* program,
                                     const std::vector<std::string>& args)
{
    std::vector<std::string> command;
    if (program->emulated)
        command.push_back("qemu-i386");
    command.push_back(program->path);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

int i386Exec(const I386Program* program, int argc, char** argv)
{
    // The program's own name in argv[0] is dropped, so argc must be at least 1. The strings in
    // command own the text that words points into and must outlive the exec.
    const std::vector<std::string> command =
        i386Command(program, std::vector<std::string>(argv + 1, argv + argc));
    std::vector<char*> words;
    for (const std::string& w : command)
        words.push_back(const_cast<char*>(w.c_str()));
    words.push_back(nullptr);
    // execvp searches PATH for a name without a slash, which is how qemu-i386 is found; the
    // program's own path has a slash and is used directly. It comes back only on failure, and 127
    // is the shell's status for a command that could not be run.
    execvp(words[0], words.data());
    fprintf(stderr, "fxhost: cannot run %s: %s\n", words[0], strerror(errno));
    return 127;
}

pid_t i386Spawn(const I386Program* program, const std::vector<std::string>& args, int out,
                const std::vector<int>& keep, std::string* error)
{
    std::vector<SpawnFd> fds;
    // A negative out adds no entry, so the child simply inherits descriptor 1. The kept ones are
    // mapped onto their own numbers.
    if (out >= 0)
        fds.push_back({out, 1});
    for (int fd : keep)
        fds.push_back({fd, fd});
    return i386SpawnFds(program, args, fds, error);
}

pid_t i386SpawnFds(const I386Program* program, const std::vector<std::string>& args,
                   const std::vector<SpawnFd>& fds, std::string* error)
{
    const std::vector<std::string> command = i386Command(program, args);
    std::vector<char*> words;
    for (const std::string& w : command)
        words.push_back(const_cast<char*>(w.c_str()));
    words.push_back(nullptr);
    // The descriptors are opened close-on-exec by the caller: the child gets
    // them by a dup2, which clears the flag (onto themselves too). One that stands
    // where another goes is moved above them all first.
    int top = 2;
    // top is the highest number the child will use, and at least 2, so anything above it is clear
    // of all targets. For {4 to 1, 1 to 4} top is 4 and both sources move to 5 or higher; without
    // that, the first dup2 would overwrite 1 before the second could copy it.
    for (const SpawnFd& f : fds)
        top = f.child > top ? f.child : top;
    std::vector<int> moved;
    std::vector<SpawnFd> from = fds;
    for (SpawnFd& f : from)
        if (f.parent <= top && f.parent != f.child) {
            // The copy is close-on-exec too, so the child does not keep it under its temporary
            // number.
            f.parent = fcntl(f.parent, F_DUPFD_CLOEXEC, top + 1);
            if (f.parent < 0) {
                *error = std::string("cannot run ") + words[0] + ": " + strerror(errno);
                for (int fd : moved)
                    close(fd);
                return -1;
            }
            moved.push_back(f.parent);
        }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const SpawnFd& f : from)
        posix_spawn_file_actions_adddup2(&actions, f.parent, f.child);
    // The child learns who started it, to end with this program (see main.cpp).
    std::vector<std::string> env = {"FXHOST_PARENT=" + std::to_string(getpid())};
    // An inherited FXHOST_PARENT is left out, so the child sees one value, this process's id, even
    // when this process was itself started with the variable set.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "FXHOST_PARENT=", 14) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(failed)
    // below.
    const int failed = posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The moved copies belong to this function and are closed whether or not the spawn worked; the
    // caller's own descriptors stay open.
    for (int fd : moved)
        close(fd);
    if (failed) {
        *error = std::string("cannot run ") + words[0] + ": " + strerror(failed);
        return -1;
    }
    return pid;
}
