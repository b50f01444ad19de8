// The edit's stretches: for every output frame, whether exactly one clip's frame
// reaches the output unchanged (and which of its frames), or why it is rendered;
// runs of alike frames merged.
//
// A frame is copied from the clip on the topmost visible video track that has one
// there, when that clip is a media file of the output's codec, size, rate and
// field order, without alpha, at speed 1, within its file; no filter that changes
// the picture acts on it, its track or the whole edit; every transition at that
// frame that involves its track is a compositor putting it over the whole frame
// (or one whose upper track is empty there), and no same-track mix runs on it.
// Anything else, or anything this cannot tell, is rendered.
#include <stdio.h>
#include <string.h>

#include "fxhost/conform/conform.h"
#include "fxhost/conform/services.h"

namespace {

bool activeAt(int in, int out, int at) { return out < 0 || (in <= at && at <= out); }

bool videoTrack(const ConformProject* project, int t)
{
    if (t < 0 || t >= (int)project->tracks.size())
        return false;
    const ConformTrack& track = project->tracks[t];
    return !track.black && !track.audio && !track.hidden;
}

// The clip on track t (lane, or any lane for -1) at output frame f, or -1; of two
// lanes, the upper, as MLT shows it.
int clipAt(const ConformProject* project, int t, int lane, int f)
{
    int found = -1;
    for (size_t c = 0; c < project->clips.size(); c++) {
        const ConformClip& clip = project->clips[c];
        if (clip.track == t && (lane < 0 || clip.lane == lane) && clip.position <= f &&
            f <= clip.position + clip.out - clip.in)
            if (found < 0 || clip.lane > project->clips[found].lane)
                found = (int)c;
    }
    return found;
}

// The first clip on track t (lane, or any lane for -1) within a transition's frames
// (or at f for one that runs throughout), -1 for none.
int clipDuring(const ConformProject* project, int t, int lane, const ConformTransition* x, int f)
{
    if (x->out < 0)
        return clipAt(project, t, lane, f);
    for (size_t c = 0; c < project->clips.size(); c++) {
        const ConformClip& clip = project->clips[c];
        if (clip.track == t && (lane < 0 || clip.lane == lane) && clip.position <= x->out &&
            x->in <= clip.position + clip.out - clip.in)
            return (int)c;
    }
    return -1;
}

bool present(const ConformProject* project, int t, int f)
{
    return videoTrack(project, t) && clipAt(project, t, -1, f) >= 0;
}

std::string number(int n) { return std::to_string(n); }

// "clips 2 and 3", "clip 2", or "" for no clip.
std::string clipsNamed(const ConformProject* project, int a, int b)
{
    const int na = a >= 0 ? project->clips[a].number : 0,
              nb = b >= 0 ? project->clips[b].number : 0;
    if (na > 0 && nb > 0 && na != nb)
        return " between clips " + number(std::min(na, nb)) + " and " + number(std::max(na, nb));
    if (na > 0 || nb > 0)
        return " on clip " + number(na > 0 ? na : nb);
    return "";
}

const char* valueOf(const std::vector<std::pair<std::string, std::string>>& properties,
                    const char* name)
{
    for (const auto& p : properties)
        if (p.first == name)
            return p.second.c_str();
    return nullptr;
}

// A transition as a user knows it: fieldfx fly, Kdenlive dissolve, transition luma.
std::string transitionName(const ConformTransition* t)
{
    if (t->service.compare(0, 8, "fieldfx.") == 0)
        return "fieldfx " + t->service.substr(8);
    const char* kdenlive = valueOf(t->properties, "kdenlive_id");
    if (kdenlive != nullptr)
        return std::string("Kdenlive ") + kdenlive;
    return "transition " + t->service;
}

// The values a fieldfx service was given: its properties without the editors' and
// MLT's bookkeeping.
std::vector<std::pair<std::string, std::string>>
pluginValues(const std::vector<std::pair<std::string, std::string>>& properties)
{
    const char* const bookkeeping[] = {
        "a_track",     "b_track", "force_track", "always_active", "internal_added",
        "kdenlive_id", "id",      "disable",     "version",       "title"};
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& p : properties) {
        bool skip =
            p.first.compare(0, 9, "kdenlive:") == 0 || p.first.compare(0, 8, "shotcut:") == 0;
        for (const char* b : bookkeeping)
            skip = skip || p.first == b;
        if (!skip)
            out.push_back(p);
    }
    return out;
}

// What a frame is: copied from clip at source, or rendered by (plugin, values) for reason.
struct Frame {
    bool copy = false;
    int clip = -1, source = 0;
    std::string reason, plugin;
    std::vector<std::pair<std::string, std::string>> values;
};

