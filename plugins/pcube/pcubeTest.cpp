#include <gtest/gtest.h>

#include "plugins/pcube/pcube.h"
#include "plugins/pcube/pcubeReference.h"
#include "tests/transitions/TransitionCheck.h"

// What each direction value does, as seen from outside.
struct TurnInfo {
    const char* name;
    uint32_t direction;
    bool vertical;
    int32_t sign;
    bool incomingFirst;
};

static const TurnInfo kTurns[] = {
    {"up", PCUBE_UP, true, -1, false},
    {"right", PCUBE_RIGHT, false, +1, true},
    {"down", PCUBE_DOWN, true, +1, true},
    {"left", PCUBE_LEFT, false, -1, false},
};

TEST(PcubeGeometry, DirectionValuesPickTheirTurn)
{
    for (const TurnInfo& t : kTurns) {
        const PcubeTurn* turn = pcubeTurnFor(t.direction);
        EXPECT_EQ(turn, &pcubeTurns[t.direction]) << t.name;
        EXPECT_EQ(turn->vertical != 0, t.vertical) << t.name;
        EXPECT_EQ(turn->sign, t.sign) << t.name;
        EXPECT_EQ(turn->incomingFirst != 0, t.incomingFirst) << t.name;
    }
    // Compared unsigned: past left, and negative values, turn down.
    for (uint32_t value : {4u, 7u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(pcubeTurnFor(value), &pcubeTurns[PCUBE_DOWN]) << value;
}

// Angle and edge positions (down, up over 288 lines; right, left over 720 columns)
// for a span of 50, positions 0..50, from an independent double-precision
// computation. Both builds must agree with it, i386 and native alike.
static const int32_t kEdges[51][6] = {
    {0, -90, 0, 288, 0, 720},      {1, -86, 0, 287, 0, 719},      {2, -82, 1, 286, 3, 716},
    {3, -79, 2, 285, 6, 713},      {4, -75, 4, 283, 12, 707},     {5, -72, 7, 280, 17, 702},
    {6, -68, 10, 277, 26, 693},    {7, -64, 14, 273, 36, 683},    {8, -61, 18, 269, 45, 674},
    {9, -57, 23, 264, 58, 661},    {10, -54, 27, 260, 68, 651},   {11, -50, 33, 254, 84, 635},
    {12, -46, 40, 247, 101, 618},  {13, -43, 45, 242, 114, 605},  {14, -39, 53, 234, 133, 586},
    {15, -36, 59, 228, 148, 571},  {16, -32, 67, 220, 169, 550},  {17, -28, 76, 211, 190, 529},
    {18, -25, 83, 204, 207, 512},  {19, -21, 92, 195, 230, 489},  {20, -18, 99, 188, 248, 471},
    {21, -14, 109, 178, 272, 447}, {22, -10, 118, 169, 297, 422}, {23, -7, 126, 161, 316, 403},
    {24, -3, 136, 151, 341, 378},  {25, 0, 144, 144, 360, 360},   {26, 3, 151, 136, 378, 341},
    {27, 7, 161, 126, 403, 316},   {28, 10, 169, 118, 422, 297},  {29, 14, 178, 109, 447, 272},
    {30, 18, 188, 99, 471, 248},   {31, 21, 195, 92, 489, 230},   {32, 25, 204, 83, 512, 207},
    {33, 28, 211, 76, 529, 190},   {34, 32, 220, 67, 550, 169},   {35, 36, 228, 59, 571, 148},
    {36, 39, 234, 53, 586, 133},   {37, 43, 242, 45, 605, 114},   {38, 46, 247, 40, 618, 101},
    {39, 50, 254, 33, 635, 84},    {40, 54, 260, 27, 651, 68},    {41, 57, 264, 23, 661, 58},
    {42, 61, 269, 18, 674, 45},    {43, 64, 273, 14, 683, 36},    {44, 68, 277, 10, 693, 26},
    {45, 72, 280, 7, 702, 17},     {46, 75, 283, 4, 707, 12},     {47, 79, 285, 2, 713, 6},
    {48, 82, 286, 1, 716, 3},      {49, 86, 287, 0, 719, 0},      {50, 90, 288, 0, 720, 0},
};

TEST(PcubeGeometry, AngleAndEdgeFor720x288Span50)
{
    for (const auto& row : kEdges) {
        int32_t angle = 12345;
        ASSERT_EQ(pcubeTurnAngle(0, 50, row[0], &angle), 0);
        EXPECT_EQ(angle, row[1]) << "position " << row[0];
        EXPECT_EQ(pcubeEdgePosition(angle, 288, +1), row[2]) << "down, position " << row[0];
        EXPECT_EQ(pcubeEdgePosition(angle, 288, -1), row[3]) << "up, position " << row[0];
        EXPECT_EQ(pcubeEdgePosition(angle, 720, +1), row[4]) << "right, position " << row[0];
        EXPECT_EQ(pcubeEdgePosition(angle, 720, -1), row[5]) << "left, position " << row[0];
    }
}

TEST(PcubeGeometry, AngleEdgeCases)
{
    int32_t angle = 12345;
    // The position is used as it comes; only the span subtracts the start.
    ASSERT_EQ(pcubeTurnAngle(10, 60, 10, &angle), 0);
    EXPECT_EQ(angle, -54);
    // Truncation toward zero on both sides of 0: -90 + 1.8 and -90 + 180.9.
    ASSERT_EQ(pcubeTurnAngle(0, 100, 1, &angle), 0);
    EXPECT_EQ(angle, -88);
    ASSERT_EQ(pcubeTurnAngle(0, 100, 1005, &angle), 0);
    EXPECT_EQ(angle, 1719);
    // Multiply, divide, subtract: either other order is a degree off here.
    const int32_t ordered[][3] = {{10, 7, 36}, {33, 22, 30}, {39, 39, 90}};
    for (const auto& c : ordered) {
        ASSERT_EQ(pcubeTurnAngle(0, c[0], c[1], &angle), 0);
        EXPECT_EQ(angle, c[2]) << c[1] << " of " << c[0];
    }
    // A zero span has no angle.
    angle = 12345;
    EXPECT_EQ(pcubeTurnAngle(5, 5, 3, &angle), -1);
    EXPECT_EQ(angle, 12345);
    // Far beyond 32 bits: the processor's integer indefinite, not undefined behaviour.
    ASSERT_EQ(pcubeTurnAngle(0, 1, INT32_MAX, &angle), 0);
    EXPECT_EQ(angle, INT32_MIN);
    // An odd extent: the edge runs 0 .. 2 x half.
    EXPECT_EQ(pcubeEdgePosition(90, 201, +1), 200);
    EXPECT_EQ(pcubeEdgePosition(-90, 201, +1), 0);
}

TEST(PcubeGeometry, Shrink)
{
    struct Case {
        int32_t length, permille, result;
    };
    const Case cases[] = {{719, 0, 719},   {719, 61, 675}, {719, 99, 647},
                          {719, 100, 647}, {719, 1000, 0}, {-7, 100, -6}};
    for (const Case& c : cases)
        EXPECT_EQ(pcubeShrink(c.length, c.permille), c.result) << c.length << " " << c.permille;
}

// The perspective pass at edge 144 over 288 positions (a down turn of 288 lines
// halfway through, A = 0): e1 = e2 = 100 per mille. rows: a 720 x 288 picture,
// lines widened; otherwise its transpose turning right, columns heightened. The
// faces alone (strength 0) are the assembled picture that the pass widens.
TEST(PcubePerspective, WidensAboutTheCentreMostNextToTheEdge)
{
    struct Line {
        int32_t r, first, last;  // scratch segment [first, last] spread over 720 positions
    };
    const Line lines[] = {
        {0, 0, 719}, {143, 36, 683}, {144, 36, 683}, {200, 22, 697}, {287, 0, 719}};
    for (bool rows : {true, false}) {
        const int32_t w = rows ? 720 : 288, h = rows ? 288 : 720;
        const PcubeTurn* turn = pcubeTurnFor(rows ? PCUBE_DOWN : PCUBE_RIGHT);
        const TestPicture incoming = makePicture(w, h, 5), outgoing = makePicture(w, h, 6);
        TestPicture assembled = makePicture(w, h, 7), facesIncoming = incoming;
        TestPicture out = assembled, scratch = incoming, outgoingCopy = outgoing;
        ImageRegion r = makeRegion(w, h, 0, 0, (int16_t)w, (int16_t)h);
        ImageView iv = facesIncoming.view(), ov = outgoingCopy.view(), av = assembled.view();
        pcubeTurn(turn, 0, 50, 25, &iv, &ov, &av, &r, 0);
        ImageView sv = scratch.view(), outv = out.view();
        pcubeTurn(turn, 0, 50, 25, &sv, &ov, &outv, &r, 200);
        EXPECT_TRUE(regionEquals(scratch, assembled, r)) << "the snapshot";
        for (const Line& l : lines) {
            const int32_t n = l.last - l.first + 1;
            for (int32_t k = 0; k < 720; ++k) {
                const int32_t s = l.first + k * n / 720;
                const int32_t x = rows ? k : l.r, y = rows ? l.r : k;
                const int32_t sx = rows ? s : l.r, sy = rows ? l.r : s;
                ASSERT_EQ(out.luma(x, y), assembled.luma(sx, sy))
                    << (rows ? "line " : "column ") << l.r << " position " << k;
                if (x & 1) {  // the odd pixel writes its pair last
                    ASSERT_EQ(out.cb(x, y), assembled.cb(sx, sy)) << l.r << " position " << k;
                    ASSERT_EQ(out.cr(x, y), assembled.cr(sx, sy)) << l.r << " position " << k;
                }
            }
        }
    }
}

struct CubeFixture : ::testing::Test {
    TestPicture incoming, outgoing, out;
    ImageRegion region;
    TestPicture outBefore, outgoingBefore;

    void setUp(int32_t width, int32_t height, int16_t cx, int16_t cy, int16_t cw, int16_t ch)
    {
        incoming = makePicture(width, height, 1);
        outgoing = makePicture(width, height, 2);
        out = makePicture(width, height, 3);
        outBefore = out;
        outgoingBefore = outgoing;
        region = makeRegion(width, height, cx, cy, cw, ch);
    }

    void run(const TurnInfo& t, int32_t start, int32_t length, int32_t position, int32_t strength)
    {
        ImageView iv = incoming.view(), ov = outgoing.view(), outv = out.view();
        pcubeTurn(pcubeTurnFor(t.direction), start, length, position, &iv, &ov, &outv, &region,
                  strength);
    }

    // Along the turn / across it, counted from the region's corner, to absolute.
    PixelSource at(const TurnInfo& t, TestPicture* p, int32_t along, int32_t across)
    {
        return t.vertical ? PixelSource{p, region.x0 + across, region.y0 + along}
                          : PixelSource{p, region.x0 + along, region.y0 + across};
    }
};

TEST_F(CubeFixture, EndsShowOnePictureExactly)
{
    // Down and right start with the edge at 0 (all outgoing), up and left end there
    // (all incoming); a zero span shows the incoming picture for every turn.
    for (const TurnInfo& t : kTurns) {
        const bool startsAtZero = t.sign > 0;
        struct Case {
            int32_t start, length, position;
            bool incomingShown;
        };
        const Case cases[] = {{0, 50, startsAtZero ? 0 : 50, !startsAtZero}, {7, 7, 3, true}};
        for (const Case& c : cases) {
            setUp(64, 40, 8, 3, 48, 30);
            TestPicture expected = c.incomingShown ? incoming : outgoing;
            run(t, c.start, c.length, c.position, 200);
            EXPECT_TRUE(regionEquals(out, expected, region))
                << t.name << " position " << c.position;
            EXPECT_TRUE(outsideUnchanged(out, outBefore, region)) << t.name;
            EXPECT_EQ(outgoing.bytes, outgoingBefore.bytes) << t.name;
        }
    }
}

TEST_F(CubeFixture, FirstFaceFillsTheRegionAtTheFarEnd)
{
    // Up and left at the start, down and right at the end: the edge at 2 x half.
    for (const TurnInfo& t : kTurns) {
        const int32_t position = t.sign < 0 ? 0 : 50;
        for (int32_t along : {20, 201}) {
            const int32_t across = 30;
            if (t.vertical)
                setUp(64, 208, 8, 3, (int16_t)across, (int16_t)along);
            else
                setUp(224, 40, 8, 3, (int16_t)along, (int16_t)across);
            // Region coordinates along the turn and across it.
            auto alongTurn = [&](int32_t x, int32_t y) {
                return t.vertical ? y - region.y0 : x - region.x0;
            };
            auto acrossTurn = [&](int32_t x, int32_t y) {
                return t.vertical ? x - region.x0 : y - region.y0;
            };
            // Copies: the perspective pass overwrites the incoming picture's region.
            TestPicture firstFace = t.incomingFirst ? incoming : outgoing;
            TestPicture secondFace = t.incomingFirst ? outgoing : incoming;
            TestPicture *first = &firstFace, *second = &secondFace;
            run(t, 0, 50, position, 200);
            if (along % 2 == 0) {
                // Stretched from E onto E + 1 positions: the first shown twice, the
                // last dropped; the perspective pass leaves it alone (e1 = 0).
                EXPECT_TRUE(regionIsMapped(out, region,
                                           [&](int32_t x, int32_t y) {
                                               const int32_t k = alongTurn(x, y),
                                                             c = acrossTurn(x, y);
                                               return at(t, first, k == 0 ? 0 : k - 1, c);
                                           }))
                    << t.name << " even";
            } else {
                // Unchanged up to E - 2; the last position shows the second face's
                // first line, widened by e2 = 199 per mille.
                const int32_t s = pcubeShrink(across - 1, 199), l = (across - s) / 2;
                EXPECT_TRUE(regionIsMapped(out, region,
                                           [&](int32_t x, int32_t y) {
                                               const int32_t k = alongTurn(x, y),
                                                             c = acrossTurn(x, y);
                                               if (k < along - 1)
                                                   return at(t, first, k, c);
                                               return at(t, second, 0, l + c * (s + 1) / across);
                                           }))
                    << t.name << " odd";
            }
            EXPECT_TRUE(outsideUnchanged(out, outBefore, region)) << t.name;
        }
    }
}

TEST_F(CubeFixture, FacesSqueezedAlongTheTurnThenWidened)
{
    // Faces only (strength 0) against the stretch rule, then the full turn against
    // the faces followed by the perspective pass with the incoming picture as scratch.
    for (const TurnInfo& t : kTurns) {
        for (int32_t position : {10, 25, 37}) {
            setUp(80, 48, 8, 5, 64, 38);
            const int32_t along = t.vertical ? region.h : region.w;
            int32_t angle;
            ASSERT_EQ(pcubeTurnAngle(0, 50, position, &angle), 0);
            const int32_t edge = pcubeEdgePosition(angle, along, t.sign);
            const int32_t half = along / 2, p2 = edge / 2;
            TestPicture* first = t.incomingFirst ? &incoming : &outgoing;
            TestPicture* second = t.incomingFirst ? &outgoing : &incoming;
            const TestPicture incomingBefore = incoming;
            run(t, 0, 50, position, 0);
            EXPECT_TRUE(regionIsMapped(
                out, region,
                [&](int32_t x, int32_t y) {
                    const int32_t k = t.vertical ? y - region.y0 : x - region.x0;
                    const int32_t c = t.vertical ? x - region.x0 : y - region.y0;
                    if (k < edge)
                        return at(t, first, half - p2 + k * (along - half + p2) / (edge + 1), c);
                    return at(t, second, (k - edge) * (along - p2 + 1) / (along - edge + 1), c);
                }))
                << t.name << " position " << position;
            EXPECT_EQ(incoming.bytes, incomingBefore.bytes) << "no snapshot at strength 0";

            TestPicture faces = out, scratch = incoming;
            ImageView fv = faces.view(), sv = scratch.view();
            referencePerspective(t.vertical, &sv, &fv, &region, edge, 200);
            out = outBefore;
            run(t, 0, 50, position, 200);
            EXPECT_EQ(out.bytes, faces.bytes) << t.name << " position " << position;
            EXPECT_EQ(incoming.bytes, scratch.bytes) << t.name << " snapshot";
            EXPECT_TRUE(outsideUnchanged(out, outBefore, region)) << t.name;
        }
    }
}

TEST_F(CubeFixture, EmptyRegionDrawsNothing)
{
    for (const TurnInfo& t : kTurns) {
        for (bool noLines : {true, false}) {
            setUp(32, 8, 2, 2, noLines ? 16 : 0, noLines ? 0 : 4);
            const TestPicture incomingBefore = incoming;
            for (int32_t position : {0, 5, 10})
                run(t, 0, 10, position, 200);
            run(t, 4, 4, 0, 200);
            EXPECT_EQ(out.bytes, outBefore.bytes) << t.name;
            EXPECT_EQ(incoming.bytes, incomingBefore.bytes) << t.name;
        }
    }
}
