/*
 * Writes and reads the text messages that the front and an engine exchange around a span. Each
 * span...Text function builds a message that the matching spanRead... function takes apart, so the
 * two must change together. The plug-in message and its answer open with the version line; the
 * shape message follows on the same stream without one. A message ends at a closing word (check,
 * ready, refused or render), where its reader stops and leaves the rest of the descriptor alone.
 */
#include "fxhost/job/spanwire.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

const char kSpanProtocolArg[] = "--span-protocol";

namespace {

const char kVersionLine[] = "fxhost-span 1";

// Keeps a value on one line, since a newline ends a line of the protocol. The backslash is doubled
// so that a literal backslash followed by n comes back as those two characters.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    // A backslash takes the next character with it: n becomes a newline, anything else stands for
    // itself. A lone backslash at the end of the text is kept.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    return out;
}

// A line without its '\n', a byte at a time: 1, or 0 at the end, -1 for a
// failed read or a line that never ends.
int readLine(int fd, std::string* line)
{
    line->clear();
    for (;;) {
        char c;
        // Reading ahead into a buffer would swallow bytes that follow the message, such as the
        // frames after an answer.
        const ssize_t n = read(fd, &c, 1);
        // A signal can interrupt the read before a byte arrives; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // An end in the middle of a line is a failure, while an end before its first byte is the
        // plain end below.
        if (n < 0 || (n == 0 && !line->empty()) || line->size() > kY4mMaxLine)
            return -1;
        if (n == 0)
            return 0;
        if (c == '\n')
            return 1;
        *line += c;
    }
}

// The line's word and the rest after one space.
void splitLine(const std::string& line, std::string* word, std::string* rest)
{
    // Only the first space splits, so names and paths may contain spaces. A line without one is
    // all word, with an empty rest.
    const size_t space = line.find(' ');
    *word = line.substr(0, space);
    *rest = space == std::string::npos ? "" : line.substr(space + 1);
}

// The side names the sender in the message, which tells a line of another version apart from no
// line at all.
bool readVersion(int fd, const char* side, std::string* error)
{
    std::string line;
    const int got = readLine(fd, &line);
    if (got == 1 && line == kVersionLine)
        return true;
    *error = std::string("the span protocol: ") + side +
             (got == 1 ? " speaks another version: " + printableText(line) : " sent nothing");
    return false;
}

// Returns false in every case, so that a reader can fill the error and leave in one statement.
bool malformed(const std::string& line, std::string* error)
{
    *error = "the span protocol: unexpected line: " + printableText(line);
    return false;
}

}  // namespace

std::string spanPluginText(const SpanPlugin* plugin)
{
    std::string text = std::string(kVersionLine) + "\nplugin " + escaped(plugin->path) + "\nname " +
                       escaped(plugin->name) + "\n";
    // The '=' isn't escaped, so a setting's name must not contain one; its value may.
    for (const ParamSetting& s : plugin->settings)
        text += "set " + escaped(s.name) + "=" + escaped(s.value) + "\n";
    return text + "check\n";
}

std::string spanAnswerText(const SpanAnswer* answer)
{
    std::string text = std::string(kVersionLine) + "\nengine " + answer->engine + "\n";
    // A refusal closes the message in place of the plugin and ready lines, and the reader stops at
    // it.
    if (!answer->refused.empty())
        return text + "refused " + escaped(answer->refused) + "\n";
    return text + "plugin " + (answer->transition ? "transition " : "effect ") +
           escaped(answer->pluginName) + "\nready\n";
}

std::string spanShapeText(const SpanShape* shape)
{
    // The first ten characters of the header line, "YUV4MPEG2 ", are dropped here and put back by
    // spanReadShape before it parses the fields.
    std::string text = "frames " + std::to_string(shape->frames) + "\nshape " +
                       y4mHeaderLine(&shape->info).substr(10) + "\n";
    // The whole frame is told by leaving the line out, because parseClipRect refuses a width of 0.
    if (shape->clip.width > 0)
        text += "clip " + std::to_string(shape->clip.x) + "," + std::to_string(shape->clip.y) +
                "," + std::to_string(shape->clip.width) + "," + std::to_string(shape->clip.height) +
                "\n";
    text += "a " + escaped(shape->nameA) + "\n";
    if (shape->transition)
        text += "b " + escaped(shape->nameB) + "\n";
    return text + (shape->transition ? "render\n" : "render effect\n");
}

