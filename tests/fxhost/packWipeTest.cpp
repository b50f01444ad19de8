// pack-wipe's filler and command against a template made here from the slot
// declarations (the real template is exercised end to end by pack_wipe.sh).
#include "fxhost/packwipe/packwipe.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "matte/packedWipe.h"

namespace {

// Appends the word lowest byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34
// 12.
void appendWord(std::vector<uint8_t>* out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out->push_back((uint8_t)(word >> 8 * i));
}

// Appends `capacity` bytes, the mark followed by zeros. The mark's own terminator isn't copied, as
// the zeros already end it. The mark must not be longer than the capacity, or memcpy would write
// past the vector.
void appendSlot(std::vector<uint8_t>* out, const char* mark, size_t capacity)
{
    const size_t at = out->size();
    out->resize(at + capacity, 0);
    memcpy(out->data() + at, mark, strlen(mark));
}

// Filler, the pattern record (mark, decoded size, length 0, a pointer word), the
// stream, the ident and the description slots, and filler.
std::vector<uint8_t> makeTemplate()
{
    // The filler bytes, here and after the slots, are nonzero and differ from each other, so a
    // write outside a slot shows up when the whole template is compared.
    std::vector<uint8_t> t(100, 0x5A);
    appendSlot(&t, PACKED_MARK_PATTERN, sizeof(PackedPatternSlot::mark));
    appendWord(&t, MATTE_GRID_SIZE);
    // A length of 0 marks the record as still empty; packFill refuses a template with any other
    // value here.
    appendWord(&t, 0);
    // An arbitrary value that has to come through the filling unchanged.
    appendWord(&t, 0x12345678);
    appendSlot(&t, PACKED_MARK_STREAM, PACKED_STREAM_CAPACITY);
    // A single byte between two slots, so that a stream running even one byte over its capacity is
    // noticed.
    t.push_back(0x77);
    appendSlot(&t, PACKED_MARK_IDENT, PACKED_IDENT_CAPACITY);
    appendSlot(&t, PACKED_MARK_DESCRIPTION, PACKED_DESCRIPTION_CAPACITY);
    t.insert(t.end(), 50, 0xA5);
    return t;
}

// Offset of the first occurrence, or npos. The string is built from a range, so zero bytes don't
// end the search. Look for marks in the template rather than in a filled plug-in, where the stream
// and text marks have been overwritten; the offsets are the same in both.
size_t find(const std::vector<uint8_t>& bytes, const char* text)
{
    const std::string s(bytes.begin(), bytes.end());
    return s.find(text);
}

TEST(PackFill, FillsEverySlotAndNothingElse)
{
    const std::vector<uint8_t> t = makeTemplate();
    const std::vector<uint8_t> stream(PACKED_STREAM_CAPACITY, 0xEE);  // the largest that fits
    std::vector<uint8_t> plugin;
    std::string error;
    ASSERT_TRUE(packFill(t.data(), t.size(), stream, "$Id: x $", "Dark first.", &plugin, &error))
        << error;
    ASSERT_EQ(plugin.size(), t.size());

    // The expected plug-in is the template with only the permitted bytes changed by hand, so the
    // final comparison also proves that everything else was left alone.
    std::vector<uint8_t> expected = t;
    const size_t pattern = find(t, PACKED_MARK_PATTERN);
    // The length is stored lowest byte first: 0x012345 would be written 45 23 01. The fourth byte
    // keeps the template's 0, which is right for capacities below 2^24.
    expected[pattern + PACKED_PATTERN_LENGTH_AT] = PACKED_STREAM_CAPACITY & 0xFF;
    expected[pattern + PACKED_PATTERN_LENGTH_AT + 1] = PACKED_STREAM_CAPACITY >> 8;
    expected[pattern + PACKED_PATTERN_LENGTH_AT + 2] = PACKED_STREAM_CAPACITY >> 16;
    const size_t at = find(t, PACKED_MARK_STREAM);
    std::copy(stream.begin(), stream.end(), expected.begin() + at);
    const auto putText = [&](const char* mark, size_t capacity, const std::string& text) {
        const size_t slot = find(t, mark);
        // The whole slot is cleared before the text goes in, so no tail of a longer mark may
        // remain behind a short text.
        std::fill(expected.begin() + slot, expected.begin() + slot + capacity, 0);
        std::copy(text.begin(), text.end(), expected.begin() + slot);
    };
    putText(PACKED_MARK_IDENT, PACKED_IDENT_CAPACITY, "$Id: x $");
    putText(PACKED_MARK_DESCRIPTION, PACKED_DESCRIPTION_CAPACITY, "Dark first.");
    EXPECT_EQ(plugin, expected);
}

// Each case spoils one thing and leaves the others valid, and the expected part of the message
// shows that the intended check refused it, not another one.
TEST(PackFill, RefusesTemplatesThatDoNotMatchAndContentsThatDoNotFit)
{
    const std::vector<uint8_t> good = makeTemplate();
    const size_t stream = find(good, PACKED_MARK_STREAM);
    const size_t pattern = find(good, PACKED_MARK_PATTERN);
    const size_t ident = find(good, PACKED_MARK_IDENT);

    std::vector<uint8_t> noMark = good;
    noMark[ident] = 'F';
    std::vector<uint8_t> twice = good;
    appendSlot(&twice, PACKED_MARK_IDENT, PACKED_IDENT_CAPACITY);
    std::vector<uint8_t> smallerSlot = good;  // something after the mark inside the slot
    // The last byte of the stream slot. A slot counts as whole only if zeros follow the mark up to
    // the full capacity, which is how a template built with a smaller one is recognised.
    smallerSlot[stream + PACKED_STREAM_CAPACITY - 1] = 1;
    // The cut removes the ident and description marks as well, yet the message expected is the one
    // about the stream slot being incomplete.
    std::vector<uint8_t> cut(good.begin(), good.begin() + stream + 1000);
    std::vector<uint8_t> filled = good;
    filled[pattern + PACKED_PATTERN_LENGTH_AT] = 9;
    std::vector<uint8_t> otherSize = good;
    otherSize[pattern + PACKED_PATTERN_SIZE_AT] = 0;

    const std::vector<uint8_t> small(100, 1);
    const struct {
        const char* what;
        // Pointers to the vectors above, which have to outlive the table; the case's other
        // contents are held by value.
        const std::vector<uint8_t>* templ;
        std::vector<uint8_t> stream;
        std::string ident, description, message;
    } cases[] = {
        {"a mark missing", &noMark, small, "i", "d", "is not in it"},
        {"a mark twice", &twice, small, "i", "d", "more than once"},
        {"a slot smaller than its mark says", &smallerSlot, small, "i", "d", "not followed by"},
        {"a template cut short", &cut, small, "i", "d", "not followed by"},
        {"a filled pattern record", &filled, small, "i", "d", "not an empty one"},
        {"another grid size", &otherSize, small, "i", "d", "not an empty one"},
        {"a stream over the capacity", &good, std::vector<uint8_t>(PACKED_STREAM_CAPACITY + 1, 1),
         "i", "d", "does not fit"},
        {"no stream", &good, {}, "i", "d", "does not fit"},
        {"an ident with no room for its end", &good, small, std::string(PACKED_IDENT_CAPACITY, 'i'),
         "d", "too long: 256 bytes, at most 255"},
        {"a description too long", &good, small, "i", std::string(PACKED_DESCRIPTION_CAPACITY, 'd'),
         "too long"},
        {"a line break", &good, small, "i", "two\nlines", "control character"},
        {"an empty ident", &good, small, "", "d", "identification text is empty"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> plugin;
        std::string error;
        EXPECT_FALSE(packFill(c.templ->data(), c.templ->size(), c.stream, c.ident, c.description,
                              &plugin, &error))
            << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // The other side of the ident limit: the slot's 256 bytes include the ending zero, so 255
    // characters fit where 256 were refused.
    std::vector<uint8_t> plugin;
    std::string error;
    EXPECT_TRUE(
        packFill(good.data(), good.size(), small, std::string(255, 'i'), "d", &plugin, &error))
        << error;
}

// The name becomes part of a file name, fx2_<name>.so, so separators and dots must not get
// through. The long names mark the length limit: 26 letters and 6 digits, 32 characters, pass, and
// one more digit fails. Built-in names are well formed, so they need a check and message of their
// own.
TEST(PackName, LowerCaseLettersDigitsAndUnderscoreButNoBuiltInName)
{
    std::string error;
    for (const char* good : {"a", "my_wipe2", "0", "abcdefghijklmnopqrstuvwxyz012345"})
        EXPECT_TRUE(packNameValid(good, &error)) << good << ": " << error;
    for (const char* bad : {"", "Fly", "my-wipe", "a/b", "../x", "wipe.so", "a b",
                            "abcdefghijklmnopqrstuvwxyz0123456"}) {
        EXPECT_FALSE(packNameValid(bad, &error)) << bad;
        EXPECT_NE(error.find("lower-case letters, digits and '_'"), std::string::npos) << error;
    }
    for (const char* builtIn : {"fly", "swap1", "film", "pcube"}) {
        EXPECT_FALSE(packNameValid(builtIn, &error)) << builtIn;
        EXPECT_NE(error.find("built-in plug-in"), std::string::npos) << error;
    }
}

// The default texts end up inside the plug-in, so they carry the picture's file name but nothing
// of the folders above it.
TEST(PackTexts, DefaultsNameThePictureWithoutItsFolder)
{
    EXPECT_EQ(packDefaultIdent("leaves", "/home/me/pictures/leaves.png"),
              "$Id: leaves packed from leaves.png $");
    const std::string d = packDefaultDescription("/home/me/pictures/leaves.png");
    EXPECT_NE(d.find("packed from the picture leaves.png"), std::string::npos) << d;
    EXPECT_EQ(d.find("/home"), std::string::npos) << d;
    EXPECT_NE(d.find("darkest"), std::string::npos) << d;
}

// The command, in a folder of its own with a picture in it.
class PackWipeCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the name has to be a writable array, not a pointer
        // to a literal.
        char name[] = "/tmp/fxhost-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        dir = name;
        picture = dir + "/ramp.pgm";
        FILE* f = fopen(picture.c_str(), "wb");
        ASSERT_TRUE(f);
        fprintf(f, "P5 4 2 255\n");
        // Two rows, 0 80 160 240 above 10 90 170 250. All four corners differ, so a flipped or
        // transposed picture can't pass the corner checks.
        const uint8_t levels[8] = {0, 80, 160, 240, 10, 90, 170, 250};
        fwrite(levels, 1, 8, f);
        fclose(f);
        templ = makeTemplate();
        // These settings make a run succeed; each test then alters just what it is about.
        pack.picture = picture;
        pack.name = "ramp";
        pack.dir = dir;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so whatever the test or the command left is unlinked
        // first.
        for (const std::string& f : files())
            unlink((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    // Lists the folder for exact comparison, which also exposes a leftover temporary file with an
    // ordinary name. Names beginning with a dot are skipped, "." and ".." among them. readdir
    // promises no order, hence the sort; a folder that can't be opened gives an empty list.
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (const dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        if (d)
            closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    bool run(std::string* error)
    {
        std::string note;
        return packWipe(&pack, templ.data(), templ.size(), &note, error);
    }
    std::string dir, picture;
    std::vector<uint8_t> templ;
    PackWipe pack;
};

TEST_F(PackWipeCommand, WritesThePlugInWithTheStretchedGridCompressed)
{
    std::string error;
    ASSERT_TRUE(run(&error)) << error;
    const std::string path = dir + "/fx2_ramp.so";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // umask can be read only by setting it, so it is set to 0 and put straight back. With a mask
    // of 022 the expected mode is 0755, with 077 it is 0700.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);

    // One byte more than expected, so that a file that is too long gives a larger read count
    // instead of passing unnoticed.
    std::vector<uint8_t> plugin(templ.size() + 1);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    ASSERT_EQ(fread(plugin.data(), 1, plugin.size(), f), templ.size());
    fclose(f);
    const size_t pattern = find(templ, PACKED_MARK_PATTERN);
    const uint8_t* w = plugin.data() + pattern + PACKED_PATTERN_LENGTH_AT;
    // The top byte is widened before its shift, as shifting it into the sign bit of an int would
    // go wrong.
    const uLong length = w[0] | w[1] << 8 | w[2] << 16 | (uLong)w[3] << 24;
    std::vector<uint8_t> grid(MATTE_GRID_SIZE + 1);
    // In and out: the room available going in, the decoded size coming out. The spare byte in
    // `grid` lets a stream one byte too long show as a wrong size.
    uLongf size = grid.size();
    ASSERT_EQ(
        uncompress(grid.data(), &size, plugin.data() + find(templ, PACKED_MARK_STREAM), length),
        Z_OK);
    ASSERT_EQ(size, (uLongf)MATTE_GRID_SIZE);
    // 4 x 2 stretched: the corners are the picture's corners.
    EXPECT_EQ(grid[0], 0);
    // The end of the first row is the picture's top right, 240, and the last byte of the grid its
    // bottom right, 250.
    EXPECT_EQ(grid[MATTE_GRID_WIDTH - 1], 240);
    EXPECT_EQ(grid[MATTE_GRID_SIZE - 1], 250);
    // No ident was set, so the default one must have been filled in.
    EXPECT_NE(find(plugin, "$Id: ramp packed from ramp.pgm $"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"fx2_ramp.so", "ramp.pgm"}));
}

// The failures run one after another in the same folder, each setting being restored before the
// next is spoiled. The listing at the end thus covers them all: only the picture may remain, with
// no partial plug-in and no folder created for "nowhere".
TEST_F(PackWipeCommand, FailuresSayWhyAndLeaveNothingBehind)
{
    std::string error;
    pack.picture = dir + "/missing.pgm";
    EXPECT_FALSE(run(&error));
    EXPECT_NE(error.find("missing.pgm"), std::string::npos) << error;
    pack.picture = picture;

    pack.dir = dir + "/nowhere";
    EXPECT_FALSE(run(&error));
    EXPECT_NE(error.find("nowhere: cannot use the folder"), std::string::npos) << error;
    // A path that exists but is a file, to tell this refusal from that of a missing folder.
    pack.dir = picture;
    EXPECT_FALSE(run(&error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    pack.dir = dir;

    pack.name = "Ramp";
    EXPECT_FALSE(run(&error));
    pack.name = "ramp";
    pack.ident = std::string(300, 'x');
    EXPECT_FALSE(run(&error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    pack.ident.clear();
    // Comes last because the template, unlike the settings, isn't restored.
    templ.resize(templ.size() / 2);  // a template cut short
    EXPECT_FALSE(run(&error));
    EXPECT_NE(error.find("does not match"), std::string::npos) << error;
    EXPECT_EQ(files(), std::vector<std::string>{"ramp.pgm"});
}

// The old file is 3 bytes long with mode 0600, so its size shows whether the refusal left it
// alone, and its mode whether the replacement wrongly inherited the old permissions.
TEST_F(PackWipeCommand, ReplacesAnExistingPlugInOnlyWhenTold)
{
    const std::string path = dir + "/fx2_ramp.so";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("old", f);
    fclose(f);
    chmod(path.c_str(), 0600);
    std::string error;
    pack.overwrite = OVERWRITE_NO;
    EXPECT_FALSE(run(&error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);

    pack.overwrite = OVERWRITE_YES;
    ASSERT_TRUE(run(&error)) << error;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ((size_t)st.st_size, templ.size());
    EXPECT_EQ(st.st_mode & 0100, 0100u);  // executable, whatever the old file's mode
    EXPECT_EQ(files(), (std::vector<std::string>{"fx2_ramp.so", "ramp.pgm"}));
}

}  // namespace
