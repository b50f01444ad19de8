// Film over one picture (a whole frame counts as a top field), with a context of
// the instance's own: its scratch and hair tables and its random numbers, from a
// generator seeded once, when the instance is made.
#include "effects/film.h"

#include <stdlib.h>

#include "frei0r/plugin.h"

enum : uint32_t { FILM_SEED = 1 };

static int32_t filmOpen(void** state)
{
    FilmContext* context = (FilmContext*)calloc(1, sizeof(FilmContext));
    *state = context;
    if (context == nullptr)
        return 1;
    filmSeed(context, FILM_SEED);
    return 0;
}

static void filmClose(void* state) { free(state); }

static int32_t filmPicture(void* state, const Frei0rPicture* p, const int32_t* values)
{
    FilmSettings settings;
    filmSettingsFromParams(&settings, (uint32_t)values[0], values[1], values[2], values[3]);
    filmRender((FilmContext*)state, &p->input0, &p->out, &p->region, &settings, p->parity);
    return 0;
}

const Frei0rKind frei0rFilm = {filmOpen, filmClose, filmPicture};
