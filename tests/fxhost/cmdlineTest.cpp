// The command line as a table: the words given, and the job they make or the
// usage error they are.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "fxhost/cmdline/cmdline.h"

namespace {

// Feeds lists of words to parseCommandLine and compares what comes back: the filled job for rows
// that must parse, the status and the start of the error text for rows that must not. Each row
// goes through parse, which builds an argv as main gets it and returns the status and the
// CommandLine together. A fresh result for each call keeps a row from seeing options of the one
// before. Most rows are built on one complete render command, so that only the option under test
// can make them pass or fail.
struct Parsed {
    int status;
    CommandLine line;
};

// Takes the words by value, since it adds to them and lends writable pointers to them. Those
// pointers end with this call, so the checks read only what the CommandLine holds.
Parsed parse(std::vector<std::string> words)
{
    // The program name goes in before the pointers are taken; inserting later could move the
    // strings and leave argv dangling.
    words.insert(words.begin(), "fxhost");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    // The closing null follows main's convention and is not counted: the count passed on is
    // words.size(), program name included.
    argv.push_back(nullptr);
    Parsed p;
    p.line.silent = true;
    p.status = parseCommandLine((int)words.size(), argv.data(), &p.line);
    return p;
}

// Makes the label of a row in failure messages. A space goes before each word, so an empty last
// word shows only as a trailing space.
std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words)
        line += " " + w;
    return line;
}

// A whole render command, valid as it stands; the first row of the good table parses it alone to
// check the defaults.
const std::vector<std::string> kRender = {"render", "fly", "a.mov", "b.mov", "-o", "out.mov"};

