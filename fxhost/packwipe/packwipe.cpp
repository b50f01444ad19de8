/*
 * Turns a grey picture into a wipe plug-in by filling marked slots in a copy of a template, and
 * recognises such a file again. packWipe runs the whole way: it checks the name and folder, reads
 * the picture, resamples it to the grid, compresses that, has packFill place it, and commits the
 * output file last. packSlots locates the slots for both directions: packFill calls it itself,
 * while packRead takes the result from its caller and relies on it for its bounds. Failures leave
 * a message in *error, except in packRead, which only answers false.
 */
#include "fxhost/packwipe/packwipe.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

#include "core/catalogue.h"
#include "matte/greyPicture.h"
#include "matte/gridResample.h"
#include "matte/packedWipe.h"
#include "plugins/wipes/wipeDeclaration.h"
#include "shell/aoutFormat.h"

namespace {

const size_t kMaxName = 32;

std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the mark, with its ending zero, is in the template: found exactly once.
bool findMark(const uint8_t* templ, size_t size, const char* mark, size_t* at, std::string* error)
{
    // The ending zero is compared too, so a longer string that merely begins with the mark does
    // not count.
    const size_t length = strlen(mark) + 1;
    size_t found = 0;
    for (size_t i = 0; i + length <= size; ++i) {
        if (templ[i] != (uint8_t)mark[0] || memcmp(templ + i, mark, length) != 0)
            continue;
        // The first position is kept while the search goes on, since a second match must be
        // noticed and refused.
        if (found++ == 0)
            *at = i;
    }
    if (found != 1) {
        *error = std::string("the plug-in template does not match this fxhost: '") + mark +
                 (found ? "' is in it more than once" : "' is not in it");
        return false;
    }
    return true;
}

// A slot of capacity bytes: its mark, then zeros up to the capacity.
bool findSlot(const uint8_t* templ, size_t size, const char* mark, size_t capacity, size_t* at,
              std::string* error)
{
    if (!findMark(templ, size, mark, at, error))
        return false;
    // The capacity counts from the mark's first byte, so the mark lies inside the slot and is
    // overwritten when the slot is filled. The bounds come first: if the slot would run past the
    // template, empty is already false and the loop reads nothing.
    bool empty = *at + capacity <= size;
    for (size_t i = *at + strlen(mark); empty && i < *at + capacity; ++i)
        empty = templ[i] == 0;
    if (!empty) {
        *error = std::string("the plug-in template does not match this fxhost: '") + mark +
                 "' is not followed by an empty slot of that size";
        return false;
    }
    return true;
}

// Texts are printable: no control characters (a line break would break lists).
bool textFits(const char* what, const std::string& text, size_t capacity, std::string* error)
{
    if (text.empty()) {
        *error = std::string("the ") + what + " is empty";
        return false;
    }
    // One byte of the slot is kept for the ending zero, so a slot of 64 bytes would take a text of
    // at most 63.
    if (text.size() >= capacity) {
        *error = std::string("the ") + what + " is too long: " + std::to_string(text.size()) +
                 " bytes, at most " + std::to_string(capacity - 1);
        return false;
    }
    // The bytes are taken as unsigned so that those of UTF-8 letters, 0x80 and up, pass; as signed
    // values they would be negative and count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) {
            *error = std::string("the ") + what + " has a control character (a line break?)";
            return false;
        }
    return true;
}

// How an axis of size pixels becomes cells cells, as gridResample does it.
std::string axisNote(int32_t size, int32_t cells)
{
    if (size == cells)
        return "kept";
    return (size > cells ? "area-averaged " : "interpolated linearly ") + std::to_string(size) +
           " to " + std::to_string(cells);
}

// The picture file: a regular one as the matte transition reads it, or a named
// pipe (a shell's <(...)) read to its end.
bool readPicture(const std::string& path, GreyPicture* picture, std::string* error)
{
    struct stat st;
    // A path that stat cannot resolve also goes this way, which leaves the outcome and its message
    // to greyPictureRead.
    if (stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return greyPictureRead(path.c_str(), picture, error);
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    const bool ok = greyPictureReadStream(f, path.c_str(), picture, error);
    fclose(f);
    return ok;
}

}  // namespace

bool packNameValid(const std::string& name, std::string* error)
{
    bool ok = !name.empty() && name.size() <= kMaxName;
    // Refusing '/' and '.' also keeps the name from leading out of the folder when packWipe builds
    // the path from it.
    for (char c : name)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!ok) {
        *error = "'" + name + "' cannot name a plug-in: give 1 to " + std::to_string(kMaxName) +
                 " lower-case letters, digits and '_'";
        return false;
    }
    // The + 4 skips a prefix as long as the "fx2_" that packWipe puts before the name, so short
    // names are compared. This needs every catalogue plug-in name to have at least four
    // characters.
    for (int32_t i = 0; i < catalogueCount(); ++i)
        if (name == catalogueOperator(i)->plugin + 4) {
            *error = "'" + name + "' is the name of a built-in plug-in (" +
                     catalogueOperator(i)->plugin + "); give another name";
            return false;
        }
    return true;
}

