/*
 * Turns the argument vector into a filled job, and writes the help texts, from two tables, one of
 * commands and one of options. An option's row holds the commands that take it and a function that
 * parses the text into the job, so parsing, checking and help read the same rows. The parser first
 * gathers options and words, then settles the command, then runs the options' setters in the order
 * given, and last checks what depends on several of them together. Refusals with a message go
 * through one helper, which stores the text and prints it unless silence was asked for.
 */
#include "fxhost/cmdline/cmdline.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "fxhost/job/suggest.h"
#include "fxhost/job/timeline.h"
#include "fxhost/packwipe/packwipe.h"
#include "fxhost/plugin/texts.h"

namespace {

struct CommandDecl {
    const char* name;
    const char* words;  // what follows the command, for the usage line
    // Counted after the command itself: render's 2 to 3 are the plug-in and one or two clips.
    // parseCommandLine also uses maxWords as the index of the first word too many.
    int minWords, maxWords;
    const char* wordsWanted;  // the message for a wrong number of words
    const char* summary;      // a line for the command list
    const char* help;         // more, for the command's own help
};

// Indexed by the CMD_ values, so the rows must stand in the order of that enum: parseCommandLine
// stores the index of the row whose name matched, and the FOR() bits are made from the same
// number. A command added to the enum without a row here would leave a null name, which the name
// comparisons cannot take.
const CommandDecl kCommands[CMD_COUNT] = {
    {"list", "", 0, 0, "list takes no plug-in or clip",
     "the plug-ins, their kind and their parameters",
     "Lists the plug-ins found, each with its kind (transition or effect) and each\n"
     "parameter with its default and the values it takes.\n"},
    {"info", "PLUGIN", 1, 1, "info takes one plug-in",
     "what one plug-in does, its version line and its parameters",
     "Describes a plug-in in plain words: what it looks like, its version line, and\n"
     "every parameter with its meaning, its default and the values it takes.\n"},
    {"render", "PLUGIN A [B] -o OUT", 2, 3, "render takes a plug-in and one or two input clips",
     "a transition from clip A to clip B, or an effect over A",
     "A transition: the output plays A up to the offset, then the transition from A\n"
     "to B for the duration, then the rest of B. An effect: the output is A with the\n"
     "effect applied from the offset for the duration (by default all of A), the\n"
     "other frames untouched.\n"
     "\n"
     "Into a media file, the output takes A's codec and parameters and the frames\n"
     "outside the span are copied as they were; -c:v CODEC, with the encoder's\n"
     "options, encodes the whole video instead. A copied packet that shows damage (a\n"
     "corrupt mark, a DV frame of the wrong size or with its DIF blocks out of place,\n"
     "a broken ProRes header) is copied with a warning at its time; one inside the\n"
     "span is refused. Audio that starts before or after its video is trimmed or led\n"
     "by silence: it stays in step to the sample.\n"},
    {"sheet", "PLUGIN [A [B]] -o SHEET.png", 1, 3, "sheet takes a plug-in and up to two clips",
     "a contact sheet of the plug-in at evenly spaced positions",
     "Tiles the plug-in's output at evenly spaced positions of a transition (or at\n"
     "consecutive fields of an effect) into one picture, each tile labelled with its\n"
     "frame and field. .png, .jpg, .bmp or .tga; without clips the built-in test\n"
     "pictures are used, and a transition given one clip goes to the test picture.\n"},
    {"frame", "PLUGIN [A [B]] --at TIME -o FRAME.png", 1, 3,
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
    {"pack-wipe", "PICTURE NAME [-o DIR]", 2, 2, "pack-wipe takes a picture and a name",
     "a new wipe plug-in fx2_NAME.so from a grey picture",
     "Makes a matte wipe plug-in, DIR/fx2_NAME.so (default: the current folder), from\n"
     "a grey picture, PGM or PNG of 8 or 16 bits ('-': standard input): the incoming\n"
     "clip appears first where the picture is darkest. The picture is stretched to\n"
     "the wipes' grid of 285 x 228 (its aspect is not kept, as the grid is stretched\n"
     "to the field): area-averaged along a side that is longer, interpolated linearly\n"
     "along one that is shorter, rounded once to 8 bits. NAME: lower-case letters,\n"
     "digits and '_'.\n"
     "The plug-in has a direction parameter like the other wipes; fxhost lists and\n"
     "renders it with --plugins DIR, and it needs nothing else.\n"},
};

// One bit for each command, so that an option's row can hold a set of them. The command must not
// be negative: it is the shift count.
#define FOR(c) (1u << (c))
// The bits below CMD_COUNT: with seven commands, (1 << 7) - 1 = 127.
const unsigned kAllCommands = (1u << CMD_COUNT) - 1;
// The commands that take -o, -y and -n. parseCommandLine also starts from this set when it insists
// on an output, but lets demo and pack-wipe go without one.
const unsigned kWriters =
    FOR(CMD_RENDER) | FOR(CMD_SHEET) | FOR(CMD_FRAME) | FOR(CMD_DEMO) | FOR(CMD_PACK_WIPE);
// Besides choosing who takes --duration, --offset and --clip, this decides whether a command's
// help explains how times are written.
const unsigned kTimed = FOR(CMD_RENDER) | FOR(CMD_FRAME);

// How an option is given: with a value, with a value that adds to a list each
// time, alone, or alone or with =VALUE.
enum OptionKind { OPTION_VALUE, OPTION_LIST, OPTION_SWITCH, OPTION_OPTIONAL };

// The destination in the job and the one parser of its type: setting the field
// from the text, or failing with a message that names the option and the value.
struct OptionDest {
    // Steers parseCommandLine: OPTION_OPTIONAL may stand without its value, and OPTION_VALUE is
    // the one kind refused when given twice.
    OptionKind kind;
    // A plain function pointer, so it also serves as an identity: parseCommandLine finds the
    // encoder's options by comparing it with setEncoderOption.
    bool (*set)(const std::string& name, const std::string& value, Job* job, std::string* error);
};

// The parsers, one for each type of field: true with the field set, or false with
// what the option takes ("takes a time: ...").
bool parseValue(const std::string& v, std::string* text, std::string*)
{
    *text = v;
    return true;
}

bool parseValue(const std::string& v, std::vector<ParamSetting>* settings, std::string* takes)
{
    // Splits at the first '=', so the value may hold more of them: "a=b=c" sets a to "b=c". An
    // empty name is refused, an empty value ("a=") is not.
    const size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) {
        *takes = "takes NAME=VALUE";
        return false;
    }
    // The third text tells which option the setting came from; setEncoderOption fills it with the
    // name as typed.
    settings->push_back({v.substr(0, eq), v.substr(eq + 1), "--set"});
    return true;
}

bool parseValue(const std::string& v, TimeOption* time, std::string* takes)
{
    *takes = std::string("takes a time: ") + kTimeForms;
    // The text in takes is filled before the outcome is known; that costs nothing, as setField
    // reads it only after a false.
    return timeOptionParse(v, time);
}

bool parseValue(const std::string& v, ClipRect* rect, std::string* takes)
{
    *takes = "takes X,Y,WIDTH,HEIGHT in pixels of the frame";
    // The parser's own message is dropped: the user sees the text in takes, worded like the other
    // options' refusals.
    std::string error;
    return parseClipRect(v, rect, &error);
}

// A bit rate in bits a second: a number, with k, M or G for thousands, millions,
// billions ("192k", "1.5M").
bool parseBitRate(const std::string& v, int64_t* rate, std::string* takes)
{
    char* end;
    // strtod reports a number out of range through errno and does not clear it on success, so an
    // old value would otherwise refuse a good rate.
    errno = 0;
    double n = strtod(v.c_str(), &end);
    // strchr also finds the terminating zero, so for a bare number unit is not null. The test of
    // *end below is what keeps end from stepping past the end of the text.
    const char* unit = strchr("kKMG", *end);
    if (*end && unit) {
        // "1.5M": strtod stops at 'M' with n = 1.5, which becomes 1500000, and end moves on to the
        // terminating zero. A lower-case 'm' is no unit and is refused as trailing text.
        n *= *unit == 'G' ? 1e9 : *unit == 'M' ? 1e6 : 1e3;
        ++end;
    }
    // strtod skips leading blanks, hence the isspace test. The range is written as a negated
    // "inside" so that NaN, which fails both comparisons, is refused too; the upper bound keeps
    // the conversion to int64_t in range.
    if (v.empty() || isspace((unsigned char)v[0]) || *end || errno || !(n >= 1 && n < 1e15)) {
        *takes = "takes a bit rate (192k, 1.5M)";
        return false;
    }
    *rate = (int64_t)(n + 0.5);
    return true;
}

// The number choiceOf gives is cast straight to the enum, so the names in a Choices table must
// stand for the enum's own values. A negative number means no such name, and then *value keeps
// what it had.
template <typename Enum>
bool parseChoice(const Choices* choices, const std::string& v, Enum* value, std::string* takes)
{
    const int named = choiceOf(choices, v);
    *takes = "is " + choicesText(choices);
    if (named >= 0)
        *value = (Enum)named;
    return named >= 0;
}

bool parseValue(const std::string& v, EngineChoice* engine, std::string* takes)
{
    return parseChoice(&kEngineChoices, v, engine, takes);
}

bool parseValue(const std::string& v, AudioFade* fade, std::string* takes)
{
    return parseChoice(&kAudioFadeChoices, v, fade, takes);
}

// Alone, the plan in words.
bool parseValue(const std::string& v, PlanPrint* print, std::string* takes)
{
    // Both --plan and "--plan=" arrive here with an empty value.
    if (v.empty()) {
        *print = PLAN_PRINT_TEXT;
        return true;
    }
    return parseChoice(&kPlanPrintChoices, v, print, takes);
}

bool parseValue(const std::string& v, FieldOrder* order, std::string* takes)
{
    return parseChoice(&kFieldOrderChoices, v, order, takes);
}

bool parseValue(const std::string& v, int64_t* bitRate, std::string* takes)
{
    return parseBitRate(v, bitRate, takes);
}

// The tiles of a contact sheet.
bool parseValue(const std::string& v, int32_t* tiles, std::string* takes)
{
    char* end;
    errno = 0;
    const long n = strtol(v.c_str(), &end, 10);
    // Refuses an empty text, trailing characters ("8x"), overflow and numbers outside 1 to 64. The
    // range is checked while n is still a long, so the cast to int32_t below loses nothing.
    if (v.empty() || *end || errno || n < 1 || n > 64) {
        *takes = "takes 1 to 64 tiles";
        return false;
    }
    *tiles = (int32_t)n;
    return true;
}

// The value is ignored: a switch cannot get one, as parseCommandLine refuses "--quiet=1" before
// any setter runs. Setting true again changes nothing, so a repeated switch is harmless.
bool parseValue(const std::string&, bool* flag, std::string*)
{
    *flag = true;
    return true;
}

// Returns false so that a setter can return the call itself. With --count 65 the message reads
// "--count takes 1 to 64 tiles, not '65'".
bool refused(const std::string& name, const std::string& v, const std::string& takes,
             std::string* error)
{
    *error = name + " " + takes + ", not '" + v + "'";
    return false;
}

// Takes the field's type out of a pointer to a member of Job, so that into() can choose the
// option's kind from the field alone.
template <typename T> struct Field;
template <typename T> struct Field<T Job::*> {
    using Type = T;
};

// The member is a template argument, not a run-time one, so each field gets a function of its own
// whose address fits OptionDest::set. The field's type picks the parseValue overload. A new
// overload must stand above this template: for a type such as int64_t the call sees just those
// declared before it.
template <auto member>
bool setField(const std::string& name, const std::string& v, Job* job, std::string* error)
{
    std::string takes;
    return parseValue(v, &(job->*member), &takes) || refused(name, v, takes, error);
}

// A field's option: a bool is a switch, a list adds to itself, any other takes a value.
template <auto member> constexpr OptionDest into()
{
    using T = typename Field<decltype(member)>::Type;
    // The kind follows from the type alone. That is why --plan spells out its destination in the
    // table: its field's type would make it OPTION_VALUE, which demands a value.
    const OptionKind kind = std::is_same<T, bool>::value                        ? OPTION_SWITCH
                            : std::is_same<T, std::vector<ParamSetting>>::value ? OPTION_LIST
                                                                                : OPTION_VALUE;
    return {kind, &setField<member>};
}

// An option of the video encoder, named as the option less '-' and ':v'.
bool setEncoderOption(const std::string& name, const std::string& v, Job* job, std::string* error)
{
    // "-b:v" becomes "b", "-crf:v" becomes "crf", and "-pix_fmt", which has no ":v", only loses
    // its dash.
    std::string option = name.substr(1);
    if (option.size() > 2 && option.compare(option.size() - 2, 2, ":v") == 0)
        option.resize(option.size() - 2);
    // Repeats are looked for here by the stripped name, because parseCommandLine skips lists and
    // its comparison by row would not do: -crf:v and -preset:v share the "-OPTION:v" row and are
    // different options, while -g and -g:v come from two rows and are the same one.
    for (const ParamSetting& given : job->encoderOptions)
        if (given.name == option) {
            *error = name + " given twice ('" + given.value + "' and '" + v + "')";
            return false;
        }
    // The name as typed goes along with the stripped one.
    job->encoderOptions.push_back({option, v, name});
    return true;
}
// Marked as a list so that several encoder options sharing one row are not taken for one option
// given twice.
constexpr OptionDest encoderOption() { return {OPTION_LIST, setEncoderOption}; }

// The rule is a template argument because a switch brings no value that could tell -y from -n.
template <Overwrite rule>
bool setOverwrite(const std::string&, const std::string&, Job* job, std::string* error)
{
    // OVERWRITE_ASK stands for "nothing said yet". So -y twice passes, while -y with -n is refused
    // in either order.
    if (job->overwrite != OVERWRITE_ASK && job->overwrite != rule) {
        *error = "give -y or -n, not both";
        return false;
    }
    job->overwrite = rule;
    return true;
}
template <Overwrite rule> constexpr OptionDest overwriteRule()
{
    return {OPTION_SWITCH, &setOverwrite<rule>};
}

// --input-fd FD=NAME: the clip NAME is read from descriptor FD.
bool setInputFd(const std::string& name, const std::string& v, Job* job, std::string* error)
{
    char* end;
    errno = 0;
    const long fd = strtol(v.c_str(), &end, 10);
    // "7=clip.mov" gives descriptor 7 and the name "clip.mov". Refused are a text without digits
    // (end has not moved), a missing '=', an empty name, and a number that is negative or does not
    // fit an int. The order matters: end[1] may be read only once *end is known to be '='.
    if (end == v.c_str() || *end != '=' || end[1] == 0 || errno || fd < 0 || fd > INT32_MAX)
        return refused(name, v, "takes FD=NAME", error);
    job->inputFds.push_back({end + 1, (int)fd});
    return true;
}

// An option, declared once: its names, its value's name in the help (null for a
// switch), its type and destination, the commands that take it and its help.
struct OptionDecl {
    const char* longName;   // "--duration"
    const char* shortName;  // "-o", or null
    // Parsing depends on this too, not just the help: without it the option takes no value, and
    // "--name=VALUE" is an error.
    const char* value;
    OptionDest dest;  // the field it sets, and how
    unsigned commands;
    const char* help;
};

// The help lists the rows in this order. An exact name is looked for through the whole table
// before the "-OPTION:v" row is used, so that row's place does not matter to the lookup, but its
// long name does: findOption searches for that very text.
const OptionDecl kOptions[] = {
    {"--plugins", nullptr, "DIR", into<&Job::pluginDir>(), kAllCommands,
     "where plug-ins are found (default: $FXHOST_PLUGIN_DIR, which an installed fxhost "
     "sets to its lib32/fieldfx, else the build's plugins folder)"},
    {"--output", "-o", "PATH", into<&Job::output>(), kWriters,
     "the output: a file, or '-' for standard output (for demo and pack-wipe, a folder)"},
    {"--set", nullptr, "NAME=VALUE", into<&Job::settings>(),
     FOR(CMD_RENDER) | FOR(CMD_SHEET) | FOR(CMD_FRAME),
     "a parameter, e.g. --set direction=reverse, --set wear=60 (see fxhost info PLUGIN)"},
    {"--duration", nullptr, "TIME", into<&Job::duration>(), kTimed,
     "how long the transition or effect lasts; default 1 second for a transition, the "
     "rest of the clip for an effect"},
    {"--offset", nullptr, "TIME", into<&Job::offset>(), kTimed,
     "where it starts in A; default: a transition ends where A ends, an effect starts "
     "at A's first frame"},
    {"--at", nullptr, "TIME", into<&Job::at>(), FOR(CMD_FRAME),
     "the time of the frame in the output"},
    {"--clip", nullptr, "X,Y,W,H", into<&Job::clip>(), kTimed,
     "render only this rectangle of the frame, in pixels"},
    {"--count", nullptr, "N", into<&Job::tiles>(), FOR(CMD_SHEET),
     "tiles on a contact sheet, 1 to 64 (default 8)"},
    {"--overwrite", "-y", nullptr, overwriteRule<OVERWRITE_YES>(), kWriters,
     "overwrite an existing output without asking"},
    {"--no-overwrite", "-n", nullptr, overwriteRule<OVERWRITE_NO>(), kWriters,
     "never overwrite an existing output"},
    {"--quiet", "-q", nullptr, into<&Job::quiet>(), FOR(CMD_RENDER),
     "no progress and no summary on standard error"},
    {"--progress", nullptr, nullptr, into<&Job::progress>(), FOR(CMD_RENDER),
     "a progress line per second even when standard error is not a terminal (on a "
     "terminal the line is always shown, live)"},
    {"--ident", nullptr, "TEXT", into<&Job::ident>(), FOR(CMD_PACK_WIPE),
     "the new plug-in's identification text (default \"$Id: NAME packed from PICTURE $\")"},
    {"--description", nullptr, "TEXT", into<&Job::description>(), FOR(CMD_PACK_WIPE),
     "what the new plug-in looks like, for fxhost info (default: says it is packed from "
     "PICTURE)"},
    {"--video-codec", "-c:v", "CODEC", into<&Job::videoCodec>(), FOR(CMD_RENDER),
     "a media output's video codec, by FFmpeg's encoder name (dvvideo, prores_ks, dnxhd, "
     "ffv1, libx264...); default A's, with its untouched frames copied"},
    // The encoder's options, in FFmpeg's form; the last stands for every other.
    {"-b:v", nullptr, "RATE", encoderOption(), FOR(CMD_RENDER),
     "the -c:v encoder's bit rate (50M, 8000k)"},
    {"-q:v", nullptr, "Q", encoderOption(), FOR(CMD_RENDER),
     "its fixed quality scale, where it has one (mjpeg, mpeg2video: 1 best)"},
    {"-g", nullptr, "N", encoderOption(), FOR(CMD_RENDER), "frames in a group of pictures"},
    {"-profile:v", nullptr, "PROFILE", encoderOption(), FOR(CMD_RENDER),
     "its profile (prores_ks: proxy, lt, standard, hq; libx264: high422...)"},
    {"-pix_fmt", nullptr, "FORMAT", encoderOption(), FOR(CMD_RENDER),
     "its pixel format (yuv422p10le, yuv420p...); default A's where the encoder takes it"},
    {"-x264-params", nullptr, "K=V:K=V", encoderOption(), FOR(CMD_RENDER),
     "libx264's own settings"},
    {"-OPTION:v", nullptr, "VALUE", encoderOption(), FOR(CMD_RENDER),
     "any other option of the encoder (-crf:v 18, -preset:v fast, -flags:v +ildct; ffmpeg -h "
     "encoder=CODEC lists them). An option the encoder does not have is a usage error"},
    {"--audio-codec", "-c:a", "CODEC", into<&Job::audioCodec>(), FOR(CMD_RENDER),
     "a media output's audio codec, by FFmpeg's encoder name (pcm_s16le, pcm_s24le, aac, "
     "flac...); default A's, which the output's container must hold"},
    {"-b:a", nullptr, "RATE", into<&Job::audioBitRate>(), FOR(CMD_RENDER),
     "the audio encoder's bit rate, where it has one (192k)"},
    {"--audio-fade", nullptr, "CURVE", into<&Job::audioFade>(), FOR(CMD_RENDER),
     "how a transition's audio crosses over: linear (default) or equal-power"},
    {"--plan",
     nullptr,
     "[=json]",
     {OPTION_OPTIONAL, setField<&Job::plan>},
     FOR(CMD_RENDER),
     "into a media file: print what the render would do (the output's streams, the frames "
     "copied, rendered and re-encoded, and why) and write nothing; --plan=json the same as "
     "JSON"},
    {"--field-order", nullptr, "ORDER", into<&Job::fieldOrder>(), kTimed | FOR(CMD_SHEET),
     "take media clips that state no field order, or progressive ones, as interlaced: "
     "tff (top field first) or bff"},
    {"--engine", nullptr, "NAME", into<&Job::engine>(), kAllCommands,
     "what renders: plugin (the i386 plug-in, through qemu-i386 where the machine needs "
     "it), native (the same plug-in's picture code built for this machine; fieldfx's own "
     "plug-ins only, others still run as themselves) or auto (default, or $FXHOST_ENGINE: "
     "the plug-in where i386 runs natively, else native)"},
    {"--help", "-h", nullptr, into<&Job::help>(), kAllCommands,
     "this help, or a command's (fxhost render --help)"},
    // Not for users (no help): the media front hands an engine its clips as
    // descriptors, under the names the user gave them.
    {"--input-fd", nullptr, "FD=NAME", {OPTION_LIST, setInputFd}, kTimed | FOR(CMD_SHEET), nullptr},
};

// Kept apart from the notes because commandHelp prints it as well, for the commands in kTimed.
const char kTimes[] =
    "Times: seconds (1.5), frames (12f) or [HH:]MM:SS[.frac] (01:30, 0:00:02.5).\n";

const char kNotes[] =
    "Clips are media files (any that FFmpeg's libraries read: DV, MXF, ProRes, DNxHD,\n"
    "FFV1, H.264...) or YUV4MPEG2, 4:2:2 8-bit, interlaced (It or Ib), '-' for a pipe.\n"
    "A render into a media file copies every frame outside the span as it was when the\n"
    "output takes A's codec (the default), and carries A's audio, then B's, crossfaded\n"
    "over the span. PLUGIN is a path, a file name (fx2_fly.so) or a short name (fly).\n"
    "Options may come before or after the command, as --name VALUE or --name=VALUE;\n"
    "words after -- are never options.\n"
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
    "or given twice, a missing or malformed value, too few or too many words, an\n"
    "unknown -c:v codec or an option or value its encoder does not take);\n"
    "128+N stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE) before the output\n"
    "was in place.\n";

std::string optionNames(const OptionDecl* o)
{
    // Four blanks stand in for "-o, ", so that long names line up whether or not there is a
    // two-character short one.
    std::string s = o->shortName ? std::string(o->shortName) + ", " : "    ";
    s += o->longName;
    // An optional value is joined on without a blank, "--plan[=json]", because it is accepted only
    // after '='; a separate word would be read as a word of the command.
    if (o->value)
        s += (o->dest.kind == OPTION_OPTIONAL ? "" : " ") + std::string(o->value);
    return s;
}

// The options a set of commands takes, one per entry, help wrapped beside them.
std::string optionsHelp(unsigned commands)
{
    std::string s;
    for (const OptionDecl& o : kOptions) {
        // An option without help text stays out of the listing but is still parsed.
        if (!(o.commands & commands) || !o.help)
            continue;
        const std::string names = "  " + optionNames(&o);
        const std::string indent(26, ' ');
        // The help is wrapped with 26 blanks before it, and the names are then laid over the first
        // of them: "  -o, --output PATH" has 19 characters and fits. With -c:v the names come to
        // 27, so they get a line of their own. The strict comparison leaves at least one blank
        // between names and help.
        std::string help = hostTextWrapped(o.help, indent);
        if (names.size() < indent.size())
            help.replace(0, names.size(), names);
        else
            help = names + "\n" + help;
        s += help;
    }
    return s;
}

// The usage line and the commands; all of it with the options and notes.
}  // namespace

