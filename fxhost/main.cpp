// fxhost: loads fieldfx plug-ins and runs them over YUV4MPEG2 clips.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fxhost/demo.h"
#include "fxhost/fields.h"
#include "fxhost/plugin.h"
#include "fxhost/render.h"
#include "fxhost/sheet.h"
#include "fxhost/testpictures.h"

#ifndef FXHOST_PLUGIN_DIR
#define FXHOST_PLUGIN_DIR "plugins"
#endif

namespace {

const char kUsage[] =
    "usage: fxhost COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  list                         the plug-ins, with kind and parameters\n"
    "  info PLUGIN                  one plug-in's identification and parameters\n"
    "  render PLUGIN A.y4m [B.y4m] -o OUT.y4m\n"
    "                               a transition from clip A to clip B, or Film over A\n"
    "  sheet PLUGIN [A.y4m [B.y4m]] -o SHEET.png\n"
    "                               a contact sheet of the plug-in at evenly spaced positions\n"
    "                               (.png, .jpg, .bmp or .tga; a transition given one clip\n"
    "                               goes to the built-in test picture)\n"
    "  demo [-o DIR]                every plug-in on built-in test clips (default DIR "
    "fxhost-demo)\n"
    "\n"
    "options:\n"
    "  --plugins DIR      where plug-ins are found (default: $FXHOST_PLUGIN_DIR, which an\n"
    "                     installed fxhost sets to its lib32/fieldfx, else the build's\n"
    "                     plugins folder)\n"
    "  --set NAME=VALUE   a parameter, e.g. --set direction=reverse, --set wear=60\n"
    "  --duration D       transition length: seconds (1.5) or frames (12f); default 1 second\n"
    "  --offset O         where the transition starts in A; default: it ends where A ends\n"
    "  --clip X,Y,W,H     render only this rectangle of the frame\n"
    "  --count N          tiles on a contact sheet (default 8)\n"
    "  -o PATH            output file ('-' for standard output)\n"
    "  -y                 overwrite an existing output without asking\n"
    "  -n                 never overwrite an existing output\n"
    "  -q                 quiet: no progress and no summary on standard error\n"
    "  --progress         a progress line per second even when standard error is not a\n"
    "                     terminal (on a terminal the line is always shown, live)\n"
    "\n"
    "Clips are YUV4MPEG2, 4:2:2 8-bit, interlaced (It or Ib), '-' for a pipe. PLUGIN is a\n"
    "path, a file name (fx2_fly.so) or a short name (fly).\n"
    "\n"
    "Outputs: an existing file is replaced only with -y, or when you answer yes on a\n"
    "terminal; -n refuses at once. A file is written under a temporary name beside it\n"
    "and takes its name only when everything succeeded; a symbolic link is kept and\n"
    "its target replaced. Devices, FIFOs and standard output are written directly. An\n"
    "output that is one of the inputs is refused. The demo asks once for its folder.\n"
    "\n"
    "A transition that ends where a piped clip A ends keeps A's last frames in memory\n"
    "up to a fixed budget and the rest in a temporary file in $TMPDIR (else /var/tmp);\n"
    "give --offset, or A as a file, to avoid it.\n"
    "\n"
    "Exit status: 0 done, 1 failed (with a message, and no output left behind),\n"
    "2 no command given, 128+N stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE).\n";

// The launcher of an installed fxhost names the plug-ins installed beside it; a
// build's fxhost finds the build's own.
std::string defaultPluginDir()
{
    const char* dir = getenv("FXHOST_PLUGIN_DIR");
    return dir && *dir ? dir : FXHOST_PLUGIN_DIR;
}

struct Options {
    std::string command, pluginDir = defaultPluginDir(), output;
    std::vector<std::string> positional, settings;
    RenderJob job;
    int32_t count = 8;
    Overwrite overwrite = OVERWRITE_ASK;
    bool quiet = false, progress = false;
};

int fail(const std::string& message)
{
    fprintf(stderr, "fxhost: %s\n", message.c_str());
    return 1;
}

bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = a + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--plugins") {
            if (!value(&o->pluginDir))
                return false;
        } else if (a == "-o" || a == "--output") {
            if (!value(&o->output))
                return false;
        } else if (a == "--set") {
            if (!value(&v))
                return false;
            o->settings.push_back(v);
        } else if (a == "--duration") {
            if (!value(&o->job.duration))
                return false;
        } else if (a == "--offset") {
            if (!value(&o->job.offset))
                return false;
        } else if (a == "--clip") {
            if (!value(&v) || !parseClipRect(v, &o->job.clip, error))
                return false;
        } else if (a == "--count") {
            if (!value(&v))
                return false;
            char* end;
            const long count = strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || count < 1 || count > 64) {
                *error = "--count takes 1 to 64 tiles, not '" + v + "'";
                return false;
            }
            o->count = (int32_t)count;
        } else if (a == "-y" || a == "-n") {
            const Overwrite rule = a == "-y" ? OVERWRITE_YES : OVERWRITE_NO;
            if (o->overwrite != OVERWRITE_ASK && o->overwrite != rule) {
                *error = "give -y or -n, not both";
                return false;
            }
            o->overwrite = rule;
        } else if (a == "-q" || a == "--quiet") {
            o->quiet = true;
        } else if (a == "--progress") {
            o->progress = true;
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + a + " (see fxhost --help)";
            return false;
        } else {
            o->positional.push_back(a);
        }
    }
    return true;
}

