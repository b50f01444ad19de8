// The i386 host program beside the front, and how this machine runs it: natively
// where the kernel can, otherwise through qemu-i386. FXHOST_QEMU=1 takes the
// emulated path on any machine (the default in a build that forces qemu).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct I386Program {
    std::string path;       // fxhost-i386, or fxhost-native for the native engine
    bool emulated = false;  // run through qemu-i386 (found on the PATH)
};

// The engine the job takes (media/choice.h decides): with native set, the program
// found below is fxhost-native, the same render flow built for this machine with
// the plug-ins' operators built in, run as it is.
void i386ProgramUseNative(bool native);

// Finds the program and decides how to run it (whether it runs natively is asked
// of it once for the process); sets FXHOST_PLUGIN_DIR to an installed tree's
// plug-ins (lib32/fieldfx beside bin) when it is not set. Fails with a message
// when the machine can run neither.
bool i386ProgramFind(I386Program* program, std::string* error);

// The command line that runs the program with these arguments.
std::vector<std::string> i386Command(const I386Program* program,
                                     const std::vector<std::string>& args);

// Replaces this process by the program with the front's own arguments: the
// whole job goes to it, byte for byte as given. Returns only on failure, with
// the exit status to take.
int i386Exec(const I386Program* program, int argc, char** argv);

// Starts the program with these arguments, its standard output `out` (-1: the
// front's own); `keep` lists descriptors the child gets at the same numbers (it
// inherits no others but 0, 1 and 2). Returns the child's id, or -1 with a
// message.
pid_t i386Spawn(const I386Program* program, const std::vector<std::string>& args, int out,
                const std::vector<int>& keep, std::string* error);

// A descriptor of the front's that the child gets as `child`.
struct SpawnFd {
    int parent, child;
};
// i386Spawn with the child's descriptors placed as `fds` says.
pid_t i386SpawnFds(const I386Program* program, const std::vector<std::string>& args,
                   const std::vector<SpawnFd>& fds, std::string* error);
