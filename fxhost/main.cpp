// fxhost: loads fieldfx plug-ins and runs them over YUV4MPEG2 clips.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fxhost/demo.h"
#include "fxhost/fields.h"
#include "fxhost/plugin.h"
#include "fxhost/render.h"
#include "fxhost/shape.h"
#include "fxhost/sheet.h"
#include "fxhost/still.h"
#include "fxhost/suggest.h"
#include "fxhost/testpictures.h"
#include "fxhost/texts.h"
#include "fxhost/timeline.h"

#ifndef FXHOST_PLUGIN_DIR
// The fallback folder where the build defines none; defaultPluginDir uses it when the environment
// variable is unset or empty. Being a relative path, it depends on the directory fxhost is started
// from.
#define FXHOST_PLUGIN_DIR "plugins"
#endif

namespace {

// The commands and the options, each declared once; the parser, the help texts
// and the checks of what a command takes are derived from these tables.
enum Command { CMD_LIST, CMD_INFO, CMD_RENDER, CMD_SHEET, CMD_FRAME, CMD_DEMO, CMD_COUNT };

// One row of kCommands. The help code tests *words for its first character, so a command without
// words needs "" here, not null.
struct CommandDecl {
    const char* name;
    const char* words;  // what follows the command, for the usage line
    // Counted after the command word, the plug-in included: render's 2 to 3 are a plug-in and one
    // or two clips. The command functions index the words without checking again, so they rely on
    // minWords.
    int minWords, maxWords;
    // Used for too few and too many words alike; for too many, parseOptions adds the first surplus
    // word.
    const char* wordsWanted;  // the message for a wrong number of words
    const char* summary;      // a line for the command list
    const char* help;         // more, for the command's own help
};

// The rows stand in the order of Command: parseOptions stores a row's index as the command, and
// commandHelp and usageError index the table with it.
const CommandDecl kCommands[CMD_COUNT] = {
    {"list", "", 0, 0, "list takes no plug-in or clip",
     "the plug-ins, their kind and their parameters",
     "Lists the plug-ins found, each with its kind (transition or effect) and each\n"
     "parameter with its default and the values it takes.\n"},
    {"info", "PLUGIN", 1, 1, "info takes one plug-in",
     "what one plug-in does, its version line and its parameters",
     "Describes a plug-in in plain words: what it looks like, its version line, and\n"
     "every parameter with its meaning, its default and the values it takes.\n"},
    {"render", "PLUGIN A.y4m [B.y4m] -o OUT.y4m", 2, 3,
     "render takes a plug-in and one or two input clips",
     "a transition from clip A to clip B, or an effect over A",
     "A transition: the output plays A up to the offset, then the transition from A\n"
     "to B for the duration, then the rest of B. An effect: the output is A with the\n"
     "effect applied from the offset for the duration (by default all of A), the\n"
     "other frames untouched.\n"},
    {"sheet", "PLUGIN [A.y4m [B.y4m]] -o SHEET.png", 1, 3,
     "sheet takes a plug-in and up to two clips",
     "a contact sheet of the plug-in at evenly spaced positions",
     "Tiles the plug-in's output at evenly spaced positions of a transition (or at\n"
     "consecutive fields of an effect) into one picture, each tile labelled with its\n"
     "frame and field. .png, .jpg, .bmp or .tga; without clips the built-in test\n"
     "pictures are used, and a transition given one clip goes to the test picture.\n"},
    {"frame", "PLUGIN [A.y4m [B.y4m]] --at TIME -o FRAME.png", 1, 3,
     "frame takes a plug-in and up to two clips",
     "one frame of the output as a picture, for previews",
     "Renders the frame that render, given the same clips, --duration and --offset,\n"
     "writes at time --at of its output (for an effect, at that time of A), both\n"
     "fields, as one picture: .png, .jpg, .bmp or .tga. Without clips the built-in\n"
     "test pictures are used, and a transition given one clip goes to the test\n"
     "picture.\n"},
    {"demo", "[-o DIR]", 0, 0, "demo takes no clips (name its folder with -o)",
     "every plug-in on built-in test clips (default DIR fxhost-demo)",
     "Renders every plug-in on built-in test clips into a folder, a clip and a\n"
     "contact sheet each, and prints a table of rendering speed.\n"},
};

// The index of each option's row in kOptions, in the same order: checkValue gets its id from a
// row's position, so a row out of place would store its value as another option's. OPT_COUNT is
// the --count option; the number of options is OPT_COUNT_OF, which must stay last.
enum OptionId {
    OPT_PLUGINS,
    OPT_OUTPUT,
    OPT_SET,
    OPT_DURATION,
    OPT_OFFSET,
    OPT_AT,
    OPT_CLIP,
    OPT_COUNT,
    OPT_YES,
    OPT_NO,
    OPT_QUIET,
    OPT_PROGRESS,
    OPT_HELP,
    OPT_COUNT_OF
};

// A command as one bit of a mask: CMD_FRAME is 4, so FOR(CMD_FRAME) is 16.
#define FOR(c) (1u << (c))
// With six commands this is 64 - 1 = 63, the bits 0 to 5; a command added before CMD_COUNT is
// included by itself.
const unsigned kAllCommands = (1u << CMD_COUNT) - 1;
const unsigned kWriters = FOR(CMD_RENDER) | FOR(CMD_SHEET) | FOR(CMD_FRAME) | FOR(CMD_DEMO);
const unsigned kTimed = FOR(CMD_RENDER) | FOR(CMD_FRAME);

// One row of kOptions. A null value makes the option a switch: the parser then refuses
// --name=VALUE for it and lets it be repeated harmlessly.
struct OptionDecl {
    const char* longName;   // "--duration"
    const char* shortName;  // "-o", or null
    const char* value;      // the value's name, or null for a switch
    unsigned commands;      // the commands that take it
    // Looked at just for options with a value; without it a second use is a usage error that
    // quotes both values.
    bool repeatable;        // may be given more than once (each adds a value)
    const char* help;
};

const OptionDecl kOptions[OPT_COUNT_OF] = {
    {"--plugins", nullptr, "DIR", kAllCommands, false,
     "where plug-ins are found (default: $FXHOST_PLUGIN_DIR, which an installed fxhost "
     "sets to its lib32/fieldfx, else the build's plugins folder)"},
    {"--output", "-o", "PATH", kWriters, false,
     "the output: a file, or '-' for standard output (for demo, a folder)"},
    {"--set", nullptr, "NAME=VALUE", FOR(CMD_RENDER) | FOR(CMD_SHEET) | FOR(CMD_FRAME), true,
     "a parameter, e.g. --set direction=reverse, --set wear=60 (see fxhost info PLUGIN)"},
    {"--duration", nullptr, "TIME", kTimed, false,
     "how long the transition or effect lasts; default 1 second for a transition, the "
     "rest of the clip for an effect"},
    {"--offset", nullptr, "TIME", kTimed, false,
     "where it starts in A; default: a transition ends where A ends, an effect starts "
     "at A's first frame"},
    {"--at", nullptr, "TIME", FOR(CMD_FRAME), false, "the time of the frame in the output"},
    {"--clip", nullptr, "X,Y,W,H", kTimed, false,
     "render only this rectangle of the frame, in pixels"},
    {"--count", nullptr, "N", FOR(CMD_SHEET), false,
     "tiles on a contact sheet, 1 to 64 (default 8)"},
    {"--overwrite", "-y", nullptr, kWriters, false, "overwrite an existing output without asking"},
    {"--no-overwrite", "-n", nullptr, kWriters, false, "never overwrite an existing output"},
    {"--quiet", "-q", nullptr, FOR(CMD_RENDER), false,
     "no progress and no summary on standard error"},
    {"--progress", nullptr, nullptr, FOR(CMD_RENDER), false,
     "a progress line per second even when standard error is not a terminal (on a "
     "terminal the line is always shown, live)"},
    {"--help", "-h", nullptr, kAllCommands, false,
     "this help, or a command's (fxhost render --help)"},
};

// Kept apart from kNotes so that commandHelp can print it for the commands that take times alone.
const char kTimes[] =
    "Times: seconds (1.5), frames (12f) or [HH:]MM:SS[.frac] (01:30, 0:00:02.5).\n";

const char kNotes[] =
    "Clips are YUV4MPEG2, 4:2:2 8-bit, interlaced (It or Ib), '-' for a pipe. PLUGIN is a\n"
    "path, a file name (fx2_fly.so) or a short name (fly). Options may come before or\n"
    "after the command, as --name VALUE or --name=VALUE; words after -- are never\n"
    "options.\n"
    "\n"
    "Outputs: an existing file is replaced only with -y, or when you answer yes on a\n"
    "terminal; -n refuses at once. A file is written under a temporary name beside it\n"
    "and takes its name only when everything succeeded; a symbolic link is kept and\n"
    "its target replaced. Devices, FIFOs and standard output are written directly. An\n"
    "output that is one of the inputs is refused. The demo asks once for its folder.\n"
    "\n"
    "A transition that ends where a piped clip A ends keeps A's last frames in memory\n"
    "up to a fixed budget and the rest in a temporary file in $TMPDIR (else /var/tmp);\n"
    "give --offset, or A as a file, to avoid it.\n";

const char kExitStatus[] =
    "Exit status: 0 done; 1 failed (with a message, and no output left behind); 2 a\n"
    "usage error (an unknown command or option, an option the command does not take\n"
    "or given twice, a missing or malformed value, too few or too many words);\n"
    "128+N stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE) before the output\n"
    "was in place.\n";

// Kept apart from the 1 of fail(), so that a script can tell a wrong command line from a failed
// run; kExitStatus documents both.
const int kUsageError = 2;

std::string optionNames(const OptionDecl* o)
{
    // Four spaces are as wide as "-o, ", so the long names line up whether or not there is a short
    // one.
    std::string s = o->shortName ? std::string(o->shortName) + ", " : "    ";
    s += o->longName;
    if (o->value)
        s += std::string(" ") + o->value;
    return s;
}

// The options a set of commands takes, one per entry, help wrapped beside them.
std::string optionsHelp(unsigned commands)
{
    std::string s;
    for (const OptionDecl& o : kOptions) {
        if (!(o.commands & commands))
            continue;
        // The names are laid over the indent that starts the wrapped help. "--plugins DIR" comes
        // to 2 + 4 + 13 = 19 characters, which leaves 7 spaces before the help text.
        const std::string names = "  " + optionNames(&o);
        const std::string indent(26, ' ');
        std::string help = hostTextWrapped(o.help, indent);
        // Strictly less, so that at least one space separates names and help; names of 26
        // characters or more get a line of their own above the help.
        if (names.size() < indent.size())
            help.replace(0, names.size(), names);
        else
            help = names + "\n" + help;
        s += help;
    }
    return s;
}

// The usage line and the commands; all of it with the options and notes.
std::string generalHelp(bool brief)
{
    std::string s = "usage: fxhost COMMAND [options]\n\ncommands:\n";
    for (const CommandDecl& c : kCommands) {
        const std::string use = std::string("  ") + c.name + (*c.words ? " " : "") + c.words;
        // Summaries start in column 24: "  list" is 6 characters and gets 18 spaces. A longer
        // usage, such as render's, stands on its own line with the summary below it.
        s += use +
             (use.size() < 24 ? std::string(24 - use.size(), ' ') : "\n" + std::string(24, ' ')) +
             c.summary + "\n";
    }
    if (brief)
        return s + "\n'fxhost --help' tells the options, 'fxhost COMMAND --help' more of each.\n";
    return s + "\n'fxhost COMMAND --help' tells more of each.\n\noptions:\n" +
           optionsHelp(kAllCommands) + "\n" + kTimes + kNotes + "\n" + kExitStatus;
}

std::string commandHelp(int command)
{
    // The command must be a valid index here; run() calls this only when it is not negative. The
    // note on time formats is added where the command takes --duration, which has the same command
    // mask as --offset and covers frame, the one command with --at.
    const CommandDecl& c = kCommands[command];
    return std::string("usage: fxhost ") + c.name + (*c.words ? " " : "") + c.words +
           " [options]\n\n" + c.help + "\noptions:\n" + optionsHelp(FOR(command)) + "\n" +
           (kOptions[OPT_DURATION].commands & FOR(command) ? kTimes : "") + kExitStatus;
}

// The launcher of an installed fxhost names the plug-ins installed beside it; a
// build's fxhost finds the build's own.
std::string defaultPluginDir()
{
    // An empty variable counts as unset, so clearing it in the shell brings back the built-in
    // folder.
    const char* dir = getenv("FXHOST_PLUGIN_DIR");
    return dir && *dir ? dir : FXHOST_PLUGIN_DIR;
}

// What parseOptions collects and the command functions read. The strings for output, time of the
// frame, duration and offset stay empty when the option is absent, and the checks for required
// options test just that.
struct Options {
    // An index into kCommands, or -1 while no known command has been found; usageError and run()
    // test the sign before indexing.
    int command = -1;
    std::string commandWord;  // as written, for an unknown command
    // The default is read from the environment when Options is constructed; --plugins then
    // replaces it.
    std::string pluginDir = defaultPluginDir(), output, at;
    std::vector<std::string> positional, settings;
    RenderJob job;
    int32_t count = 8;
    Overwrite overwrite = OVERWRITE_ASK;
    bool quiet = false, progress = false, help = false;
};

// Returns the exit status as well, so that a command can end with return fail(...).
int fail(const std::string& message)
{
    fprintf(stderr, "fxhost: %s\n", message.c_str());
    return 1;
}

int usageError(const Options* o, const std::string& message)
{
    // Points at the help of the command once it is known, "(see fxhost render --help)", else at
    // "(see fxhost --help)". The temporary string behind c_str() lives until fprintf returns.
    fprintf(stderr, "fxhost: %s (see fxhost %s--help)\n", message.c_str(),
            o->command >= 0 ? (std::string(kCommands[o->command].name) + " ").c_str() : "");
    return kUsageError;
}

// Names must match in full; abbreviations are not taken. The result points into kOptions, so
// callers can compare it with a row's address or subtract the table's start to get the OptionId.
const OptionDecl* findOption(const std::string& name)
{
    for (const OptionDecl& o : kOptions)
        if (name == o.longName || (o.shortName && name == o.shortName))
            return &o;
    return nullptr;
}

// A value checked for its form, before any file is read.
bool checkValue(Options* o, OptionId id, const std::string& name, const std::string& v,
                std::string* error)
{
    TimeText time;
    switch (id) {
    case OPT_PLUGINS:
        o->pluginDir = v;
        return true;
    case OPT_OUTPUT:
        o->output = v;
        return true;
    case OPT_SET:
        // The name before '=' must not be empty, while the value may be: "wear=" passes here and
        // is left to pluginSet. An empty v has no '=' and is refused before v[0] is looked at.
        if (v.find('=') == std::string::npos || v[0] == '=') {
            *error = name + " takes NAME=VALUE, not '" + v + "'";
            return false;
        }
        o->settings.push_back(v);
        return true;
    case OPT_DURATION:
    case OPT_OFFSET:
    case OPT_AT:
        // Only the form is checked and the parsed time is dropped. The text is stored, since
        // seconds turn into frames only at a clip's rate and no clip has been opened yet.
        if (!parseTime(v, &time)) {
            *error = name + " takes a time: " + kTimeForms + ", not '" + v + "'";
            return false;
        }
        (id == OPT_DURATION ? o->job.duration : id == OPT_OFFSET ? o->job.offset : o->at) = v;
        return true;
    case OPT_CLIP:
        return parseClipRect(v, &o->job.clip, error);
    case OPT_COUNT: {
        char* end;
        const long count = strtol(v.c_str(), &end, 10);
        // *end catches trailing text such as "8x", and v.empty() the case where strtol reads
        // nothing and still stops at the end. A number too large for long comes back as LONG_MAX
        // or LONG_MIN and falls outside 1 to 64.
        if (v.empty() || *end || count < 1 || count > 64) {
            *error = name + " takes 1 to 64 tiles, not '" + v + "'";
            return false;
        }
        o->count = (int32_t)count;
        return true;
    }
    case OPT_YES:
    case OPT_NO: {
        const Overwrite rule = id == OPT_YES ? OVERWRITE_YES : OVERWRITE_NO;
        // Repeating the same switch is harmless; the error is for the opposite one, whichever
        // comes first.
        if (o->overwrite != OVERWRITE_ASK && o->overwrite != rule) {
            *error = "give -y or -n, not both";
            return false;
        }
        o->overwrite = rule;
        return true;
    }
    case OPT_QUIET:
        o->quiet = true;
        return true;
    case OPT_PROGRESS:
        o->progress = true;
        return true;
    case OPT_HELP:
        o->help = true;
        return true;
    case OPT_COUNT_OF:
        break;
    }
    return false;
}

// Options come before or after the command, as --name VALUE or --name=VALUE
// (short ones as -o VALUE); "--" ends them. The first word is the command. Returns
// 0, or the usage error's exit status after its message; --help anywhere asks for
// help and skips the checks.
int parseOptions(int argc, char** argv, Options* o)
{
    // An option as found on the command line. Its value is checked in a second pass, because the
    // command that decides whether the option is allowed may come after it.
    struct Given {
        const OptionDecl* decl;
        std::string name, value;
    };
    std::vector<Given> given;
    std::vector<std::string> words;
    std::string error;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" is a word, since it names standard input, and so is an empty argument. After
        // "--" everything is a word, even with a leading dash.
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        // The first '=' splits a long option, so --set=wear=60 gives the name --set and the value
        // wear=60. Short options are not split: "-o=x" is looked up whole and is unknown. With
        // npos, substr takes the entire argument.
        const size_t eq = a.compare(0, 2, "--") == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, eq);
        const OptionDecl* decl = findOption(name);
        if (!decl) {
            std::vector<std::string> known;
            for (const OptionDecl& k : kOptions)
                known.push_back(k.longName);
            error = "unknown option " + name + suggestText(name, known);
            break;
        }
        Given g = {decl, name, ""};
        if (decl->value && eq != std::string::npos) {
            g.value = a.substr(eq + 1);
        } else if (decl->value) {
            if (i + 1 >= argc) {
                error = name + " needs a value (" + decl->value + ")";
                break;
            }
            // The next argument is the value whatever it looks like, so "-o -" works; the
            // increment keeps the loop from reading it again as a word or an option.
            g.value = argv[++i];
        } else if (eq != std::string::npos) {
            error = name + " takes no value";
            break;
        }
        // Set while scanning, because the pass that calls checkValue is not reached when help is
        // shown.
        if (decl == &kOptions[OPT_HELP])
            o->help = true;
        given.push_back(g);
    }
    if (!words.empty()) {
        // An error found in the loop is held back until here, so that usageError can name the
        // command when its word came before the error.
        o->commandWord = words[0];
        for (int c = 0; c < CMD_COUNT; ++c)
            if (words[0] == kCommands[c].name)
                o->command = c;
        // "help" is no row of kCommands, so it is recognised after the search fails. The word is
        // removed and the next one looked up in its place: "help render" acts like "render
        // --help", and "help rendr" reports rendr as the unknown command.
        if (words[0] == "help" && o->command < 0) {  // fxhost help [COMMAND]
            o->help = true;
            words.erase(words.begin());
            if (!words.empty())
                o->commandWord = words[0];
            for (int c = 0; c < CMD_COUNT && !words.empty(); ++c)
                if (words[0] == kCommands[c].name)
                    o->command = c;
        }
        // Drops the command word, leaving the plug-in as positional[0] and the clips after it.
        // After a bare "help" there is nothing left to drop, hence the test for empty.
        o->positional.assign(words.begin() + (o->command >= 0 && !words.empty() ? 1 : 0),
                             words.end());
    }
    // Help with an unknown command word falls through to the error below instead of showing the
    // general help.
    if (o->help && (o->command >= 0 || words.empty()))
        return 0;
    if (!error.empty())
        return usageError(o, error);
    // Reached without a command word, even if there were valid options: the short help goes to
    // standard error, as this is a usage error and not a request for help.
    if (words.empty()) {
        fputs(generalHelp(true).c_str(), stderr);
        return kUsageError;
    }
    if (o->command < 0) {
        std::vector<std::string> known;
        for (const CommandDecl& c : kCommands)
            known.push_back(c.name);
        return usageError(o, "unknown command '" + o->commandWord + "'" +
                                 suggestText(o->commandWord, known));
    }
    const CommandDecl& c = kCommands[o->command];
    const int n = (int)o->positional.size();
    // For "info fly a.y4m" n is 2 and maxWords 1, so positional[1], a.y4m, is named as the surplus
    // word.
    if (n < c.minWords || n > c.maxWords) {
        std::string extra;
        if (n > c.maxWords)
            extra = "; '" + o->positional[c.maxWords] + "' is one word too many";
        return usageError(o, c.wordsWanted + extra);
    }
    // Options are checked in the order they were written, so the message is about the first wrong
    // one. For each, the command must take it before repetition and then its value are looked at.
    for (size_t i = 0; i < given.size(); ++i) {
        const OptionDecl* decl = given[i].decl;
        if (!(decl->commands & FOR(o->command)))
            return usageError(o, std::string(c.name) + " does not take " + given[i].name);
        // Compares table rows and not names, so -o and --output together count as given twice.
        for (size_t j = 0; j < i && decl->value && !decl->repeatable; ++j)
            if (given[j].decl == decl)
                return usageError(o, given[i].name + " given twice ('" + given[j].value +
                                         "' and '" + given[i].value + "')");
        if (!checkValue(o, (OptionId)(decl - kOptions), given[i].name, given[i].value, &error))
            return usageError(o, error);
    }
    // Demo is left out because run() gives it a default folder. An empty value, as in -o "",
    // counts as missing.
    if ((kOptions[OPT_OUTPUT].commands & FOR(o->command)) && o->command != CMD_DEMO &&
        o->output.empty())
        return usageError(o, std::string(c.name) + " needs an output: -o " +
                                 (o->command == CMD_RENDER ? "OUT.y4m (or -o - for standard output)"
                                                           : "PICTURE.png"));
    if (o->command == CMD_FRAME && o->at.empty())
        return usageError(o, "frame needs the time of the frame: --at TIME");
    return 0;
}

