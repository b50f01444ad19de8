// Film over one picture (a whole frame counts as a top field), with a context of
// the instance's own: its scratch and hair tables and its random numbers, from a
// generator seeded once, when the instance is made.
#include "effects/film.h"

#include <stdlib.h>

#include "frei0r/plugin.h"

enum : uint32_t { FILM_SEED = 1 };

static bool filmOpen(void** state)
{
    FilmContext* context = (FilmContext*)calloc(1, sizeof(FilmContext));
    *state = context;
    if (context == nullptr)
        return false;
    filmSeed(context, FILM_SEED);
    return true;
}

static void filmClose(void* state) { free(state); }

static bool filmPicture(void* state, const Frei0rPicture* p, const PluginValues* values)
{
    FilmSettings settings;
    const FilmValues* v = &values->Film;
    filmSettingsFromParams(&settings, (uint32_t)v->tone, v->wear, v->spare, v->weave);
    filmRender((FilmContext*)state, &p->input0, &p->out, &p->region, &settings, p->parity);
    return true;
}

const Frei0rKind frei0rFilm = {filmOpen, filmClose, filmPicture};
