/*
 * Renders a few chosen frames through a plug-in and lays them out as a labelled grid in one
 * picture. sheetPictures prepares the input fields from the job's clips or from test pictures, and
 * renderSheet works from those alone, without reading the clips again. For each tile it picks a
 * frame with tileFrame, renders that frame's first field from fresh copies of the inputs, scales
 * it into the tile and labels it. The plug-in is started once for all tiles, which are rendered in
 * order, and the output is opened before the first.
 */
#include "fxhost/stills/sheet.h"

#include <stdio.h>

#include "fxhost/render/renderfield.h"
#include "fxhost/stills/label.h"
#include "fxhost/stills/testpictures.h"
#include "fxhost/y4m/shape.h"
#include "imagelib/yuv8Alloc.h"

namespace {

// The gap runs between tiles and round the sheet's edge.
const int32_t kColumns = 4, kGap = 6;
// Fills each of the R, G and B bytes, so the gaps are dark grey.
const uint8_t kBackground = 40;
const int32_t kTransitionFrames = 50;  // the span of a transition's sheet

// The frame tile i of a sheet shows: evenly spaced frames of the transition, or
// consecutive frames of an effect.
int32_t tileFrame(bool transition, int32_t i, int32_t count)
{
    if (!transition)
        return i;
    // Dividing by count - 1 puts the last tile on frame 50: 8 tiles show 0, 7, 14, 21, 28, 35, 42
    // and 50. A single tile shows frame 0, which also avoids dividing by zero.
    return count > 1 ? i * kTransitionFrames / (count - 1) : 0;
}

// Labels the tile with the frame and field it shows, as long a label as fits.
void labelTile(RgbPicture* sheet, const PictureBox* tile, bool transition, int32_t frame,
               int32_t parity)
{
    const char* field = parity == FIELD_TOP ? "top" : "bottom";
    // Longest first, since the loop below stops at the first that fits.
    char texts[3][48];
    if (transition) {
        snprintf(texts[0], sizeof texts[0], "frame %d/%d %s", frame, kTransitionFrames, field);
        snprintf(texts[1], sizeof texts[1], "%d/%d %s", frame, kTransitionFrames, field);
        snprintf(texts[2], sizeof texts[2], "%d/%d", frame, kTransitionFrames);
    } else {
        snprintf(texts[0], sizeof texts[0], "frame %d %s", frame, field);
        snprintf(texts[1], sizeof texts[1], "%d %s", frame, field);
        snprintf(texts[2], sizeof texts[2], "%d", frame);
    }
    const int32_t scale = labelScale(tile->width);
    // labelDraw draws nothing when it returns false, so a shorter text can be tried on a clean
    // tile. If even the bare number is too wide, or the strip too tall, the tile goes unlabelled.
    for (const char* text : texts)
        if (labelDraw(sheet, tile, text, scale))
            return;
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
    // Positive for a frame, 0 at the end of the clip, negative for a failure. Only the end needs a
    // message made here.
    const int status = y4mReadFrame(&r, &frame, error);
    if (status == 0)
        *error = path + ": no frames";
    if (status > 0) {
        const std::string warning = clipWarning(&r.info, path);
        if (!warning.empty())
            fprintf(stderr, "fxhost: warning: %s\n", warning.c_str());
        *width = r.info.width;
        *fieldHeight = r.info.height / 2;
        // Sized before the call, as frameToField gets a bare pointer to write through.
        field->resize((size_t)yuv8ImageSize(*width, *fieldHeight));
        *parity = fieldParity(r.info.order, 0);
        frameToField(&r.info, frame.data(), *parity, field->data());
    }
    // Reached with or without a frame, so a reader that was opened is closed on every path.
    y4mClose(&r);
    return status > 0;
}

}  // namespace

bool sheetPictures(const Job* job, bool transition, SheetPictures* pictures, std::string* error)
{
    SheetPictures* p = pictures;
    const size_t clips = job->clips.size();
    // Parity is not set here and keeps its default, the top field.
    if (clips == 0) {  // the built-in test pictures
        p->width = 720;
        p->fieldHeight = 288;
        testField(0, p->width, p->fieldHeight, &p->fieldA);
        testField(1, p->width, p->fieldHeight, &p->fieldB);
        return true;
    }
    if (!firstField(job->clips[0], &p->fieldA, &p->width, &p->fieldHeight, &p->parity, error))
        return false;
    // The test picture is made at the clip's size, so no size check is needed. For an effect
    // fieldB is left as it was, and renderSheet does not pass it on.
    if (clips < 2) {  // a transition from the clip to the test picture
        if (transition)
            testField(1, p->width, p->fieldHeight, &p->fieldB);
        return true;
    }
    // The second clip's size goes into locals so that it can be compared with the first's, which
    // stays the sheet's size.
    int32_t width = 0, fieldHeight = 0, parity = 0;
    if (!firstField(job->clips[1], &p->fieldB, &width, &fieldHeight, &parity, error))
        return false;
    if (width != p->width || fieldHeight != p->fieldHeight) {
        *error = "the two clips differ in size";
        return false;
    }
    return true;
}

