// The native engine's plug-ins: a file that is one of fieldfx's own plug-ins
// gets the operator built into this program from the same unit; a packed wipe
// gets the packed wipes' operator with the file's grid stream in its slot and
// the file's texts. Other files are refused (fxhost runs them on the plug-in
// engine).
#include <string.h>
#include <sys/resource.h>

#include "fxhost/native/known.h"
#include "fxhost/plugin/elfcheck.h"
#include "fxhost/plugin/plugin.h"
#include "fxhost/plugin/renderer.h"
#include "matte/packedWipe.h"

#define NATIVE_OPERATOR(op, plugin) extern "C" OperatorTag* nativeInfo_##op(void);
#include "fxhost/nativeOperators.inc"
#undef NATIVE_OPERATOR

extern "C" OperatorTag* nativeInfo_packed(void);
extern uint8_t nativePackedStream[PACKED_STREAM_CAPACITY];
extern PackedPatternSlot nativePackedPattern;

namespace {

OperatorTag* (*const kInfo[])(void) = {
#define NATIVE_OPERATOR(op, plugin) nativeInfo_##op,
#include "fxhost/nativeOperators.inc"
#undef NATIVE_OPERATOR
};

// An i386 program's whole address space.
const rlim_t kAddressSpace = (rlim_t)4 << 30;

}  // namespace

bool pluginLoad(const std::string& path, PluginCode* code, std::string* error)
{
    *code = PluginCode();
    if (!elfCheckPlugin(path, error))
        return false;
    NativeMatch match;
    if (!nativeIdentify(path, &match, error))
        return false;
    if (match.index >= 0) {
        code->info = kInfo[match.index];
    } else if (match.packed) {
        // One packed operator serves every packed wipe, one at a time: the file's
        // stream goes into its slot before the open message decodes it.
        memset(nativePackedStream, 0, sizeof nativePackedStream);
        memcpy(nativePackedStream, match.contents.stream.data(), match.contents.stream.size());
        nativePackedPattern.pattern.streamLength = (uint32_t)match.contents.stream.size();
        code->info = nativeInfo_packed;
        code->ident = match.contents.ident;
        code->description = match.contents.description;
    } else {
        *error = path +
                 ": not one of fieldfx's own plug-ins, so the native engine cannot render it "
                 "(--engine plugin runs it)";
        return false;
    }
    const OperatorTag* tags = code->info();
    for (int i = 0; tags && tags[i].tag != OPTAG_END; ++i)
        if (tags[i].tag == OPTAG_ACTION)
            code->action = (int32_t(*)(const OperatorMessage*))tags[i].value;
    if (!code->action) {
        *error = path + ": the native operator has no action";
        return false;
    }
    return true;
}

const char* rendererName() { return "native"; }

void rendererStart()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur > kAddressSpace) {
        limit.rlim_cur = kAddressSpace;
        setrlimit(RLIMIT_AS, &limit);
    }
}

// The host's logging function, which a plug-in's shell binds to a stub that
// returns 0: the same here.
extern "C" int32_t loggerMessageString(int32_t, int32_t, const char*, int32_t, int32_t)
{
    return 0;
}
