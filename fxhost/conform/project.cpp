// Reading an editor's project with MLT: the xml producer loads it, and the
// services it made are walked (tracks, their playlists, clips, filters,
// transitions) into a ConformProject. What the producer could not load it only
// logs (a filter or transition MLT lacks is left out, a clip it cannot open becomes
// a placeholder), so its log is read while it loads.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <framework/mlt.h>

#include <algorithm>
#include <mutex>

#include "fxhost/conform/conform.h"
#include "fxhost/conform/facts.h"

namespace {

// MLT's log while a project loads: its errors kept, the rest passed on as MLT
// prints them.
std::mutex logLock;
std::vector<std::string>* loadErrors = nullptr;

void logLine(void*, int level, const char* format, va_list args)
{
    if (loadErrors != nullptr && level <= MLT_LOG_ERROR) {
        char text[1024];
        vsnprintf(text, sizeof text, format, args);
        loadErrors->push_back(text);
        return;
    }
    if (level <= mlt_log_get_level())
        vfprintf(stderr, format, args);
}

// The quoted name of "[producer_xml] failed to load filter \"x\"", after `what`.
bool failedToLoad(const std::string& line, const char* what, std::string* name)
{
    const std::string head = std::string("failed to load ") + what + " \"";
    const size_t at = line.find(head);
    if (at == std::string::npos)
        return false;
    const size_t from = at + head.size(), to = line.rfind('"');
    *name = to > from ? line.substr(from, to - from) : "";
    return true;
}

const char* text(mlt_properties p, const char* name)
{
    const char* value = mlt_properties_get(p, name);
    return value != nullptr ? value : "";
}

// A service's kind; the xml producer renames what it loaded "xml" and keeps the kind
// it was as _original_type.
mlt_service_type kindOf(mlt_service s)
{
    mlt_properties p = MLT_SERVICE_PROPERTIES(s);
    if (mlt_properties_get(p, "_original_type") != nullptr)
        return (mlt_service_type)mlt_properties_get_int(p, "_original_type");
    return mlt_service_identify(s);
}

bool starts(const char* s, const char* head) { return strncmp(s, head, strlen(head)) == 0; }

// A service's properties as saved: MLT's bookkeeping (mlt_*, _*, in, out) left out.
std::vector<std::pair<std::string, std::string>> savedProperties(mlt_properties p)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < mlt_properties_count(p); i++) {
        const char* name = mlt_properties_get_name(p, i);
        const char* value = mlt_properties_get_value(p, i);
        if (name == nullptr || value == nullptr || name[0] == '_' || starts(name, "mlt_") ||
            strcmp(name, "in") == 0 || strcmp(name, "out") == 0)
            continue;
        out.emplace_back(name, value);
    }
    return out;
}

void addFilter(mlt_properties p, int in, int out, std::vector<ConformFilter>* filters)
{
    if (mlt_properties_get_int(p, "_loader") || mlt_properties_get_int(p, "disable"))
        return;  // the loader's normalisers; an effect switched off
    ConformFilter f;
    f.service = text(p, "mlt_service");
    conformServiceEffect(f.service.c_str(), &f.changesPicture, &f.changesAudio);
    f.in = in;
    f.out = in == 0 && out == 0 ? -1 : out;
    f.properties = savedProperties(p);
    filters->push_back(f);
}

// The filters attached to a service, and a chain's links.
void addFilters(mlt_service s, std::vector<ConformFilter>* filters)
{
    for (int i = 0; i < mlt_service_filter_count(s); i++) {
        mlt_filter f = mlt_service_filter(s, i);
        addFilter(MLT_FILTER_PROPERTIES(f), mlt_filter_get_in(f), mlt_filter_get_out(f), filters);
    }
    if (kindOf(s) == mlt_service_chain_type) {
        mlt_chain chain = (mlt_chain)s;
        for (int i = 0; i < mlt_chain_link_count(chain); i++)
            addFilter(MLT_LINK_PROPERTIES(mlt_chain_link(chain, i)), 0, 0, filters);
    }
}

// The last service of a tractor's field (the tractor itself may be connected to its
// end): the last transition or filter planted, else its multitrack.
mlt_service fieldEnd(mlt_tractor tractor)
{
    mlt_service s = mlt_field_service(mlt_tractor_field(tractor));
    return s == MLT_TRACTOR_SERVICE(tractor) ? mlt_service_producer(s) : s;
}

