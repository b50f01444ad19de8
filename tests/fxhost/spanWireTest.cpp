// The span protocol between the media front and the engines: each message read
// back as written, awkward values included, and what is not the protocol refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fxhost/job/spanwire.h"

namespace {

// The text in a pipe, its writing end closed after it, for a reader to take.
int pipeOf(const std::string& text)
{
    // The whole text is written before anyone reads, on one thread: that works only while it fits
    // the pipe's buffer, since a longer one would block in write. On success the caller owns the
    // descriptor returned and closes it.
    int p[2];
    if (pipe(p) != 0 || write(p[1], text.data(), text.size()) != (ssize_t)text.size())
        return -1;
    // With no writer left, the reader meets end of file after the text. A message cut short then
    // ends the read instead of blocking it, and an empty text is an end of file at once.
    close(p[1]);
    return p[0];
}

TEST(SpanWire, PluginAndValuesRoundTrip)
{
    SpanPlugin sent;
    sent.path = "/plug-ins/with space/fx2_fly.so";
    sent.name = "fly";
    // The second value holds a backslash followed by the letter n, a real line break and an equals
    // sign. Reading it back must tell the first two apart and keep the equals sign as part of the
    // value.
    sent.settings = {{"direction", "reverse"}, {"odd", "a\\nb\nc=d"}};
    // A further line waits in the same pipe, so a reader that buffers past its own message would
    // swallow part of it.
    const int fd = pipeOf(spanPluginText(&sent) + "frames 3\n");
    SpanPlugin got;
    std::string error;
    ASSERT_TRUE(spanReadPlugin(fd, &got, &error)) << error;
    EXPECT_EQ(got.path, sent.path);
    EXPECT_EQ(got.name, sent.name);
    ASSERT_EQ(got.settings.size(), 2u);
    EXPECT_EQ(got.settings[1].name, "odd");
    EXPECT_EQ(got.settings[1].value, "a\\nb\nc=d");
    // Nothing beyond the message was taken.
    char next[7] = {};
    // Six bytes into a zeroed array of seven leave the terminator that the string comparison
    // needs.
    EXPECT_EQ(read(fd, next, 6), 6);
    EXPECT_STREQ(next, "frames");
    close(fd);
}

TEST(SpanWire, Answers)
{
    for (const bool refused : {false, true}) {
        SpanAnswer sent;
        sent.engine = "plugin (i386 through qemu-i386)";
        sent.transition = false;
        sent.pluginName = "fx1_film";
        if (refused)
            sent.refused = "direction is one of forward, reverse, not 'sideways'";
        const int fd = pipeOf(spanAnswerText(&sent));
        SpanAnswer got;
        std::string error;
        ASSERT_TRUE(spanReadAnswer(fd, &got, &error)) << error;
        close(fd);
        EXPECT_EQ(got.engine, sent.engine);
        // In the accepted round both are empty: an answer without a refusal must not gain one on
        // the way.
        EXPECT_EQ(got.refused, sent.refused);
        // A refusal need only carry the engine and the reason; the other two values are checked
        // for an acceptance alone.
        if (!refused) {
            EXPECT_FALSE(got.transition);
            EXPECT_EQ(got.pluginName, "fx1_film");
        }
    }
}

TEST(SpanWire, ShapeRoundTripAndNoSpan)
{
    SpanShape sent;
    sent.frames = 25;
    sent.info.width = 720;
    sent.info.height = 480;
    sent.info.rateNum = 30000;
    sent.info.rateDen = 1001;
    sent.info.order = FIELD_ORDER_BOTTOM_FIRST;
    sent.info.aspectNum = 8;
    sent.info.aspectDen = 9;
    sent.info.tags = "XCOLORRANGE=LIMITED";
    sent.clip = {8, 16, 320, 240};
    sent.nameA = "a clip.mov";
    sent.nameB = "b.mov";
    for (const bool transition : {true, false}) {
        sent.transition = transition;
        const int fd = pipeOf(spanShapeText(&sent));
        SpanShape got;
        std::string error;
        ASSERT_EQ(spanReadShape(fd, &got, &error), 1) << error;
        close(fd);
        EXPECT_EQ(got.transition, transition);
        EXPECT_EQ(got.frames, 25);
        // The picture's format is compared as one y4m header line instead of value by value.
        EXPECT_EQ(y4mHeaderLine(&got.info), y4mHeaderLine(&sent.info));
        EXPECT_EQ(got.clip.x, 8);
        EXPECT_EQ(got.clip.height, 240);
        EXPECT_EQ(got.nameA, "a clip.mov");
        // The second name is set in both rounds, but comes back only for a transition; otherwise
        // it must stay empty.
        EXPECT_EQ(got.nameB, transition ? "b.mov" : "");
    }
    // The front ended without a span.
    const int fd = pipeOf("");
    SpanShape got;
    std::string error;
    // Zero sets an input that ends before any line apart from a shape read (1) and a broken one
    // (-1).
    EXPECT_EQ(spanReadShape(fd, &got, &error), 0);
    close(fd);
}

TEST(SpanWire, NotTheProtocol)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "the front sent nothing"},
        {"fxhost-span 2\nplugin x\ncheck\n", "speaks another version: fxhost-span 2"},
        {"fxhost-span 1\ncheck\n", "unexpected line: check"},
        {"fxhost-span 1\nplugin x\nvalue 3\ncheck\n", "unexpected line: value 3"},
        {"fxhost-span 1\nplugin x\n", "the front ended before its check"},
    };
    for (const Case& c : cases) {
        const int fd = pipeOf(c.text);
        SpanPlugin got;
        std::string error;
        EXPECT_FALSE(spanReadPlugin(fd, &got, &error)) << c.text;
        // Each expected message is only a part of the error, so the words around it may differ.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
        close(fd);
    }
    for (const char* text :
         {"frames 0\nrender\n", "frames 2\nrender\n", "frames x\n", "frames 2\n"}) {
        const int fd = pipeOf(text);
        SpanShape got;
        std::string error;
        // Once a line has arrived, the end of the input is an error: "frames 2" alone gives -1,
        // not the 0 of an empty pipe.
        EXPECT_EQ(spanReadShape(fd, &got, &error), -1) << text;
        EXPECT_FALSE(error.empty()) << text;
        close(fd);
    }
}

}  // namespace