// The brief form stops after the commands; parseCommandLine prints it when it is given no command.
std::string generalHelp(bool brief)
{
    std::string s = "usage: fxhost COMMAND [options]\n\ncommands:\n";
    for (const CommandDecl& c : kCommands) {
        const std::string use = std::string("  ") + c.name + (*c.words ? " " : "") + c.words;
        // Summaries start at column 24: "  info PLUGIN" has 13 characters and gets 11 blanks. A
        // usage of 24 or more puts its summary on the next line.
        s += use +
             (use.size() < 24 ? std::string(24 - use.size(), ' ') : "\n" + std::string(24, ' ')) +
             c.summary + "\n";
    }
    if (brief)
        return s + "\n'fxhost --help' tells the options, 'fxhost COMMAND --help' more of each.\n";
    return s + "\n'fxhost COMMAND --help' tells more of each.\n\noptions:\n" +
           optionsHelp(kAllCommands) + "\n" + kTimes + kNotes + "\n" + kExitStatus;
}

// The command must be a valid index, not the negative value that means "none": it indexes the
// table and is shifted by FOR().
std::string commandHelp(int command)
{
    const CommandDecl& c = kCommands[command];
    return std::string("usage: fxhost ") + c.name + (*c.words ? " " : "") + c.words +
           " [options]\n\n" + c.help + "\noptions:\n" + optionsHelp(FOR(command)) + "\n" +
           (kTimed & FOR(command) ? kTimes : "") + kExitStatus;
}

