// The kind every transition of the shared units has, included once by the unit
// the build writes for it after the plug-in's thisPlugin.h (THIS_MEMBER,
// THIS_PICTURE, THIS_KIND): no state, and each picture rendered by the picture
// routine with the plug-in's values. The routine may write the incoming picture's
// pixels.
#include "kinds/pictureKind.h"

namespace {

bool transitionOpen(void** state, uint32_t)
{
    *state = nullptr;
    return true;
}

void transitionClose(void*) { }

bool transitionRender(void*, const KindPicture* p, const PluginValues* values)
{
    TransitionPicture picture = {p->input1, p->input0, p->out, p->region, p->span, p->position};
    return THIS_PICTURE(&values->THIS_MEMBER, &picture) == 0;
}

}  // namespace

const PictureKind THIS_KIND = {transitionOpen, transitionClose, transitionRender, nullptr, nullptr};