void renderBy(Frame* frame, const std::string& reason)
{
    frame->copy = false;
    frame->reason = reason;
}

void renderByService(Frame* frame, const std::string& reason, const std::string& service,
                     const std::vector<std::pair<std::string, std::string>>& properties)
{
    renderBy(frame, reason);
    if (service.compare(0, 8, "fieldfx.") == 0) {
        frame->plugin = service.substr(8);
        frame->values = pluginValues(properties);
    }
}

// The first filter of `filters` that changes the picture at `at`, or null.
const ConformFilter* pictureFilter(const std::vector<ConformFilter>& filters, int at)
{
    for (const ConformFilter& f : filters)
        if (f.changesPicture && activeAt(f.in, f.out, at))
            return &f;
    return nullptr;
}

// Why clip c cannot be copied whatever the frame ("" when it can): what its file is
// against the output.
std::string clipMismatch(const ConformProject* project, const ConformClip* c,
                         const ConformPlan* plan)
{
    const char* codec = plan->codec.c_str();
    const ConformProfile& out = project->profile;
    const ConformFacts& f = c->facts;
    const std::string clip = "clip " + number(c->number) + " (" + c->resource + ")";
    if (!c->file)
        return "";
    if (!f.read)
        return clip + ": FFmpeg cannot read it";
    if (f.alpha)
        return clip + ": an alpha channel";
    if (f.codec != codec)
        return clip + ": " + f.codec + ", the output " + codec;
    if (f.width != out.width || f.height != out.height)
        return clip + ": " + number(f.width) + "x" + number(f.height) + ", the output " +
               number(out.width) + "x" + number(out.height);
    if ((long long)f.rateNum * out.rateDen != (long long)out.rateNum * f.rateDen)
        return clip + ": " + number(f.rateNum) + "/" + number(f.rateDen) + " fps, the output " +
               number(out.rateNum) + "/" + number(out.rateDen);
    if (f.topFieldFirst >= 0 && plan->topFieldFirst >= 0 && f.topFieldFirst != plan->topFieldFirst)
        return clip + (f.topFieldFirst ? ": top field first" : ": bottom field first") +
               ", the output the other";
    return "";
}

void decide(const ConformProject* project, const std::vector<std::string>& mismatch, int f,
            Frame* frame)
{
    int top = -1;
    for (int t = (int)project->tracks.size() - 1; t >= 0 && top < 0; t--)
        if (present(project, t, f))
            top = t;
    if (top < 0)
        return renderBy(frame, "no clip: black");
    const int c = clipAt(project, top, -1, f);
    const ConformClip& clip = project->clips[c];
    frame->clip = c;
    frame->source = clip.in + (f - clip.position);

    // The transitions at f: same-track mixes on the top track, compositors and the rest.
    for (const ConformTransition& t : project->transitions) {
        bool picture, audio;
        conformServiceEffect(t.service.c_str(), &picture, &audio);
        if (!picture || !activeAt(t.in, t.out, f))
            continue;
        if (t.sameTrack) {
            if (t.track != top)
                continue;
            return renderByService(
                frame,
                transitionName(&t) + clipsNamed(project, clipDuring(project, top, t.aTrack, &t, f),
                                                clipDuring(project, top, t.bTrack, &t, f)),
                t.service, t.properties);
        }
        const bool withTop = t.aTrack == top || t.bTrack == top;
        if (!withTop)
            continue;  // below the top track (covered), or above it (empty there)
        const int other = t.aTrack == top ? t.bTrack : t.aTrack;
        if (conformIsCompositor(t.service.c_str())) {
            std::string why;
            if (t.aTrack == top && !present(project, t.bTrack, f))
                continue;  // nothing over it
            if (t.bTrack == top &&
                conformCoversWhole(&t, project->profile.width, project->profile.height, &why))
                continue;
            if (why.empty())
                why = t.service + " under its lower track";
            return renderBy(frame, why + clipsNamed(project, c, clipAt(project, other, -1, f)));
        }
        const int otherClip =
            videoTrack(project, other) ? clipDuring(project, other, -1, &t, f) : -1;
        return renderByService(frame,
                               transitionName(&t) + clipsNamed(project,
                                                               clipDuring(project, top, -1, &t, f),
                                                               otherClip),
                               t.service, t.properties);
    }

    const std::string name = "clip " + number(clip.number);
    if (!clip.nested.empty()) {
        // Shotcut's transition: the clips before and after it on its playlist.
        int before = -1, after = -1;
        for (size_t o = 0; o < project->clips.size(); o++) {
            const ConformClip& n = project->clips[o];
            if (n.track != clip.track || n.lane != clip.lane)
                continue;
            if (n.position + n.out - n.in + 1 == clip.position)
                before = (int)o;
            if (n.position == clip.position + clip.out - clip.in + 1)
                after = (int)o;
        }
        return renderByService(frame, clip.nested + clipsNamed(project, before, after),
                               clip.nestedService, clip.nestedProperties);
    }
    if (!clip.file)
        return renderBy(frame, name + ": " + clip.service + ", not a media file");
    if (clip.speed != 1) {
        char speed[32];
        snprintf(speed, sizeof speed, "speed %gx on ", clip.speed);
        return renderBy(frame, speed + name);
    }
    if (!mismatch[c].empty())
        return renderBy(frame, mismatch[c]);
    if (clip.facts.frames >= 0 && frame->source >= clip.facts.frames)
        return renderBy(frame, name + ": past its file's end");
    const ConformFilter* filter = pictureFilter(clip.filters, frame->source);
    std::string on = " on " + name;
    if (filter == nullptr) {
        filter = pictureFilter(project->tracks[top].filters, f);
        on = " on track " + number(top) + " (" + project->tracks[top].name + ")";
    }
    if (filter == nullptr) {
        filter = pictureFilter(project->filters, f);
        on = " on the whole edit";
    }
    if (filter != nullptr) {
        const std::string service = filter->service.compare(0, 8, "fieldfx.") == 0
                                        ? "fieldfx " + filter->service.substr(8)
                                        : "filter " + filter->service;
        return renderByService(frame, service + on, filter->service, filter->properties);
    }
    frame->copy = true;
}