namespace {

// Stores the message even when silent, so the caller can still read it from o->error, and returns
// kUsageError so that a check can refuse in one statement.
int usageError(CommandLine* o, const std::string& message)
{
    o->error = message;
    // The hint names the command once it is known ("see fxhost render --help"), else it points to
    // the general help. The temporary string behind c_str() lives until the fprintf call is done.
    if (!o->silent)
        fprintf(stderr, "fxhost: %s (see fxhost %s--help)\n", message.c_str(),
                o->command >= 0 ? (std::string(kCommands[o->command].name) + " ").c_str() : "");
    return kUsageError;
}

// An exact name wins over the "-NAME:v" form. Otherwise "-c:v", the short name of --video-codec,
// would be handed to the encoder as an option called "c". Returns null for an unknown name.
const OptionDecl* findOption(const std::string& name)
{
    const OptionDecl* generic = nullptr;
    for (const OptionDecl& o : kOptions) {
        if (name == o.longName || (o.shortName && name == o.shortName))
            return &o;
        if (!strcmp(o.longName, "-OPTION:v"))
            generic = &o;
    }
    // -NAME:v: an option of the video encoder.
    const bool encoder =
        name.size() > 3 && name[1] != '-' && name.compare(name.size() - 2, 2, ":v") == 0;
    // The conditions above want at least one character between '-' and ":v", and a single dash, so
    // "-:v" and "--crf:v" stay unknown.
    return encoder ? generic : nullptr;
}

}  // namespace

