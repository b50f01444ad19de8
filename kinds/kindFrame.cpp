/*
 * Renders a frame as the pictures its placement names, each either the whole frame or a field of
 * every second line. A picture's lines are converted into the frame's work pictures, rendered by
 * the kind and converted back into the output. Seeking and rendering both take their lines from
 * frameLines and skip a picture that has none, so they agree on which pictures exist.
 */
#include "kinds/kindFrame.h"

#include <stdio.h>

#include <string>

FrameLines frameLines(int32_t height, int32_t parity)
{
    FrameLines lines;
    if (parity == FIELD_WHOLE) {
        lines.first = 0;
        lines.step = 1;
        lines.count = height;
    } else {
        lines.first = parity;
        lines.step = 2;
        lines.count = height > parity ? (height - parity + 1) / 2 : 0;
    }
    return lines;
}

static ImageView viewOf(uint8_t* pixels, int32_t width, int32_t height)
{
    ImageView view = {pixels, width, height};
    return view;
}

static ImageRegion wholeRegion(int32_t width, int32_t height)
{
    ImageRegion r;
    r.x0 = r.y0 = 0;
    r.w = r.x1 = width;
    r.h = r.y1 = height;
    r.left = r.right = r.top = r.bottom = r.hmargin = r.vmargin = 0;
    return r;
}

bool kindFrameText(const KindFrame* frame, const char* text, std::string* message)
{
    if (frame->kind->setText == nullptr)
        return true;
    return frame->kind->setText(frame->state, text, message) != KIND_TEXT_FAILED;
}

void kindFrameShape(const KindFrame* frame, const FieldPlacement* placement, KindFrameShape* shape)
{
    shape->pictures = 0;
    shape->width = frame->width;
    for (int32_t slot = 0; slot < placement->pictures; ++slot) {
        const FrameLines lines = frameLines(frame->height, placement->parity[slot]);
        if (lines.count == 0)
            continue;
        // Indexed by the pictures kept so far, not by slot, so an empty field leaves no gap.
        shape->lines[shape->pictures] = lines.count;
        shape->parity[shape->pictures] = fieldMessageParity(placement->parity[slot]);
        ++shape->pictures;
    }
    for (int32_t i = shape->pictures; i < 2; ++i)
        shape->lines[i] = shape->parity[i] = 0;
}

void kindSeekFrame(const KindFrame* frame, const FieldPlacement* placement,
                   const PluginValues* values, int64_t index)
{
    if (frame->kind->seek == nullptr)
        return;
    KindFrameShape shape;
    kindFrameShape(frame, placement, &shape);
    frame->kind->seek(frame->state, index, &shape, values);
}

void kindRenderFrame(const KindFrame* frame, const FrameFormat* format,
                     const FieldPlacement* placement, const PluginValues* values,
                     const uint8_t* in0, const uint8_t* in1, uint8_t* out)
{
    const int32_t width = frame->width;
    for (int32_t slot = 0; slot < placement->pictures; ++slot) {
        const FrameLines lines = frameLines(frame->height, placement->parity[slot]);
        if (lines.count == 0)
            continue;
        KindPicture p;
        // The views take this picture's line count, not the frame height, because a view's chroma
        // plane starts at width x height.
        p.input0 = viewOf(frame->pictures[0], width, lines.count);
        p.input1 = viewOf(frame->pictures[1], width, lines.count);
        p.out = viewOf(frame->pictures[2], width, lines.count);
        p.region = wholeRegion(width, lines.count);
        p.span = placement->length;
        p.position = placement->position[slot];
        p.parity = fieldMessageParity(placement->parity[slot]);
        format->toPicture(in0, &lines, &p.input0);
        if (in1 != nullptr)
            format->toPicture(in1, &lines, &p.input1);
        const bool rendered = frame->kind->render(frame->state, &p, values);
        // If the kind fails, input0's picture goes out in place of the result.
        format->fromPicture(rendered ? &p.out : &p.input0, &lines, in0, out);
    }
}
