// The pattern code of the compressed wipes, bound to a stream of this test's
// instead of a generated one: only a stream that decodes to the whole grid becomes
// the current grid. A damaged stream, or one that yields more or fewer bytes,
// leaves no grid, and the engine then fails the field as it does before the first
// open. (The sanitizer's leak check sees that the buffer of a failed decode goes.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "matte/alpha.h"
#include "matte/pattern.h"
#include "tests/support/TestPicture.h"

// The tests' wipe state, as an operator object keeps one.
static MatteContext wipeState;

// The binding: the stream the code decodes, set by each test.
static CompressedPattern boundPattern = {MATTE_GRID_SIZE, 0, nullptr};
const CompressedPattern* const patternStream = &boundPattern;
const int32_t patternVariant = MATTE_DECODED;

namespace {

std::vector<uint8_t> grid(size_t size)
{
    std::vector<uint8_t> g(size);
    for (size_t i = 0; i < size; ++i)
        g[i] = (uint8_t)(i % MATTE_GRID_WIDTH * 255 / (MATTE_GRID_WIDTH - 1));
    return g;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& data)
{
    uLongf length = compressBound(data.size());
    std::vector<uint8_t> stream(length);
    EXPECT_EQ(compress2(stream.data(), &length, data.data(), data.size(), 9), Z_OK);
    stream.resize(length);
    return stream;
}

void bind(const std::vector<uint8_t>& stream)
{
    boundPattern.streamLength = (uint32_t)stream.size();
    boundPattern.stream = stream.data();
}

// Whether the engine renders a field with the current grid; a field it refuses is
// left as it was.
bool engineRenders(void)
{
    TestPicture a = makePicture(64, 8, 1), b = makePicture(64, 8, 2);
    TestPicture out = makeFilledPicture(64, 8, 7), before = out;
    ImageView av = a.view(), bv = b.view(), ov = out.view();
    ImageRegion r = makeRegion(64, 8, 0, 0, 64, 8);
    const int32_t result = alphaWipe(&wipeState, 0, 25, 10, &av, &bv, &ov, &r, 0);
    EXPECT_EQ(result == 0, out.bytes != before.bytes);
    return result == 0;
}

class CompressedPattern_ : public ::testing::Test {
protected:
    void TearDown() override
    {
        patternRelease(&wipeState);
        alphaRelease(&wipeState);
    }
};

TEST_F(CompressedPattern_, AStreamOfTheWholeGridBecomesTheCurrentGrid)
{
    const std::vector<uint8_t> whole = grid(MATTE_GRID_SIZE);
    const std::vector<uint8_t> stream = compressed(whole);
    bind(stream);
    const uint8_t* decoded = patternDecode(&wipeState);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(patternGrid(&wipeState), decoded);
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + MATTE_GRID_SIZE), whole);
    EXPECT_TRUE(engineRenders());
}

// Each case follows a good decode, so a grid is current when the damaged stream
// comes: afterwards none is, and the next good stream brings one back.
TEST_F(CompressedPattern_, AFailedDecodeLeavesNoGridAndTheFieldFails)
{
    const std::vector<uint8_t> good = compressed(grid(MATTE_GRID_SIZE));
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> corrupted = good;
    corrupted[good.size() / 2] ^= 0x55;
    std::vector<uint8_t> badChecksum = good;
    badChecksum.back() ^= 1;
    std::vector<uint8_t> badHeader = good;
    badHeader[0] = 0x00;
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"truncated", truncated},
        {"a byte of the deflate data changed", corrupted},
        {"a wrong checksum", badChecksum},
        {"no zlib header", badHeader},
        {"empty", {}},
        {"one byte short of the grid", compressed(grid(MATTE_GRID_SIZE - 1))},
        {"one byte more than the grid", compressed(grid(MATTE_GRID_SIZE + 1))},
        {"a tenth of the grid", compressed(grid(MATTE_GRID_SIZE / 10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bind(good);
        ASSERT_NE(patternDecode(&wipeState), nullptr);
        ASSERT_TRUE(engineRenders());  // and keeps its matte for this size

        bind(c.stream);
        EXPECT_EQ(patternDecode(&wipeState), nullptr);
        EXPECT_EQ(patternGrid(&wipeState), nullptr);
        EXPECT_FALSE(engineRenders());
        patternRelease(&wipeState);  // close: nothing left to free
        EXPECT_EQ(patternGrid(&wipeState), nullptr);
    }
    bind(good);
    EXPECT_NE(patternDecode(&wipeState), nullptr);
    EXPECT_TRUE(engineRenders());
}

}  // namespace