bool renderSheet(const Plugin* plugin, const SheetPictures* pictures, const Job* job,
                 std::string* error)
{
    const SheetPictures* p = pictures;
    // Settled before the output is opened, so an unknown extension leaves an existing file alone.
    PictureFormat format;
    if (!pictureFormat(job->output, "contact sheets", &format, error))
        return false;
    const bool transition = plugin->operatorClass == 0;
    // Tiles keep the frame's shape within tileWidth x 4 tileWidth; sizes in 64 bits.
    const int64_t count = job->tiles, frameHeight = 2 * (int64_t)p->fieldHeight;
    // A 720x576 frame gives tiles of 240x192. A 100x1000 frame would give a height of 2400, so the
    // height is held at 960 and the width becomes 96.
    int64_t tileWidth = p->tileWidth, tileHeight = tileWidth * frameHeight / p->width;
    if (tileHeight > 4 * tileWidth) {
        tileHeight = 4 * tileWidth;
        tileWidth = tileHeight * p->width / frameHeight;
    }
    // The divisions round down, and a very flat or narrow frame could come to 0: 2000x2 gives a
    // height of 240 * 2 / 2000 = 0.
    tileWidth = tileWidth < 1 ? 1 : tileWidth;
    tileHeight = tileHeight < 1 ? 1 : tileHeight;
    // Fewer than four tiles make a sheet just as wide as they need. The count must be at least 1,
    // because the next line divides by columns.
    const int64_t columns = count < kColumns ? count : kColumns;
    // Rounds up: 8 tiles take 2 rows, 9 take 3.
    const int64_t rows = (count + columns - 1) / columns;
    // One gap before the first tile and one after each: 8 tiles of 240x192 make a sheet of
    // 990x402.
    const int64_t sheetWidth = kGap + columns * (tileWidth + kGap);
    const int64_t sheetHeight = kGap + rows * (tileHeight + kGap);
    // Must come before the sizes are cut to 32 bits and the pixels allocated below.
    if (sheetWidth > kMaxPictureSide || sheetHeight > kMaxPictureSide ||
        sheetWidth * sheetHeight > kMaxPicturePixels) {
        *error = "a contact sheet of " + std::to_string(count) + " tiles of a " +
                 std::to_string(p->width) + "x" + std::to_string(p->fieldHeight * 2) +
                 " frame would be " + std::to_string(sheetWidth) + "x" +
                 std::to_string(sheetHeight) + " pixels, more than fxhost makes (" +
                 std::to_string(kMaxPictureSide) + " a side, " +
                 std::to_string(kMaxPicturePixels >> 20) +
                 " M pixels in all); give fewer tiles "
                 "(--count) or a clip of a more usual shape";
        return false;
    }
    // Opened before rendering, so an output that is refused costs no work. From here on a failure
    // has to abandon it.
    OutputFile out;
    const OutputRules rules = jobOutputRules(job);
    if (!outputOpen(&out, job->output, &rules, error))
        return false;
    RgbPicture sheet;
    sheet.width = (int32_t)sheetWidth;
    sheet.height = (int32_t)sheetHeight;
    sheet.pixels.assign((size_t)(sheetWidth * sheetHeight * 3), kBackground);
    // The whole field, with nothing cut off.
    const int16_t clip[4] = {0, 0, (int16_t)p->width, (int16_t)p->fieldHeight};
    bool ok = renderStart(plugin, error);
    if (ok) {
        std::vector<uint8_t> field, second;
        for (int32_t i = 0; i < count && ok; ++i) {
            // renderField leaves its result in field, so each tile must start again from the
            // untouched pictures.
            field = p->fieldA;
            second = p->fieldB;  // the plug-in may use input 1 as scratch space
            const int32_t frame = tileFrame(transition, i, (int32_t)count);
            // The tile shows the frame's first field in time, at its position.
            const FieldOrder order =
                p->parity == FIELD_TOP ? FIELD_ORDER_TOP_FIRST : FIELD_ORDER_BOTTOM_FIRST;
            FieldPlacement at;
            // Entry 0 of the placement is the field that comes first in time, which is why the
            // order is taken from the pictures' parity.
            fieldPlanFrame(order, kTransitionFrames, frame, &at);
            ok = renderField(plugin, &field, transition ? &second : nullptr, p->width,
                             p->fieldHeight, clip, at.parity[0], at.length, at.position[0], error);
            if (ok) {
                PictureBox tile;
                // Tiles fill row by row. With 240x192 tiles, tile 5 is in column 1 of row 1, at
                // left 252 and top 204.
                tile.left = (int32_t)(kGap + (i % columns) * (tileWidth + kGap));
                tile.top = (int32_t)(kGap + (i / columns) * (tileHeight + kGap));
                tile.width = (int32_t)tileWidth;
                tile.height = (int32_t)tileHeight;
                // Drawn before the label, which goes on top of the picture. Line step 1 lets the
                // one field cover the tile's full height.
                pictureDrawField(&sheet, &tile, 1, field.data(), p->width, p->fieldHeight);
                labelTile(&sheet, &tile, transition, frame, p->parity);
            }
        }
        // Runs after a failed field too, but not when renderStart itself failed.
        renderStop(plugin);
    }
    if (!ok) {
        outputAbandon(&out);
        return false;
    }
    // No abandoning is needed after this call: pictureWrite does that itself when encoding or
    // writing fails.
    return pictureWrite(&out, format, &sheet, error);
}
