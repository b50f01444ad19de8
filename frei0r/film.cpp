// Film over one picture; a whole frame counts as a top field.
#include "effects/film.h"

#include <mutex>

#include "frei0r/plugin.h"

// Film's tables and the C library's generator are shared by the whole process.
static std::mutex filmLock;

static int32_t filmOpen(void** state)
{
    *state = nullptr;
    return 0;
}

static void filmClose(void*) { }

static int32_t filmPicture(void*, const Frei0rPicture* p, const int32_t* values)
{
    FilmSettings settings;
    filmSettingsFromParams(&settings, (uint32_t)values[0], values[1], values[2], values[3]);
    std::lock_guard<std::mutex> hold(filmLock);
    filmRender(&p->input0, &p->out, &p->region, &settings, p->parity);
    return 0;
}

const Frei0rKind frei0rFilm = {filmOpen, filmClose, filmPicture};