bool openPlugin(const Options* o, Plugin* plugin, std::string* error)
{
    if (o->positional.empty()) {
        *error = o->command + " needs a plug-in (see fxhost list)";
        return false;
    }
    std::string path;
    if (!pluginPath(o->pluginDir, o->positional[0], &path, error) ||
        !pluginOpen(plugin, path, error))
        return false;
    for (const std::string& s : o->settings)
        if (!pluginSet(plugin, s, error))
            return false;
    return true;
}

int commandList(const Options* o)
{
    std::vector<std::string> files;
    std::string error;
    if (!pluginFiles(o->pluginDir, &files, &error))
        return fail(error);
    if (files.empty())
        return fail(o->pluginDir + ": no plug-ins found");
    int status = 0;
    for (const std::string& f : files) {
        Plugin p;
        if (!pluginOpen(&p, f, &error)) {
            fprintf(stderr, "fxhost: %s\n", error.c_str());
            status = 1;
            continue;
        }
        std::string params;
        for (const PluginParam& param : p.params)
            params += " " + paramKey(&param) + "=" + paramValueText(&param);
        printf("%-12s %-10s%s\n", p.name.c_str(), p.operatorClass == 0 ? "transition" : "effect",
               params.c_str());
        pluginClose(&p);
    }
    return status;
}

int commandInfo(const Options* o)
{
    Plugin p;
    std::string error;
    if (!openPlugin(o, &p, &error))
        return fail(error);
    printf("%s", pluginDescribe(&p).c_str());
    pluginClose(&p);
    return 0;
}

int commandRender(Options* o)
{
    Plugin p;
    std::string error;
    if (!openPlugin(o, &p, &error))
        return fail(error);
    if (o->positional.size() < 2 || o->positional.size() > 3)
        return fail("render takes a plug-in and one or two input clips");
    if (o->output.empty())
        return fail("render needs an output: -o OUT.y4m (or -o - for standard output)");
    o->job.inputA = o->positional[1];
    o->job.inputB = o->positional.size() == 3 ? o->positional[2] : "";
    o->job.output = o->output;
    o->job.overwrite = o->overwrite;
    o->job.progress = progressModeFor(o->quiet, o->progress, isatty(2));
    const bool ok = renderClip(&p, &o->job, &error);
    pluginClose(&p);
    return ok ? 0 : fail(error);
}