// Resolves the first word to a file, opens it and applies the --set values in the order given. It
// reads positional[0], so it is only for commands whose minWords is at least 1; list and demo do
// not call it.
bool openPlugin(const Options* o, Plugin* plugin, std::string* error)
{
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
        // A plug-in that does not open is reported and skipped, so the others are still listed;
        // the exit status is then 1.
        if (!pluginOpen(&p, f, &error)) {
            fprintf(stderr, "fxhost: %s\n", error.c_str());
            status = 1;
            continue;
        }
        // The name and kind, then a parameter a line: default and allowed values.
        std::string line = p.name + std::string(13 - std::min<size_t>(p.name.size(), 12), ' ') +
                           (p.operatorClass == 0 ? "transition  " : "effect      ");
        if (p.params.empty())
            line += "(no parameters)\n";
        for (const PluginParam& param : p.params) {
            const std::string setting = paramKey(&param) + "=" + paramValueText(&param);
            // The name takes 13 columns and the kind 12, so further parameters are indented by 25.
            // A setting is padded to 19 characters, "wear=60" by 12 spaces, and a longer one is
            // followed by a single space.
            line += setting + std::string(setting.size() < 19 ? 19 - setting.size() : 1, ' ') +
                    paramRangeText(&param) + "\n";
            // The indent belongs to the next line, so the last parameter must not add one.
            // Comparing addresses works because param is a reference into the vector.
            if (&param != &p.params.back())
                line += std::string(25, ' ');
        }
        fputs(line.c_str(), stdout);
        pluginClose(&p);
    }
    return status;
}