// The transitions (and planted filters) of a tractor's field, in the order it
// runs them.
void addField(mlt_tractor tractor, bool sameTrack, int track, ConformProject* project,
              std::vector<ConformFilter>* filters)
{
    std::vector<mlt_service> chain;
    for (mlt_service s = fieldEnd(tractor); s != nullptr; s = mlt_service_producer(s)) {
        const mlt_service_type type = kindOf(s);
        if (type != mlt_service_transition_type && type != mlt_service_filter_type)
            break;
        chain.push_back(s);
    }
    std::reverse(chain.begin(), chain.end());
    for (mlt_service s : chain) {
        mlt_properties p = MLT_SERVICE_PROPERTIES(s);
        if (kindOf(s) == mlt_service_filter_type) {
            mlt_filter f = (mlt_filter)s;
            addFilter(p, mlt_filter_get_in(f), mlt_filter_get_out(f), filters);
            continue;
        }
        if (mlt_properties_get_int(p, "disable"))
            continue;
        mlt_transition t = (mlt_transition)s;
        ConformTransition x;
        x.service = text(p, "mlt_service");
        x.aTrack = mlt_transition_get_a_track(t);
        x.bTrack = mlt_transition_get_b_track(t);
        x.in = mlt_transition_get_in(t);
        x.out = mlt_transition_get_out(t);
        if (mlt_properties_get_int(p, "always_active") || (x.in == 0 && x.out == 0))
            x.out = -1;
        x.sameTrack = sameTrack;
        x.track = sameTrack ? track : -1;
        x.properties = savedProperties(p);
        project->transitions.push_back(x);
    }
}

bool isBlack(const char* colour)
{
    const char* const blacks[] = {"black", "0", "#000000", "#ff000000", "0x000000ff", "#000000ff"};
    for (const char* b : blacks)
        if (strcmp(colour, b) == 0)
            return true;
    return false;
}

// A nested edit's transition (the first that changes the picture) and its name:
// Shotcut's transition between two clips and melt's -mix are a tractor in the
// playlist, the two pieces mixed by luma (a dissolve without a picture, else a
// wipe) or by the service chosen.
void nestedTransition(mlt_tractor tractor, ConformClip* c)
{
    c->nested = "nested edit";
    for (mlt_service s = fieldEnd(tractor); s != nullptr; s = mlt_service_producer(s)) {
        if (kindOf(s) != mlt_service_transition_type)
            break;
        mlt_properties p = MLT_SERVICE_PROPERTIES(s);
        bool picture, audio;
        const char* service = text(p, "mlt_service");
        conformServiceEffect(service, &picture, &audio);
        if (!picture)
            continue;
        const bool shotcut =
            mlt_properties_get(MLT_TRACTOR_PROPERTIES(tractor), "shotcut:transition") != nullptr;
        c->nestedService = service;
        c->nestedProperties = savedProperties(p);
        if (starts(service, "fieldfx."))
            c->nested = std::string("fieldfx ") + (service + 8);
        else if (strcmp(service, "luma") == 0)
            c->nested = std::string(shotcut ? "Shotcut " : "luma ") +
                        (*text(p, "resource") == '\0' ? "dissolve" : "wipe");
        else
            c->nested = std::string(shotcut ? "Shotcut " : "transition ") + service;
        return;
    }
}

void addClip(mlt_producer parent, mlt_producer cut, int track, int lane, int position, int in,
             int out, ConformProject* project)
{
    mlt_properties p = MLT_PRODUCER_PROPERTIES(parent);
    ConformClip c;
    c.service = text(p, "mlt_service");
    c.resource = text(p, "resource");
    c.track = track;
    c.lane = lane;
    c.position = position;
    c.in = in;
    c.out = out;
    const mlt_service_type type = kindOf(MLT_PRODUCER_SERVICE(parent));
    if (c.service == "timewarp") {
        c.speed = mlt_properties_get_double(p, "warp_speed");
        c.resource = text(p, "warp_resource");
        // The xml producer leaves a timewarp's file as saved: relative to the project.
        const size_t slash = project->file.rfind('/');
        if (!c.resource.empty() && c.resource[0] != '/' && slash != std::string::npos)
            c.resource = project->file.substr(0, slash + 1) + c.resource;
    }
    if (type == mlt_service_tractor_type || type == mlt_service_playlist_type ||
        type == mlt_service_multitrack_type) {
        c.service = type == mlt_service_playlist_type ? "playlist" : "tractor";
        c.nested = "nested edit";
        if (type == mlt_service_tractor_type)
            nestedTransition((mlt_tractor)parent, &c);
    }
    c.file = c.nested.empty() && (starts(c.service.c_str(), "avformat") || c.service == "timewarp");
    addFilters(MLT_PRODUCER_SERVICE(parent), &c.filters);
    if (cut != nullptr && cut != parent)
        addFilters(MLT_PRODUCER_SERVICE(cut), &c.filters);
    if (c.file) {
        std::string ignored;
        conformReadFacts(c.resource.c_str(), &c.facts, &ignored);
    }
    project->clips.push_back(c);
}