bool firstField(const std::string& path, std::vector<uint8_t>* field, int32_t* width,
                int32_t* fieldHeight, std::string* error)
{
    Y4mReader r;
    if (!y4mOpen(&r, path, error))
        return false;
    std::vector<uint8_t> frame;
    const int status = y4mReadFrame(&r, &frame, error);
    if (status == 0)
        *error = path + ": no frames";
    if (status > 0) {
        const std::string warning = clipWarning(&r.info, path);
        if (!warning.empty())
            fprintf(stderr, "fxhost: warning: %s\n", warning.c_str());
        *width = r.info.width;
        *fieldHeight = r.info.height / 2;
        field->resize((size_t)yuv8ImageSize(*width, *fieldHeight));
        frameToField(&r.info, frame.data(), fieldAtSlot(r.info.order, 0), field->data());
    }
    y4mClose(&r);
    return status > 0;
}

int commandSheet(Options* o)
{
    Plugin p;
    std::string error;
    if (!openPlugin(o, &p, &error))
        return fail(error);
    if (o->output.empty())
        return fail("sheet needs an output: -o SHEET.png");
    SheetJob job;
    job.count = o->count;
    job.output = o->output;
    job.rules.overwrite = o->overwrite;
    job.rules.inputs.assign(o->positional.begin() + 1, o->positional.end());
    const bool transition = p.operatorClass == 0;
    const size_t clips = o->positional.size() - 1;
    if (clips > (transition ? 2u : 1u))
        return fail(p.name + (transition ? " is a transition: give at most two clips"
                                         : " is an effect: give at most one clip"));
    if (clips == 2 && o->positional[1] == "-" && o->positional[2] == "-")
        return fail("only one input can be standard input");
    if (clips == 0) {  // the built-in test pictures
        job.width = 720;
        job.fieldHeight = 288;
        testField(0, job.width, job.fieldHeight, &job.fieldA);
        testField(1, job.width, job.fieldHeight, &job.fieldB);
    } else {
        int32_t w2 = 0, h2 = 0;
        if (!firstField(o->positional[1], &job.fieldA, &job.width, &job.fieldHeight, &error))
            return fail(error);
        if (clips >= 2) {
            if (!firstField(o->positional[2], &job.fieldB, &w2, &h2, &error))
                return fail(error);
            if (w2 != job.width || h2 != job.fieldHeight)
                return fail("the two clips differ in size");
        } else {  // a transition from the clip to the test picture
            testField(1, job.width, job.fieldHeight, &job.fieldB);
        }
    }
    const bool ok = renderSheet(&p, &job, &error);
    pluginClose(&p);
    return ok ? 0 : fail(error);
}

int run(int argc, char** argv)
{
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") ||
        !strcmp(argv[1], "help")) {
        fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!strcmp(argv[1], "--version")) {
        puts("fxhost 1.0");
        return 0;
    }
    Options o;
    o.command = argv[1];
    std::string error;
    if (!parseOptions(argc, argv, &o, &error))
        return fail(error);
    if (o.command == "list")
        return commandList(&o);
    if (o.command == "info")
        return commandInfo(&o);
    if (o.command == "render")
        return commandRender(&o);
    if (o.command == "sheet")
        return commandSheet(&o);
    if (o.command == "demo") {
        if (!runDemo(o.pluginDir, o.output.empty() ? "fxhost-demo" : o.output, o.overwrite, &error))
            return fail(error);
        return 0;
    }
    return fail("unknown command '" + o.command + "' (see fxhost --help)");
}

}  // namespace

// Every failure ends in a message and exit status 1, an unexpected one too; no
// temporary output is left behind.
int main(int argc, char** argv)
{
    outputCatchSignals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        outputRemoveTemporaries();
        return fail("out of memory");
    } catch (const std::exception& e) {
        outputRemoveTemporaries();
        return fail(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        outputRemoveTemporaries();
        return fail("unexpected failure");
    }
}
