// Film over one picture (a whole frame counts as a top field), with a context of
// the instance's own: its scratch and hair tables and a generator that draws, from
// the instance's first picture on, the numbers the operator draws from the C
// library's rand never seeded. The service renders a frame's pictures in time
// order, so a clip through the module and through fxhost looks the same.
#include "effects/film.h"

#include <stdlib.h>

#include "mlt/kind.h"

static bool filmOpen(void** state)
{
    FilmContext* context = (FilmContext*)calloc(1, sizeof(FilmContext));
    *state = context;
    if (context == nullptr)
        return false;
    filmSeedLikeRand(context);
    return true;
}

static void filmClose(void* state) { free(state); }

static bool filmPicture(void* state, const MltPicture* p, const PluginValues* values)
{
    FilmSettings settings;
    const FilmValues* v = &values->Film;
    filmSettingsFromParams(&settings, (uint32_t)v->tone, v->wear, v->spare, v->weave);
    filmRender((FilmContext*)state, &p->input0, &p->out, &p->region, &settings, p->parity);
    return true;
}

const MltKind mltFilm = {filmOpen, filmClose, filmPicture};