// The command does not take --set, so openPlugin applies no settings before the description is
// made.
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
    o->job.inputA = o->positional[1];
    // The word counts allow two or three words here, so the second clip is either the third word
    // or empty for none.
    o->job.inputB = o->positional.size() == 3 ? o->positional[2] : "";
    o->job.output = o->output;
    o->job.overwrite = o->overwrite;
    o->job.last = true;
    // Asks about descriptor 2, standard error, because that is where progress goes; the output
    // itself may be standard output.
    o->job.progress = progressModeFor(o->quiet, o->progress, isatty(2));
    const bool ok = renderClip(&p, &o->job, &error);
    pluginClose(&p);
    return ok ? 0 : fail(error);
}

// The clip's first field in time (the bottom one in a bottom-field-first clip),
// and which field it is.
bool firstField(const std::string& path, std::vector<uint8_t>* field, int32_t* width,
                int32_t* fieldHeight, int32_t* parity, std::string* error)
{
    Y4mReader r;
    if (!y4mOpen(&r, path, error))
        return false;
    std::vector<uint8_t> frame;
    const int status = y4mReadFrame(&r, &frame, error);
    // The status is above 0 for a frame, 0 at the end of the clip and negative on an error, whose
    // message y4mReadFrame has already set. An empty clip is no reading error, so it gets its
    // message here.
    if (status == 0)
        *error = path + ": no frames";
    if (status > 0) {
        const std::string warning = clipWarning(&r.info, path);
        if (!warning.empty())
            fprintf(stderr, "fxhost: warning: %s\n", warning.c_str());
        *width = r.info.width;
        *fieldHeight = r.info.height / 2;
        // Room for one field: full width and half the frame's height, so a 720x576 frame gives a
        // field of 720x288. It must be sized before frameToField writes into it.
        field->resize((size_t)yuv8ImageSize(*width, *fieldHeight));
        *parity = fieldAtSlot(r.info.order, 0);
        frameToField(&r.info, frame.data(), *parity, field->data());
    }
    y4mClose(&r);
    return status > 0;
}

