// Film over one picture (a whole frame counts as a top field), with a context of
// the instance's own: its scratch and hair tables and its random numbers, from a
// generator of its own started when the instance is made: the operator's sequence
// (the MLT module, so that its Film is fxhost's), or one seeded with a number (the
// frei0r plug-ins).
//
// A host that says where each frame stands (seek) gets every frame as a function
// of the settings and that place alone: the pictures render from a run of frames
// (filmReplay.h) brought to the frame, which holds the state a render
// from the effect's first frame in order would have there. Without seeks the
// pictures carry the state on in the order they come.
#include "plugins/film/film.h"

#include <stdlib.h>

#include "kinds/pictureKind.h"
#include "plugins/film/filmReplay.h"

namespace {

struct FilmState {
    FilmContext context;   // the state of renders without seeks; the run's start
    FilmContext* current;  // what the next picture renders with
    bool running;          // run has been started
    FilmRun run;
};

FilmSettings settingsOf(const PluginValues* values)
{
    FilmSettings settings;
    filmSettingsFrom(&settings, &values->Film);
    return settings;
}

bool filmOpen(void** state, uint32_t seed)
{
    FilmState* film = (FilmState*)calloc(1, sizeof(FilmState));
    *state = film;
    if (film == nullptr)
        return false;
    if (seed == KIND_SEED_LIKE_OPERATOR)
        filmSeedLikeRand(&film->context);
    else
        filmSeed(&film->context, seed);
    film->current = &film->context;
    return true;
}

void filmClose(void* state)
{
    FilmState* film = (FilmState*)state;
    if (film != nullptr && film->running)
        filmRunFree(&film->run);
    free(film);
}

bool filmPicture(void* state, const KindPicture* p, const PluginValues* values)
{
    const FilmSettings settings = settingsOf(values);
    filmRender(((FilmState*)state)->current, &p->input0, &p->out, &p->region, &settings, p->parity);
    return true;
}

// The run starts from the context as the instance was made (a host that seeks
// does so before every frame); without memory for its snapshots it still works,
// replaying from frame 0.
void filmSeekFrame(void* state, int64_t frame, const KindFrameShape* shape,
                   const PluginValues* values)
{
    FilmState* film = (FilmState*)state;
    if (!film->running) {
        filmRunInit(&film->run, &film->context);
        film->running = true;
    }
    FilmFrameShape filmShape;
    filmShape.pictures = shape->pictures;
    filmShape.width = shape->width;
    for (int32_t i = 0; i < 2; ++i) {
        filmShape.lines[i] = shape->lines[i];
        filmShape.parity[i] = shape->parity[i];
    }
    const FilmSettings settings = settingsOf(values);
    film->current = filmRunSeek(&film->run, frame, &filmShape, &settings);
}

}  // namespace

const PictureKind kindFilm = {filmOpen, filmClose, filmPicture, nullptr, filmSeekFrame};