bool packArgumentsValid(const std::string& name, const std::string& ident,
                        const std::string& description, std::string* error)
{
    // An empty text passes because packWipe puts a default in its place; that default is checked
    // later, by packFill.
    return packNameValid(name, error) &&
           (ident.empty() ||
            textFits("identification text", ident, PACKED_IDENT_CAPACITY, error)) &&
           (description.empty() ||
            textFits("description", description, PACKED_DESCRIPTION_CAPACITY, error));
}

std::string packDefaultIdent(const std::string& name, const std::string& picture)
{
    std::string base = picture == "-" ? "standard input" : fileName(picture);
    // A '$' inside the file name would end the "$Id: ... $" text early, so it is replaced along
    // with the control characters. The name is not shortened: packFill refuses an ident that is
    // too long.
    for (char& c : base)
        if ((unsigned char)c < 0x20 || c == 0x7F || c == '$')
            c = '?';
    return "$Id: " + name + " packed from " + base + " $";
}

std::string packDefaultDescription(const std::string& picture)
{
    std::string base = picture == "-" ? "read from standard input" : fileName(picture);
    for (char& c : base)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    return "A wipe packed from the picture " + base +
           ": the incoming clip appears first where the picture is darkest and last where it "
           "is lightest, following its shades. Reverse takes them the other way round, "
           "lightest first. " WIPE_EDGE_DESCRIPTION;
}

// Where the template's slots are, checked as packFill needs them.
bool packSlots(const uint8_t* templ, size_t size, PackSlots* at, std::string* error)
{
    // The tests stop at the first failure, so *at is complete only when the result is true.
    if (!findSlot(templ, size, PACKED_MARK_STREAM, PACKED_STREAM_CAPACITY, &at->stream, error) ||
        !findSlot(templ, size, PACKED_MARK_IDENT, PACKED_IDENT_CAPACITY, &at->ident, error) ||
        !findSlot(templ, size, PACKED_MARK_DESCRIPTION, PACKED_DESCRIPTION_CAPACITY,
                  &at->description, error) ||
        !findMark(templ, size, PACKED_MARK_PATTERN, &at->pattern, error))
        return false;
    // The record must reach past its four-byte length word before either word is read. A length of
    // 0 marks a template that has not been filled.
    if (at->pattern + PACKED_PATTERN_LENGTH_AT + 4 > size ||
        aoutReadWord(templ + at->pattern + PACKED_PATTERN_SIZE_AT) != MATTE_GRID_SIZE ||
        aoutReadWord(templ + at->pattern + PACKED_PATTERN_LENGTH_AT) != 0) {
        *error = "the plug-in template does not match this fxhost: its pattern record is not "
                 "an empty one";
        return false;
    }
    return true;
}

bool packRead(const uint8_t* templ, size_t size, const PackSlots* at, const uint8_t* plugin,
              size_t pluginSize, PackedContents* contents)
{
    // With equal sizes, every offset that packSlots checked against the template also lies within
    // the plug-in.
    if (pluginSize != size)
        return false;
    // A length of 0 is the unfilled template itself, which is therefore not taken for a packed
    // wipe. The upper limit keeps the copy of the stream below inside its slot.
    const size_t length = aoutReadWord(plugin + at->pattern + PACKED_PATTERN_LENGTH_AT);
    if (length == 0 || length > PACKED_STREAM_CAPACITY)
        return false;
    // Every byte but the slots' is the template's.
    const size_t slots[4][2] = {{at->stream, PACKED_STREAM_CAPACITY},
                                {at->ident, PACKED_IDENT_CAPACITY},
                                {at->description, PACKED_DESCRIPTION_CAPACITY},
                                {at->pattern + PACKED_PATTERN_LENGTH_AT, 4}};
    size_t from = 0;
    // Each round compares the stretch up to the nearest slot, then jumps over that slot; the slots
    // may be listed in any order. With slots at 100 (50 bytes) and 300 (4 bytes) in 400 bytes, it
    // compares 0 to 100, 150 to 300 and 304 to 400.
    while (from < size) {
        size_t to = size, next = size;
        for (const auto& slot : slots)
            if (slot[0] >= from && slot[0] < to) {
                to = slot[0];
                next = slot[0] + slot[1];
            }
        if (memcmp(templ + from, plugin + from, to - from) != 0)
            return false;
        from = next;
    }
    contents->stream.assign(plugin + at->stream, plugin + at->stream + length);
    const char* ident = (const char*)plugin + at->ident;
    const char* description = (const char*)plugin + at->description;
    // The slots' bytes were not compared, so an ending zero is not certain; the limit stops the
    // reading inside the slot.
    contents->ident.assign(ident, strnlen(ident, PACKED_IDENT_CAPACITY - 1));
    contents->description.assign(description,
                                 strnlen(description, PACKED_DESCRIPTION_CAPACITY - 1));
    return true;
}