// Appends the options after the output: render({"-g", "5"}) parses as render fly a.mov b.mov -o
// out.mov -g 5.
std::vector<std::string> render(std::vector<std::string> options)
{
    std::vector<std::string> words = kRender;
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

struct Good {
    std::vector<std::string> words;
    // Runs only after a parse with status 0, on a job that lives until the end of that row's turn
    // in the loop.
    std::function<void(const Job*)> check;
};

TEST(CommandLine, EachOptionSetsItsTypedField)
{
    const Good rows[] = {
        {render({}),
         [](const Job* j) {
             EXPECT_EQ(j->plugin, "fly");
             EXPECT_EQ(j->clips, (std::vector<std::string>{"a.mov", "b.mov"}));
             EXPECT_EQ(j->output, "out.mov");
             // From here the row pins the defaults: fade and engine have an unset value of their
             // own, so a job can tell no choice from a choice.
             EXPECT_FALSE(j->duration.given);
             EXPECT_EQ(j->fieldOrder, FIELD_ORDER_PROGRESSIVE);
             EXPECT_EQ(j->audioFade, AUDIO_FADE_UNSET);
             EXPECT_EQ(j->engine, ENGINE_UNSET);
             EXPECT_EQ(j->audioBitRate, 0);
             EXPECT_EQ(j->overwrite, OVERWRITE_ASK);
         }},
        {render({"--duration", "12f", "--offset=1.5"}),
         [](const Job* j) {
             EXPECT_TRUE(j->duration.given);
             // The time is kept as typed, with its unit: 12f stays text here and is not turned
             // into seconds.
             EXPECT_EQ(j->duration.text, "12f");
             EXPECT_TRUE(j->offset.given);
             EXPECT_EQ(j->offset.text, "1.5");
         }},
        {render({"--field-order", "tff"}),
         [](const Job* j) { EXPECT_EQ(j->fieldOrder, FIELD_ORDER_TOP_FIRST); }},
        {render({"--field-order=bff"}),
         [](const Job* j) { EXPECT_EQ(j->fieldOrder, FIELD_ORDER_BOTTOM_FIRST); }},
        {render({"--audio-fade", "equal-power"}),
         [](const Job* j) { EXPECT_EQ(j->audioFade, AUDIO_FADE_EQUAL_POWER); }},
        {render({"--audio-fade", "linear"}),
         [](const Job* j) { EXPECT_EQ(j->audioFade, AUDIO_FADE_LINEAR); }},
        {{"--engine", "native", "list"}, [](const Job* j) { EXPECT_EQ(j->engine, ENGINE_NATIVE); }},
        {render({"--engine", "plugin"}), [](const Job* j) { EXPECT_EQ(j->engine, ENGINE_PLUGIN); }},
        {render({"--engine=auto"}), [](const Job* j) { EXPECT_EQ(j->engine, ENGINE_AUTO); }},
        {render({"-b:a", "192k"}), [](const Job* j) { EXPECT_EQ(j->audioBitRate, 192000); }},
        {render({"-b:a", "1.5M"}), [](const Job* j) { EXPECT_EQ(j->audioBitRate, 1500000); }},
        {render({"-b:a", "256000"}), [](const Job* j) { EXPECT_EQ(j->audioBitRate, 256000); }},
        {{"sheet", "fly", "-o", "s.png", "--count", "64"},
         [](const Job* j) { EXPECT_EQ(j->tiles, 64); }},
        {{"sheet", "fly", "-o", "s.png", "--count=1"},
         [](const Job* j) { EXPECT_EQ(j->tiles, 1); }},
        {{"sheet", "fly", "-o", "s.png"}, [](const Job* j) { EXPECT_EQ(j->tiles, 8); }},
        {render({"--clip", "8,16,320,240"}),
         [](const Job* j) {
             // Four different numbers, so that two fields swapped by the parser would show.
             EXPECT_EQ(j->clip.x, 8);
             EXPECT_EQ(j->clip.y, 16);
             EXPECT_EQ(j->clip.width, 320);
             EXPECT_EQ(j->clip.height, 240);
         }},
        {render({"-y", "-q", "--progress"}),
         [](const Job* j) {
             EXPECT_EQ(j->overwrite, OVERWRITE_YES);
             EXPECT_TRUE(j->quiet);
             EXPECT_TRUE(j->progress);
         }},
        {render({"-n", "-n"}), [](const Job* j) { EXPECT_EQ(j->overwrite, OVERWRITE_NO); }},
        {render({"--set", "direction=reverse", "--set", "wear=a=b"}),
         [](const Job* j) {
             // An assertion that ends the check, because the lines below index the vector and
             // would read past a shorter one.
             ASSERT_EQ(j->settings.size(), 2u);
             EXPECT_EQ(j->settings[0].name, "direction");
             EXPECT_EQ(j->settings[0].value, "reverse");
             EXPECT_EQ(j->settings[1].name, "wear");
             // Only the first equals sign splits: wear=a=b gives the name wear and the value a=b.
             EXPECT_EQ(j->settings[1].value, "a=b");
         }},
        {render({"-c:v", "ffv1", "-g", "5", "-crf:v", "18", "-c:a", "flac"}),
         [](const Job* j) {
             EXPECT_EQ(j->videoCodec, "ffv1");
             EXPECT_EQ(j->audioCodec, "flac");
             // Four options were given but two are counted: -c:v and -c:a fill the codec fields
             // and do not join the encoder's options.
             ASSERT_EQ(j->encoderOptions.size(), 2u);
             EXPECT_EQ(j->encoderOptions[0].name, "g");
             // The stream suffix is dropped from the name, so -crf:v is stored as crf; the order
             // is that of the command line.
             EXPECT_EQ(j->encoderOptions[1].name, "crf");
             EXPECT_EQ(j->encoderOptions[1].value, "18");
         }},
        {render({"--input-fd", "4=a.mov", "--input-fd", "5=b=c.mov"}),
         [](const Job* j) {
             ASSERT_EQ(j->inputFds.size(), 2u);
             EXPECT_EQ(j->inputFds[0].fd, 4);
             EXPECT_EQ(j->inputFds[0].name, "a.mov");
             EXPECT_EQ(j->inputFds[1].fd, 5);
             // As with --set, the first equals sign ends the number and a later one belongs to the
             // name.
             EXPECT_EQ(j->inputFds[1].name, "b=c.mov");
         }},
        {{"frame", "fly", "--at", "0:01", "-o", "f.png", "--", "-a.mov"},
         [](const Job* j) {
             EXPECT_TRUE(j->at.given);
             // After the bare -- a word that starts with a dash is a clip, not an option.
             EXPECT_EQ(j->clips, std::vector<std::string>{"-a.mov"});
         }},
        {{"pack-wipe", "grey.pgm", "noise", "--ident", "x", "--description", "y"},
         [](const Job* j) {
             EXPECT_EQ(j->picture, "grey.pgm");
             EXPECT_EQ(j->packName, "noise");
             EXPECT_EQ(j->ident, "x");
             EXPECT_EQ(j->description, "y");
         }},
    };
    for (const Good& row : rows) {
        Parsed p = parse(row.words);
        // The trace holds to the end of the loop's body, so a failure inside the row's check also
        // names its words.
        SCOPED_TRACE(joined(row.words));
        // Stops before the check reads a job that a failed parse may have left half filled, and
        // prints the parser's own message.
        ASSERT_EQ(p.status, 0) << p.line.error;
        row.check(&p.line.job);
    }
}

struct Bad {
    std::vector<std::string> words;
    // Only the start of the error is compared, so the text may go on after it.
    const char* message;
};

// Rows sit just past a limit where there is one: 0 and 65 for --count, which takes 1 to 64. The
// row of twenty nines is larger than 64 bits hold, so a conversion that wraps or stops at the
// largest value must still refuse it.
TEST(CommandLine, MalformedValuesAreUsageErrorsNamingOptionAndValue)
{
    const Bad rows[] = {
        {render({"--field-order", "foo"}), "--field-order is tff or bff, not 'foo'"},
        {render({"--field-order", ""}), "--field-order is tff or bff, not ''"},
        {render({"--audio-fade", "foo"}), "--audio-fade is linear or equal-power, not 'foo'"},
        {{"--engine", "fast", "list"}, "--engine is plugin, native or auto, not 'fast'"},
        {render({"-b:a", "fast"}), "-b:a takes a bit rate (192k, 1.5M), not 'fast'"},
        {render({"-b:a", "0"}), "-b:a takes a bit rate (192k, 1.5M), not '0'"},
        {render({"-b:a", "192kk"}), "-b:a takes a bit rate (192k, 1.5M), not '192kk'"},
        {render({"-b:a", "-5k"}), "-b:a takes a bit rate (192k, 1.5M), not '-5k'"},
        {{"sheet", "fly", "-o", "s.png", "--count", "0"}, "--count takes 1 to 64 tiles, not '0'"},
        {{"sheet", "fly", "-o", "s.png", "--count", "65"}, "--count takes 1 to 64 tiles, not '65'"},
        {{"sheet", "fly", "-o", "s.png", "--count", "3x"}, "--count takes 1 to 64 tiles, not '3x'"},
        {{"sheet", "fly", "-o", "s.png", "--count", "99999999999999999999"},
         "--count takes 1 to 64 tiles, not '99999999999999999999'"},
        {render({"--duration", "1x"}),
         "--duration takes a time: seconds (1.5), frames (12f) or [HH:]MM:SS[.frac], not '1x'"},
        {render({"--clip", "1,2"}),
         "--clip takes X,Y,WIDTH,HEIGHT in pixels of the frame, not '1,2'"},
        {render({"--set", "=1"}), "--set takes NAME=VALUE, not '=1'"},
        {render({"--input-fd", "x=a.mov"}), "--input-fd takes FD=NAME, not 'x=a.mov'"},
        {render({"--input-fd", "4="}), "--input-fd takes FD=NAME, not '4='"},
        {render({"-y", "-n"}), "give -y or -n, not both"},
        {render({"--duration", "1", "--duration", "2"}), "--duration given twice ('1' and '2')"},
        {render({"-c:v", "ffv1", "-g", "1", "-g", "2"}), "-g given twice ('1' and '2')"},
        {render({"-g", "5"}), "-g is an option of the encoder that -c:v CODEC chooses"},
        {render({"--quiet=1"}), "--quiet takes no value"},
        {render({"--duration"}), "--duration needs a value (TIME)"},
        {render({"--count", "4"}), "render does not take --count"},
        {render({"--durration", "1"}), "unknown option --durration (did you mean --duration?)"},
        {{"rendr", "fly"}, "unknown command 'rendr' (did you mean render?)"},
        {{"render", "fly", "a.mov"}, "render needs an output: -o OUT"},
        {{"frame", "fly", "-o", "f.png"}, "frame needs the time of the frame: --at TIME"},
        {{"list", "fly"}, "list takes no plug-in or clip; 'fly' is one word too many"},
    };
    for (const Bad& row : rows) {
        Parsed p = parse(row.words);
        SCOPED_TRACE(joined(row.words));
        EXPECT_EQ(p.status, kUsageError);
        // Compares as many characters as the expected text has; an error shorter than that differs
        // too, so a cut message does not pass.
        EXPECT_EQ(p.line.error.compare(0, strlen(row.message), row.message), 0) << p.line.error;
    }
}

TEST(CommandLine, HelpSkipsTheChecks)
{
    // The same bad field order is a usage error in the table above. Here --help comes after it and
    // still wins, so the outcome can't be decided at the first bad value.
    Parsed p = parse({"render", "--field-order", "foo", "--help"});
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(p.line.job.help);
    EXPECT_EQ(p.line.command, CMD_RENDER);
}

TEST(CommandLine, HelpListsNoOptionWithoutHelp)
{
    // The option is parsed, as the good rows show, yet this help must not name it.
    EXPECT_EQ(generalHelp(false).find("--input-fd"), std::string::npos);
    EXPECT_NE(commandHelp(CMD_RENDER).find("--field-order ORDER"), std::string::npos);
}

}  // namespace
