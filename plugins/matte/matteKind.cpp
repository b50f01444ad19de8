// The matte transition of a grey picture: the instance keeps the picture it was
// last given (its file name, what the file was when it was read, and its levels)
// and that picture's matte for the last field size, so a matte is built once per
// picture and field size. The file is looked at once a frame (one stat) and read
// again when it appears or changes.
#include <sys/stat.h>

#include <new>

#include "kinds/pictureKind.h"
#include "matte/pictureWipe.h"

namespace {

// What a picture file was: whether it was there and, if so, which file, its size
// and its modification time.
struct FileStamp {
    bool exists;
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
};

FileStamp stampOf(const char* path)
{
    FileStamp stamp = {};
    struct stat st;
    if (stat(path, &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

bool sameStamp(const FileStamp* a, const FileStamp* b)
{
    if (a->exists != b->exists)
        return false;
    return !a->exists ||
           (a->device == b->device && a->inode == b->inode && a->size == b->size &&
            a->modified.tv_sec == b->modified.tv_sec && a->modified.tv_nsec == b->modified.tv_nsec);
}

struct MatteState {
    bool given = false;  // a text was handed over
    std::string path;
    FileStamp stamp = {};  // the file as it was when last read
    std::string reported;  // the last message given for this path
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

// A message for the user, once: the same one again for the same path is kept quiet.
int32_t matteFailed(MatteState* s, const std::string& said, std::string* message)
{
    if (said == s->reported)
        return KIND_TEXT_KEPT;
    s->reported = said;
    *message = said;
    return KIND_TEXT_FAILED;
}

int32_t matteText(void* state, const char* text, std::string* message)
{
    MatteState* s = (MatteState*)state;
    if (text == nullptr)
        text = "";
    const bool same = s->given && s->path == text;
    if (same && *text == '\0')
        return KIND_TEXT_KEPT;
    const FileStamp stamp = *text != '\0' ? stampOf(text) : FileStamp();
    if (same && sameStamp(&stamp, &s->stamp))
        return KIND_TEXT_KEPT;
    if (!same) {
        s->given = true;
        s->path = text;
        s->reported.clear();
        s->loaded = false;
        s->picture = GreyPicture();
        pictureMatteRelease(&s->matte);
    }
    s->stamp = stamp;
    if (*text == '\0')
        return matteFailed(s,
                           "no picture given (set picture to a grey PGM or PNG file); showing "
                           "the outgoing clip",
                           message);
    GreyPicture picture;
    std::string error;
    if (!greyPictureRead(text, &picture, &error))
        // A picture read from this file before stays while the file cannot be read
        // (half saved, say): it is read again when it changes.
        return matteFailed(s,
                           error + (s->loaded ? "; keeping the picture read before"
                                              : "; showing the outgoing clip"),
                           message);
    s->picture = std::move(picture);
    s->loaded = true;
    s->reported.clear();
    pictureMatteRelease(&s->matte);
    return KIND_TEXT_LOADED;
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