// One playlist of a track: its clips.
void addLane(mlt_playlist playlist, int track, int lane, ConformProject* project)
{
    for (int i = 0; i < mlt_playlist_count(playlist); i++) {
        mlt_playlist_clip_info info;
        if (mlt_playlist_get_clip_info(playlist, &info, i) != 0 ||
            mlt_playlist_is_blank(playlist, i))
            continue;
        addClip(info.producer, info.cut, track, lane, info.start, info.frame_in, info.frame_out,
                project);
    }
}

mlt_producer parentOf(mlt_producer p)
{
    return mlt_producer_is_cut(p) ? mlt_producer_cut_parent(p) : p;
}

// A track of the main tractor: a playlist (Shotcut's, melt's), a tractor of
// playlists (Kdenlive's), or a producer alone (Kdenlive's black track).
void addTrack(mlt_producer producer, int index, ConformProject* project)
{
    mlt_producer self = parentOf(producer);
    mlt_properties p = MLT_PRODUCER_PROPERTIES(self);
    ConformTrack track;
    track.name = *text(p, "kdenlive:track_name") ? text(p, "kdenlive:track_name")
                 : *text(p, "shotcut:name")      ? text(p, "shotcut:name")
                                                 : text(p, "id");
    track.audio = mlt_properties_get_int(p, "kdenlive:audio_track") ||
                  mlt_properties_get_int(p, "shotcut:audio");
    int hide = mlt_properties_get_int(p, "hide");
    const size_t firstClip = project->clips.size();
    addFilters(MLT_PRODUCER_SERVICE(self), &track.filters);
    const mlt_service_type type = kindOf(MLT_PRODUCER_SERVICE(self));
    if (type == mlt_service_playlist_type) {
        addLane((mlt_playlist)self, index, 0, project);
    } else if (type == mlt_service_tractor_type) {
        mlt_tractor tractor = (mlt_tractor)self;
        mlt_multitrack lanes = mlt_tractor_multitrack(tractor);
        track.lanes = mlt_multitrack_count(lanes);
        int laneHide = 3;
        for (int l = 0; l < track.lanes; l++) {
            mlt_producer lane = parentOf(mlt_multitrack_track(lanes, l));
            laneHide &= mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(lane), "hide");
            addFilters(MLT_PRODUCER_SERVICE(lane), &track.filters);
            if (kindOf(MLT_PRODUCER_SERVICE(lane)) == mlt_service_playlist_type)
                addLane((mlt_playlist)lane, index, l, project);
            else
                addClip(lane, nullptr, index, l, 0, mlt_producer_get_in(lane),
                        mlt_producer_get_out(lane), project);
        }
        if (track.lanes > 0)
            hide |= laneHide;
        addField(tractor, true, index, project, &track.filters);
    } else {
        addClip(self, producer, index, 0, 0, mlt_producer_get_in(producer),
                mlt_producer_get_out(producer), project);
    }
    track.hidden = (hide & 1) != 0;
    track.muted = (hide & 2) != 0;
    // The background: colour black under everything, however long it runs (its
    // colour as the resource's last part: the xml producer takes it for a file).
    track.black = index == 0 && project->clips.size() > firstClip;
    for (size_t c = firstClip; c < project->clips.size(); c++) {
        const ConformClip& clip = project->clips[c];
        const size_t slash = clip.resource.rfind('/');
        const std::string colour =
            slash == std::string::npos ? clip.resource : clip.resource.substr(slash + 1);
        track.black = track.black && (clip.service == "color" || clip.service == "colour") &&
                      isBlack(colour.c_str());
    }
    project->tracks.push_back(track);
}

void readProfile(mlt_profile profile, ConformProfile* out)
{
    out->width = profile->width;
    out->height = profile->height;
    out->rateNum = profile->frame_rate_num;
    out->rateDen = profile->frame_rate_den;
    out->progressive = profile->progressive != 0;
    out->sampleAspectNum = profile->sample_aspect_num;
    out->sampleAspectDen = profile->sample_aspect_den;
    out->displayAspectNum = profile->display_aspect_num;
    out->displayAspectDen = profile->display_aspect_den;
    out->colorspace = profile->colorspace;
}

// Whether MLT's repository lists a service of that kind.
bool registered(mlt_repository repository, const char* what, const std::string& name)
{
    mlt_properties list = strcmp(what, "filter") == 0       ? mlt_repository_filters(repository)
                          : strcmp(what, "transition") == 0 ? mlt_repository_transitions(repository)
                                                            : mlt_repository_links(repository);
    return mlt_properties_get_data(list, name.c_str(), nullptr) != nullptr;
}

