// What MLT's services do to a frame, as far as copying it goes: the filters and
// transitions known to leave the picture (or the audio) alone, and the compositors
// that put an opaque upper frame over the lower one unchanged.
#include <stdlib.h>
#include <string.h>

#include "fxhost/conform/conform.h"
#include "fxhost/conform/services.h"

namespace {

struct ServiceEffect {
    const char* service;
    bool picture, audio;
};

// Everything else changes both: avfilter.*, the fieldfx services, MLT's own.
const ServiceEffect serviceEffects[] = {
    {"audiolevel", false, false},      // Kdenlive's meters
    {"loudness_meter", false, false},  // Shotcut's
    {"volume", false, true},
    {"panner", false, true},
    {"mono", false, true},
    {"channelcopy", false, true},
    {"audiochannels", false, true},
    {"audiomap", false, true},
    {"audioseam", false, true},
    {"resample", false, true},
    {"swresample", false, true},
    {"mix", false, true},  // the transition between audio tracks
};

// The property of a compositor that places the upper frame, and the values that
// place it over the whole frame at full opacity (besides none at all).
struct Compositor {
    const char* service;
    const char* geometry;  // its geometry's property, or null
};
const Compositor compositors[] = {
    {"qtblend", "rect"},
    {"composite", "geometry"},
    {"frei0r.cairoblend", nullptr},
};

// "0 0 W H 1", "0/0:WxH:100", "0%/0%:100%x100%:100" and the like: the numbers of a
// geometry, each at the full frame.
bool fullFrame(const char* text, int width, int height)
{
    double v[5];
    bool percent[5] = {false, false, false, false, false};
    int n = 0;
    const char* at = text;
    while (*at != '\0' && n < 5) {
        char* end = nullptr;
        v[n] = strtod(at, &end);
        if (end == at)
            return false;
        percent[n] = *end == '%';
        at = end + (percent[n] ? 1 : 0);
        n++;
        while (*at == ' ' || *at == '/' || *at == ':' || *at == 'x' || *at == ',')
            at++;
        if (*at == ';' || *at == '=')
            return false;  // keyframes
    }
    if (*at != '\0' || n < 4)
        return false;
    const double full[4] = {0, 0, (double)width, (double)height};
    for (int i = 0; i < 4; i++) {
        const double want = percent[i] ? (i < 2 ? 0 : 100) : full[i];
        if (v[i] != want)
            return false;
    }
    return n == 4 || v[4] == 1 || v[4] == 100;
}

const char* propertyOf(const ConformTransition* t, const char* name)
{
    for (const auto& p : t->properties)
        if (p.first == name)
            return p.second.c_str();
    return nullptr;
}

}  // namespace

void conformServiceEffect(const char* service, bool* picture, bool* audio)
{
    *picture = *audio = true;
    for (const ServiceEffect& e : serviceEffects)
        if (strcmp(e.service, service) == 0) {
            *picture = e.picture;
            *audio = e.audio;
        }
}

bool conformIsCompositor(const char* service)
{
    for (const Compositor& c : compositors)
        if (strcmp(c.service, service) == 0)
            return true;
    return false;
}

bool conformCoversWhole(const ConformTransition* t, int width, int height, std::string* why)
{
    for (const Compositor& c : compositors) {
        if (t->service != c.service)
            continue;
        const char* place = c.geometry ? propertyOf(t, c.geometry) : nullptr;
        if (place != nullptr && *place != '\0' && !fullFrame(place, width, height)) {
            *why = t->service + " " + c.geometry + " " + place;
            return false;
        }
        // A blend mode but the plain one (qtblend's compositing, cairoblend's "1"),
        // or cairoblend's opacity ("0") below 1.
        const char* mode = propertyOf(t, t->service == "qtblend" ? "compositing" : "1");
        if (mode != nullptr && strcmp(mode, "0") != 0 && strcmp(mode, "normal") != 0) {
            *why = t->service + " blend mode " + mode;
            return false;
        }
        const char* opacity = t->service == "frei0r.cairoblend" ? propertyOf(t, "0") : nullptr;
        if (opacity != nullptr && strtod(opacity, nullptr) != 1) {
            *why = t->service + " opacity " + opacity;
            return false;
        }
        return true;
    }
    *why = t->service;
    return false;
}