// Sheets and stills take up to as many clips as the plug-in has inputs, at most
// one of them standard input.
bool checkClips(const Plugin* p, const Options* o, std::string* error)
{
    // The word limits of sheet and frame are the same for both kinds of plug-in, so the kind can
    // be checked only once the plug-in is open. An effect with two clips passes parseOptions and
    // is refused here.
    const bool transition = p->operatorClass == 0;
    const size_t clips = o->positional.size() - 1;
    if (clips > (transition ? 2u : 1u))
        *error = p->name + (transition ? " is a transition: give at most two clips"
                                       : " is an effect: give at most one clip");
    else if (clips == 2 && o->positional[1] == "-" && o->positional[2] == "-")
        *error = "only one input can be standard input";
    else
        return true;
    return false;
}

int commandSheet(Options* o)
{
    Plugin p;
    std::string error;
    if (!openPlugin(o, &p, &error))
        return fail(error);
    SheetJob job;
    job.count = o->count;
    job.output = o->output;
    job.rules.overwrite = o->overwrite;
    job.rules.last = true;
    // The sheet job carries pictures and not file names, so the clip paths are handed over
    // separately with the rules for the output.
    job.rules.inputs.assign(o->positional.begin() + 1, o->positional.end());
    const size_t clips = o->positional.size() - 1;
    if (!checkClips(&p, o, &error))
        return fail(error);
    // Field A and field B must have the size stated in the job; here that is a 720x576 frame, 288
    // lines a field.
    if (clips == 0) {  // the built-in test pictures
        job.width = 720;
        job.fieldHeight = 288;
        testField(0, job.width, job.fieldHeight, &job.fieldA);
        testField(1, job.width, job.fieldHeight, &job.fieldB);
    } else {
        // The second clip's field has its own size variables so that it can be compared with the
        // first. Its parity is read but not used: the sheet takes A's.
        int32_t w2 = 0, h2 = 0, parityB = 0;
        if (!firstField(o->positional[1], &job.fieldA, &job.width, &job.fieldHeight, &job.parity,
                        &error))
            return fail(error);
        if (clips >= 2) {
            if (!firstField(o->positional[2], &job.fieldB, &w2, &h2, &parityB, &error))
                return fail(error);
            // One width and one field height describe both fields in the job, so a B of another
            // size cannot be used.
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

int commandFrame(Options* o)
{
    Plugin p;
    std::string error;
    if (!openPlugin(o, &p, &error))
        return fail(error);
    const size_t clips = o->positional.size() - 1;
    if (!checkClips(&p, o, &error))
        return fail(error);
    StillJob job;
    // An empty path stands for a clip not given. The times go on as text, their form already
    // checked by checkValue.
    job.inputA = clips >= 1 ? o->positional[1] : "";
    job.inputB = clips >= 2 ? o->positional[2] : "";
    job.at = o->at;
    job.duration = o->job.duration;
    job.offset = o->job.offset;
    job.clip = o->job.clip;
    job.output = o->output;
    job.rules.overwrite = o->overwrite;
    job.rules.last = true;
    const bool ok = renderStill(&p, &job, &error);
    pluginClose(&p);
    return ok ? 0 : fail(error);
}

int run(int argc, char** argv)
{
    // Recognised only as the sole argument; it is no row of kOptions, so next to other arguments
    // it is an unknown option.
    if (argc == 2 && !strcmp(argv[1], "--version")) {
        puts("fxhost 1.0");
        return 0;
    }
    Options o;
    // Zero also covers a request for help, where no command may be set and the words and options
    // are unchecked; help must therefore be handled before the switch.
    if (const int status = parseOptions(argc, argv, &o))
        return status;
    if (o.help) {
        fputs((o.command >= 0 ? commandHelp(o.command) : generalHelp(false)).c_str(), stdout);
        return 0;
    }
    std::string error;
    switch (o.command) {
    case CMD_LIST:
        return commandList(&o);
    case CMD_INFO:
        return commandInfo(&o);
    case CMD_RENDER:
        return commandRender(&o);
    case CMD_SHEET:
        return commandSheet(&o);
    case CMD_FRAME:
        return commandFrame(&o);
    case CMD_DEMO:
        if (!runDemo(o.pluginDir, o.output.empty() ? "fxhost-demo" : o.output, o.overwrite, &error))
            return fail(error);
        return 0;
    }
    // parseOptions lets no unknown command through, so this is reached only by a command added to
    // the tables without a case above.
    return fail("no command");
}

}  // namespace

// Every failure ends in a message and exit status 1, an unexpected one too; no
// temporary output is left behind.
int main(int argc, char** argv)
{
    // Must come before run(), so that a signal is already handled when the first output is opened.
    outputCatchSignals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to come first. The temporaries
        // are removed before the message, because building its string may itself need memory and
        // throw.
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