// Returns 0 with the job filled or help asked for, else kUsageError. o->command must come in
// negative, since it is assigned only when a name matches. Setters run late because an option may
// stand before the command, and whether the command takes it cannot be told until then. After a
// refusal the job may be partly filled.
int parseCommandLine(int argc, char** argv, CommandLine* o)
{
    // An option as found, waiting for its setter. The name is kept as typed, so that messages show
    // "-o" or "--output" as the user wrote it.
    struct Given {
        const OptionDecl* decl;
        std::string name, value;
    };
    std::vector<Given> given;
    std::vector<std::string> words;
    // The first error ends the scan but is reported later, so that a help request seen before it
    // still wins: "--help --bogus" shows help, "--bogus --help" is an error.
    std::string error;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" is a word, since it names a pipe, and so is an empty argument. After "--"
        // words that begin with a dash are taken as they are.
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        // Only names with two dashes are split at '='. For the others npos makes substr keep the
        // whole argument, so "-g=12" is looked up as it stands and not found.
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
        // "--at=3" is met here. An empty text after '=' is passed on, for the setter or a later
        // check to judge.
        if (decl->value && eq != std::string::npos) {
            g.value = a.substr(eq + 1);
        } else if (decl->value && decl->dest.kind != OPTION_OPTIONAL) {
            if (i + 1 >= argc) {
                error = name + " needs a value (" + decl->value + ")";
                break;
            }
            // The next argument is taken whatever it looks like, even with a leading dash; that is
            // how "-o -" reaches the output.
            g.value = argv[++i];
        } else if (eq != std::string::npos) {
            // Reached by a switch written with '='. An optional option without one falls through
            // all the branches and keeps its empty value.
            error = name + " takes no value";
            break;
        }
        // Set during the scan because the setters run only after the command and its words have
        // been checked, and "fxhost render --help" has to work without clips.
        if (!strcmp(decl->longName, "--help"))
            o->job.help = true;
        given.push_back(g);
    }
    std::vector<std::string> positional;  // the words after the command
    if (!words.empty()) {
        o->commandWord = words[0];
        for (int c = 0; c < CMD_COUNT; ++c)
            if (words[0] == kCommands[c].name)
                o->command = c;
        // "help render" drops the first word and looks up the next. With nothing after it the
        // command stays negative and the general help is meant; with an unknown name, commandWord
        // now holds that name for the error message.
        if (words[0] == "help" && o->command < 0) {  // fxhost help [COMMAND]
            o->job.help = true;
            words.erase(words.begin());
            if (!words.empty())
                o->commandWord = words[0];
            for (int c = 0; c < CMD_COUNT && !words.empty(); ++c)
                if (words[0] == kCommands[c].name)
                    o->command = c;
        }
        positional.assign(words.begin() + (o->command >= 0 && !words.empty() ? 1 : 0), words.end());
    }
    // Comes before the error, word count and output checks, so help is not refused for what is
    // missing. Help with an unknown command goes on, to be reported below.
    if (o->job.help && (o->command >= 0 || words.empty()))
        return 0;
    if (!error.empty())
        return usageError(o, error);
    // No command at all: the brief help is printed in place of a one-line message, and o->error is
    // left as it was.
    if (words.empty()) {
        if (!o->silent)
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
    const int n = (int)positional.size();
    if (n < c.minWords || n > c.maxWords) {
        std::string extra;
        // The first word beyond the limit is named: "render p a b c" has four words where three
        // are allowed, and positional[3] is "c".
        if (n > c.maxWords)
            extra = "; '" + positional[c.maxWords] + "' is one word too many";
        return usageError(o, c.wordsWanted + extra);
    }
    // The words mean different things here: pack-wipe has a picture and a name, the others a
    // plug-in and then clips. list and demo have no words, and the test of n keeps begin() + 1
    // within the vector.
    if (o->command == CMD_PACK_WIPE) {
        o->job.picture = positional[0];
        o->job.packName = positional[1];
    } else if (n > 0) {
        o->job.plugin = positional[0];
        o->job.clips.assign(positional.begin() + 1, positional.end());
    }
    // Setters run in the order typed. Repeats are compared by row, not by name, so "-o a --output
    // b" is caught. Switches and --plan may be repeated; for --plan the last one counts.
    for (size_t i = 0; i < given.size(); ++i) {
        const OptionDecl* decl = given[i].decl;
        if (!(decl->commands & FOR(o->command)))
            return usageError(o, std::string(c.name) + " does not take " + given[i].name);
        // Each option once, but a list's, which each adds to.
        for (size_t j = 0; j < i && decl->dest.kind == OPTION_VALUE; ++j)
            if (given[j].decl == decl)
                return usageError(o, given[i].name + " given twice ('" + given[j].value +
                                         "' and '" + given[i].value + "')");
        if (!decl->dest.set(given[i].name, given[i].value, &o->job, &error))
            return usageError(o, error);
    }
    // Runs after the setters, so an output given as an empty text counts as missing too.
    if ((kWriters & FOR(o->command)) && o->command != CMD_DEMO && o->command != CMD_PACK_WIPE &&
        o->job.output.empty())
        return usageError(o, std::string(c.name) + " needs an output: -o " +
                                 (o->command == CMD_RENDER ? "OUT (or -o - for standard output)"
                                                           : "PICTURE.png"));
    // Checked once all the options are in, because -c:v may be typed after the encoder options
    // that need it.
    for (const Given& g : given)
        if (g.decl->dest.set == setEncoderOption && o->job.videoCodec.empty())
            return usageError(o, encoderOptionWithoutCodec(g.name));
    if (o->command == CMD_FRAME && !o->job.at.given)
        return usageError(o, "frame needs the time of the frame: --at TIME");
    if (o->command == CMD_PACK_WIPE) {
        // What pack-wipe is given is checked before anything is read: an empty
        // option is a missing value, not the default.
        for (const Given& g : given)
            if (g.decl->value && g.value.empty())
                return usageError(o, g.name + " needs a value (" + g.decl->value + "), not ''" +
                                         (!strcmp(g.decl->longName, "--output")
                                              ? "; leave -o out for the current folder"
                                              : ""));
        // For other writers "-" is standard output; here the output is a folder, so it is refused
        // rather than taken as a folder's name.
        if (o->job.output == "-")
            return usageError(o, "pack-wipe writes a plug-in into a folder: -o DIR, not -o - "
                                 "(standard output)");
        if (o->job.picture.empty())
            return usageError(o, "pack-wipe needs a picture: a PGM or PNG file, or '-' for "
                                 "standard input");
        // Empty texts given by the user were refused above, so an empty ident or description here
        // means the option was left out.
        if (!packArgumentsValid(o->job.packName, o->job.ident, o->job.description, &error))
            return usageError(o, error);
    }
    return 0;
}