bool spanReadPlugin(int fd, SpanPlugin* plugin, std::string* error)
{
    *plugin = SpanPlugin();
    if (!readVersion(fd, "the front", error))
        return false;
    std::string line, word, rest;
    while (readLine(fd, &line) == 1) {
        splitLine(line, &word, &rest);
        // The message is complete only with a path; the name and the settings may be missing.
        if (word == "check")
            return !plugin->path.empty() || malformed(line, error);
        if (word == "plugin")
            plugin->path = unescaped(rest);
        else if (word == "name")
            plugin->name = unescaped(rest);
        else if (word == "set" && rest.find('=') != std::string::npos) {
            // The split comes before the unescaping and at the first '=', so "a=b=c" is the name a
            // with the value b=c.
            const size_t eq = rest.find('=');
            plugin->settings.push_back(
                {unescaped(rest.substr(0, eq)), unescaped(rest.substr(eq + 1))});
        } else
            return malformed(line, error);
    }
    *error = "the span protocol: the front ended before its check";
    return false;
}

bool spanReadAnswer(int fd, SpanAnswer* answer, std::string* error)
{
    *answer = SpanAnswer();
    if (!readVersion(fd, "the engine", error))
        return false;
    std::string line, word, rest;
    while (readLine(fd, &line) == 1) {
        splitLine(line, &word, &rest);
        if (word == "ready")
            return true;
        // Taken as it stands, as spanAnswerText writes it without escaping.
        if (word == "engine") {
            answer->engine = rest;
        } else if (word == "refused") {
            // A refusal is still an answer read in full, hence true; the caller has to look at
            // refused to learn of it.
            answer->refused = unescaped(rest);
            return true;
        } else if (word == "plugin") {
            std::string kind;
            // The rest is split once more: "transition fx2_fly" gives the kind and the name, which
            // is unescaped only afterwards.
            splitLine(rest, &kind, &answer->pluginName);
            answer->pluginName = unescaped(answer->pluginName);
            if (kind != "transition" && kind != "effect")
                return malformed(line, error);
            answer->transition = kind == "transition";
        } else {
            return malformed(line, error);
        }
    }
    *error = "the span protocol: the engine ended before its answer";
    return false;
}

int spanReadShape(int fd, SpanShape* shape, std::string* error)
{
    *shape = SpanShape();
    std::string line, word, rest;
    bool first = true, sized = false;
    for (;;) {
        const int got = readLine(fd, &line);
        // Ending before any line means that no span comes. After the first line the same end is a
        // failure.
        if (got == 0 && first)
            return 0;
        if (got != 1) {
            *error = "the span protocol: the front ended before the span";
            return -1;
        }
        first = false;
        splitLine(line, &word, &rest);
        // The bare word means a transition, and "effect" after it an effect; any other rest falls
        // through and is refused as an unknown line.
        if (word == "render" && (rest.empty() || rest == "effect")) {
            shape->transition = rest.empty();
            // A span needs a shape line that parsed and at least one frame, whatever order the
            // lines came in.
            if (!sized || shape->frames <= 0) {
                malformed(line, error);
                return -1;
            }
            return 1;
        }
        bool ok = true;
        if (word == "frames") {
            char* end = nullptr;
            shape->frames = strtoll(rest.c_str(), &end, 10);
            // The whole rest must be a number. The test for empty is needed because strtoll then
            // stops at once on the terminating zero, which would look like success.
            ok = !rest.empty() && *end == 0;
        } else if (word == "shape") {
            ok = y4mParseHeader("YUV4MPEG2 " + rest, &shape->info, error);
            sized = ok;
        } else if (word == "clip") {
            ok = parseClipRect(rest, &shape->clip, error);
        } else if (word == "a") {
            shape->nameA = unescaped(rest);
        } else if (word == "b") {
            shape->nameB = unescaped(rest);
        } else {
            ok = false;
        }
        if (!ok) {
            // This replaces the message a parser may have left with one that quotes the line.
            malformed(line, error);
            return -1;
        }
    }
}
