// What the module does for the consumers of the interlaced render presets
// (editors/renderPresets.cmake), which name it by properties of their own. Every
// avformat consumer MLT creates is watched; one without those properties renders
// as MLT renders.
//
// FIELD_FLAGS_KEY=1: every frame says the consumer's field order. MLT's avformat
// consumer hands each frame's `top_field_first` to the encoder, which writes it
// into every frame of a codec that records it (ProRes). MLT brings every clip's
// picture to the consumer's field order, but a frame whose picture is another
// frame's never hears of it: frei0r.cairoblend (Kdenlive's track compositing in
// a render) over an opaque upper track hands on that track's picture and leaves
// the lower track's frame, the one the consumer gets, with no field order (nor
// scanning) of its own, read as bottom first. A top-first render then had
// top-first pictures in frames that said bottom first. Where the consumer is
// interlaced, each frame gets the consumer's `top_field_first`, the order MLT
// has put its picture in.
//
// FRAME_SIZE_KEY=WxH: the codec takes that size only (DV). A project of another
// size is rendered at it, 16:9 where the project's picture is wider than 14:9
// and 4:3 otherwise (DV's two shapes): MLT scales every clip to it, and
// letterboxes or pillarboxes a picture of another shape. A project of that size
// renders as it is, at its own shape.
#pragma once

#define FIELD_FLAGS_KEY "fieldfx.field_flags"
#define FRAME_SIZE_KEY "fieldfx.frame_size"

// Watches the consumers MLT creates from now on.
void mltWatchConsumers(void);
