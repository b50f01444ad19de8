// The matte transition of a grey picture: the instance keeps the picture it was
// last given (its file name and its levels) and that picture's matte for the last
// field size, so a file is read once and a matte built once per field size.
#include <new>

#include "kinds/pictureKind.h"
#include "matte/pictureWipe.h"

namespace {

struct MatteState {
    bool given = false;  // a text was handed over
    std::string path;
    bool loaded = false;
    GreyPicture picture;
    PictureMatte matte = {};
};

bool matteOpen(void** state, uint32_t)
{
    *state = new (std::nothrow) MatteState;
    return *state != nullptr;
}

void matteClose(void* state)
{
    MatteState* s = (MatteState*)state;
    pictureMatteRelease(&s->matte);
    delete s;
}

int32_t matteText(void* state, const char* text, std::string* message)
{
    MatteState* s = (MatteState*)state;
    if (text == nullptr)
        text = "";
    if (s->given && s->path == text)
        return KIND_TEXT_KEPT;
    s->given = true;
    s->path = text;
    s->loaded = false;
    pictureMatteRelease(&s->matte);
    std::string error;
    if (*text == '\0')
        error = "no picture given (set picture to a grey PGM or PNG file)";
    else if (greyPictureRead(text, &s->picture, &error))
        s->loaded = true;
    if (s->loaded)
        return KIND_TEXT_LOADED;
    s->picture = GreyPicture();
    *message = error + "; showing the outgoing clip";
    return KIND_TEXT_FAILED;
}

bool mattePicture(void* state, const KindPicture* p, const PluginValues* values)
{
    MatteState* s = (MatteState*)state;
    if (!s->loaded || !pictureMatteFor(&s->matte, &s->picture, p->out.width, p->out.height))
        return false;
    return pictureWipeRender(&s->matte, p->span, p->position, values->Matte.direction,
                             values->Matte.softness, &p->input1, &p->input0, &p->out,
                             &p->region) == 0;
}

}  // namespace

const PictureKind kindMatte = {matteOpen, matteClose, mattePicture, matteText, nullptr};