// The first of the load's errors, as a sentence about the project: a clip it could
// not open, a service it lacks, or one it has but could not make (the service's own
// words before the xml producer's, up to their first line's end).
bool loadError(mlt_repository repository, const std::string& file,
               const std::vector<std::string>& errors, std::string* error)
{
    std::string name;
    for (const std::string& line : errors)
        if (failedToLoad(line, "producer", &name) || failedToLoad(line, "chain", &name)) {
            const char* cause =
                access(name.c_str(), R_OK) != 0 ? strerror(errno) : "MLT cannot open it";
            *error = file + ": clip " + name + ": " + cause;
            return true;
        }
    for (const char* what : {"filter", "transition", "link"})
        for (size_t i = 0; i < errors.size(); i++) {
            if (!failedToLoad(errors[i], what, &name))
                continue;
            if (registered(repository, what, name)) {
                const std::string said =
                    i > 0 ? errors[i - 1].substr(0, errors[i - 1].find('\n')) : "";
                *error = file + ": MLT cannot make " + what + " " + name +
                         (said.empty() ? "" : ": " + said);
            } else {
                *error =
                    file + ": MLT has no " + what + " " + name +
                    (starts(name.c_str(), "fieldfx.") ? " (fieldfx's MLT module not found)" : "");
            }
            return true;
        }
    return false;
}

}  // namespace

bool conformReadProject(const char* path, const char* modules, ConformProject* project,
                        std::string* error)
{
    *project = ConformProject();
    project->file = path;
    FILE* probe = fopen(path, "rb");
    if (probe == nullptr) {
        *error = std::string(path) + ": " + strerror(errno);
        return false;
    }
    fclose(probe);

    std::lock_guard<std::mutex> hold(logLock);
    static mlt_repository repository = nullptr;
    if (repository == nullptr) {
        repository = mlt_factory_init(modules != nullptr && *modules != '\0' ? modules : nullptr);
        mlt_log_set_callback(logLine);
    }
    if (repository == nullptr) {
        *error = std::string(path) + ": MLT did not start (its modules not found)";
        return false;
    }
    mlt_profile profile = mlt_profile_init(nullptr);
    std::vector<std::string> errors;
    loadErrors = &errors;
    mlt_producer root = mlt_factory_producer(profile, "xml", path);
    loadErrors = nullptr;
    bool ok = false;
    if (loadError(repository, path, errors, error)) {
    } else if (root == nullptr) {
        *error = std::string(path) + ": MLT cannot read it (not an MLT XML project)";
    } else if (profile->progressive) {
        *error = std::string(path) + ": the project's profile is progressive (progressive=1): " +
                 "fieldfx edits interlaced video; choose an interlaced profile of the same " +
                 "size and rate (progressive=0) and save the project again";
    } else {
        ok = true;
        readProfile(profile, &project->profile);
        const mlt_service_type type = kindOf(MLT_PRODUCER_SERVICE(root));
        if (type == mlt_service_tractor_type) {
            mlt_tractor tractor = (mlt_tractor)root;
            mlt_multitrack tracks = mlt_tractor_multitrack(tractor);
            for (int t = 0; t < mlt_multitrack_count(tracks); t++)
                addTrack(mlt_multitrack_track(tracks, t), t, project);
            addFilters(MLT_PRODUCER_SERVICE(root), &project->filters);
            addField(tractor, false, -1, project, &project->filters);
        } else {
            addTrack(root, 0, project);
            project->tracks[0].black = false;
        }
        // A clip's file missing (avformat-novalidate, as the editors save clips, opens
        // nothing while loading).
        for (const ConformClip& c : project->clips)
            if (c.file && access(c.resource.c_str(), R_OK) != 0) {
                *error = std::string(path) + ": clip " + c.resource + ": " + strerror(errno);
                ok = false;
                break;
            }
        // Clips numbered in timeline order: tracks bottom up, then by position.
        std::stable_sort(project->clips.begin(), project->clips.end(),
                         [](const ConformClip& a, const ConformClip& b) {
                             return a.track != b.track ? a.track < b.track
                                                       : a.position < b.position;
                         });
        int number = 0;
        for (ConformClip& c : project->clips) {
            if (project->tracks[c.track].black)
                continue;
            c.number = c.nested.empty() ? ++number : 0;
            project->length = std::max(project->length, c.position + c.out - c.in + 1);
        }
    }
    if (root != nullptr)
        mlt_producer_close(root);
    mlt_profile_close(profile);
    return ok;
}
