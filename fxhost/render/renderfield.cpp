/*
 * Renders through a plug-in's messages, with the fields served to it by a provider installed for
 * the length of one message. renderFrameFields takes each field out of the frame, has renderField
 * replace it with the result, and puts it back. These calls belong between a renderStart that
 * succeeded and its renderStop.
 */
#include "fxhost/render/renderfield.h"

#include "fxhost/render/fields.h"
#include "fxhost/render/fieldserver.h"

namespace {

std::string fieldName(int32_t parity) { return parity ? "bottom field" : "top field"; }

}  // namespace

bool renderStart(const Plugin* plugin, std::string* error)
{
    const int32_t result = pluginMessage(plugin, OPMSG_OPEN, 0, 0, 0);
    if (result != 0) {
        // A refused open is closed here, so the caller calls renderStop only after a success.
        pluginMessage(plugin, OPMSG_CLOSE, 0, 0, 0);
        *error =
            plugin->name + " failed to open: its open message answered " + std::to_string(result);
        return false;
    }
    return true;
}

void renderStop(const Plugin* plugin) { pluginMessage(plugin, OPMSG_CLOSE, 0, 0, 0); }

bool renderField(const Plugin* plugin, std::vector<uint8_t>* input0, std::vector<uint8_t>* input1,
                 int32_t width, int32_t fieldHeight, const int16_t clip[4], int32_t parity,
                 int32_t length, int32_t position, std::string* error)
{
    FieldServer s;
    fieldServerStart(&s, input0->data(), input1 ? input1->data() : nullptr, width, fieldHeight,
                     clip, position);
    const FieldProvider provider = fieldServerProvider(&s);
    hostInstallFieldProvider(&provider);
    const int32_t result = pluginMessage(plugin, OPMSG_RENDER, parity, length, position);
    // The provider is built on s, a local, so it is taken out before s goes.
    hostInstallFieldProvider(nullptr);

    // Checked before the result, so wrongly returned fields are reported as such even when the
    // plug-in also answered -1.
    if (!fieldServerBalanced(&s)) {
        *error = plugin->name + " handed fields back wrongly at " + fieldName(parity) +
                 " (position " + std::to_string(position) + ")";
        return false;
    }
    if (result == -1 || !s.put[0]) {
        *error = plugin->name + " failed the " + fieldName(parity) + " at position " +
                 std::to_string(position) + " (result " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

bool renderFrameFields(const Plugin* plugin, const Y4mInfo* info, const int16_t clip[4],
                       uint8_t* frame, const uint8_t* second, const FieldPlacement* placement,
                       std::vector<uint8_t> fields[2], std::string* error)
{
    const int32_t fieldHeight = info->height / 2;
    for (int i = 0; i < 2; ++i)
        fields[i].resize((size_t)yuv8ImageSize(info->width, fieldHeight));
    for (int32_t time = 0; time < placement->pictures; ++time) {
        // Both inputs are taken afresh for each picture: the last pass left its result in
        // fields[0], and the plug-in may have scribbled on fields[1].
        const int32_t which = placement->parity[time];
        frameToField(info, frame, which, fields[0].data());
        if (second)
            frameToField(info, second, which, fields[1].data());
        if (!renderField(plugin, &fields[0], second ? &fields[1] : nullptr, info->width,
                         fieldHeight, clip, which, placement->length, placement->position[time],
                         error))
            return false;
        // Written back at once, so if a later field fails, the frame already holds the earlier
        // one's result.
        fieldToFrame(info, fields[0].data(), which, frame);
    }
    return true;
}