bool packFill(const uint8_t* templ, size_t size, const std::vector<uint8_t>& stream,
              const std::string& ident, const std::string& description,
              std::vector<uint8_t>* plugin, std::string* error)
{
    PackSlots at;
    if (!packSlots(templ, size, &at, error))
        return false;
    const size_t streamAt = at.stream, identAt = at.ident, descriptionAt = at.description,
                 patternAt = at.pattern;
    if (stream.empty() || stream.size() > PACKED_STREAM_CAPACITY) {
        *error =
            "the grid stream does not fit the plug-in: " + std::to_string(stream.size()) + " bytes";
        return false;
    }
    if (!textFits("identification text", ident, PACKED_IDENT_CAPACITY, error) ||
        !textFits("description", description, PACKED_DESCRIPTION_CAPACITY, error))
        return false;

    // The copy is made only after all checks have passed, so a failure leaves the caller's *plugin
    // as it was.
    plugin->assign(templ, templ + size);
    uint8_t* p = plugin->data();
    // Each slot is cleared whole before it is filled: this removes the mark, of which a shorter
    // content would leave a part, and gives the texts their ending zero.
    memset(p + streamAt, 0, PACKED_STREAM_CAPACITY);
    memcpy(p + streamAt, stream.data(), stream.size());
    memset(p + identAt, 0, PACKED_IDENT_CAPACITY);
    memcpy(p + identAt, ident.data(), ident.size());
    memset(p + descriptionAt, 0, PACKED_DESCRIPTION_CAPACITY);
    memcpy(p + descriptionAt, description.data(), description.size());
    const uint32_t length = (uint32_t)stream.size();
    // The length is stored with its lowest byte first, whatever the host's byte order: 1000
    // (0x3E8) becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        p[patternAt + PACKED_PATTERN_LENGTH_AT + i] = (uint8_t)(length >> 8 * i);
    return true;
}

bool packWipe(const PackWipe* pack, const uint8_t* templ, size_t size, std::string* note,
              std::string* error)
{
    if (!packNameValid(pack->name, error))
        return false;
    const std::string dir = pack->dir.empty() ? "." : pack->dir;
    struct stat st;
    // The folder is checked before the picture is read, so a wrong one is reported without first
    // consuming standard input or a pipe.
    if (stat(dir.c_str(), &st) != 0) {
        *error = dir + ": cannot use the folder: " + strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = dir + ": not a folder";
        return false;
    }
    GreyPicture picture;
    const bool piped = pack->picture == "-";
    if (!(piped ? greyPictureReadStream(stdin, "standard input", &picture, error)
                : readPicture(pack->picture, &picture, error)))
        return false;
    const std::string ident =
        pack->ident.empty() ? packDefaultIdent(pack->name, pack->picture) : pack->ident;
    const std::string description =
        pack->description.empty() ? packDefaultDescription(pack->picture) : pack->description;

    std::vector<uint8_t> grid(MATTE_GRID_SIZE);
    gridResample(&picture, grid.data());
    // compressBound gives the largest size the result can have, so the buffer cannot be too small.
    // compress2 then replaces length by the size really used, and the resize below cuts the buffer
    // to it; without that, the unused tail would be packed and counted as stream.
    uLongf length = compressBound(MATTE_GRID_SIZE);
    std::vector<uint8_t> stream(length);
    if (compress2(stream.data(), &length, grid.data(), MATTE_GRID_SIZE, 9) != Z_OK) {
        *error = pack->picture + ": cannot compress the grid";
        return false;
    }
    stream.resize(length);
    std::vector<uint8_t> plugin;
    if (!packFill(templ, size, stream, ident, description, &plugin, error))
        return false;

    // pluginFiles looks for the "fx" start and ".so" end, and pluginPath skips four characters, so
    // a wipe named "mist", once in the plug-in folder, can be asked for as "mist".
    const std::string path = dir + "/fx2_" + pack->name + ".so";
    OutputRules rules;
    rules.overwrite = pack->overwrite;
    // Standard input has no path that could be listed among the inputs.
    if (!piped)
        rules.inputs.push_back(pack->picture);
    rules.last = true;
    rules.mode = 0755;
    OutputFile out;
    if (!outputOpen(&out, path, &rules, error))
        return false;
    if (fwrite(plugin.data(), 1, plugin.size(), out.file) != plugin.size()) {
        outputWriteFailed(&out, error);
        outputAbandon(&out);
        return false;
    }
    // The note is written only after the commit has succeeded, so it never describes a file that
    // was not put in place.
    if (!outputCommit(&out, error))
        return false;
    *note = path + ": packed from " + (piped ? "standard input" : pack->picture) + " (" +
            std::to_string(picture.width) + " x " + std::to_string(picture.height) + ", " +
            std::to_string(picture.depth) + "-bit; across " +
            axisNote(picture.width, MATTE_GRID_WIDTH) + ", down " +
            axisNote(picture.height, MATTE_GRID_HEIGHT) + "), grid stream " +
            std::to_string(stream.size()) + " bytes";
    return true;
}
