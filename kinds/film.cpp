// Film over one picture (a whole frame counts as a top field), with a context of
// the instance's own: its scratch and hair tables and its random numbers, from a
// generator of its own started when the instance is made: the operator's sequence
// (the MLT module, so that its Film is fxhost's), or one seeded with a number (the
// frei0r plug-ins).
#include "effects/film.h"

#include <stdlib.h>

#include "kinds/pictureKind.h"

static bool filmOpen(void** state, uint32_t seed)
{
    FilmContext* context = (FilmContext*)calloc(1, sizeof(FilmContext));
    *state = context;
    if (context == nullptr)
        return false;
    if (seed == KIND_SEED_LIKE_OPERATOR)
        filmSeedLikeRand(context);
    else
        filmSeed(context, seed);
    return true;
}

static void filmClose(void* state) { free(state); }

static bool filmPicture(void* state, const KindPicture* p, const PluginValues* values)
{
    FilmSettings settings;
    const FilmValues* v = &values->Film;
    filmSettingsFromParams(&settings, (uint32_t)v->tone, v->wear, v->spare, v->weave);
    filmRender((FilmContext*)state, &p->input0, &p->out, &p->region, &settings, p->parity);
    return true;
}

const PictureKind kindFilm = {filmOpen, filmClose, filmPicture, nullptr};