bool alike(const Frame& a, const Frame& b)
{
    if (a.copy || b.copy)
        return a.copy && b.copy && a.clip == b.clip && b.source == a.source + 1;
    return a.reason == b.reason && a.plugin == b.plugin && a.values == b.values;
}

}  // namespace

void conformPlan(const ConformProject* project, const char* codec, ConformPlan* plan)
{
    *plan = ConformPlan();
    plan->codec = codec != nullptr ? codec : "";
    plan->topFieldFirst = project->profile.topFieldFirst;
    // The first clip on the timeline (the earliest, the upper of two) of the codec.
    const ConformClip* first = nullptr;
    for (const ConformClip& c : project->clips)
        if (c.file && c.facts.read && videoTrack(project, c.track) &&
            (plan->codec.empty() || c.facts.codec == plan->codec) &&
            (first == nullptr || c.position < first->position ||
             (c.position == first->position && c.track > first->track)))
            first = &c;
    if (first != nullptr && plan->codec.empty())
        plan->codec = first->facts.codec;
    if (first != nullptr && plan->topFieldFirst < 0)
        plan->topFieldFirst = first->facts.topFieldFirst;
    std::vector<std::string> mismatch;
    for (const ConformClip& c : project->clips) {
        mismatch.push_back(videoTrack(project, c.track) ? clipMismatch(project, &c, plan) : "");
        if (!mismatch.back().empty())
            plan->clipNotes.push_back(mismatch.back());
    }
    Frame last;
    for (int f = 0; f < project->length; f++) {
        Frame frame;
        decide(project, mismatch, f, &frame);
        if (f > 0 && alike(last, frame)) {
            plan->stretches.back().to = f;
        } else {
            ConformStretch s;
            s.from = s.to = f;
            s.copy = frame.copy;
            s.clip = frame.copy ? frame.clip : -1;
            s.sourceFrom = frame.copy ? frame.source : 0;
            s.reason = frame.reason;
            s.plugin = frame.plugin;
            s.values = frame.values;
            plan->stretches.push_back(s);
        }
        last = frame;
    }
}

std::string conformDescribe(const ConformProject* project, const ConformStretch* s)
{
    const std::string at = number(s->from) + ".." + number(s->to);
    if (s->copy)
        return "copy clip " + number(project->clips[s->clip].number) + " frames " +
               number(s->sourceFrom) + ".." + number(s->sourceFrom + s->to - s->from) +
               " at output frames " + at;
    std::string by = "MLT";
    if (!s->plugin.empty()) {
        by = "fieldfx plug-in " + s->plugin;
        for (size_t i = 0; i < s->values.size(); i++)
            by += (i == 0 ? " with " : " ") + s->values[i].first + "=" + s->values[i].second;
    }
    return "render output frames " + at + " by " + by + ": " + s->reason;
}
