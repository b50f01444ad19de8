/*
 * Builds a folder of sample output from every plug-in found and times each one. runDemo lists the
 * plug-ins, claims the folder and writes two test clips there. Each plug-in in turn is then
 * opened, rendered to a clip, drawn as a contact sheet and timed, and gets one row in a table. A
 * plug-in's failure is reported and the loop goes on, while a failure to write the test clips or
 * the table ends the demo. DemoFolder records what has been written so that demoRemove can undo it
 * in that case.
 */
#include "fxhost/stills/demo.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "fxhost/plugin/renderer.h"
#include "fxhost/render/fields.h"
#include "fxhost/render/render.h"
#include "fxhost/stills/sheet.h"
#include "fxhost/stills/testpictures.h"

namespace {

const int32_t kClipWidth = 352, kClipHeight = 288;  // demo clips: small, quick to look at
const int64_t kClipFrames = 20;
const int32_t kTimingWidth = 720, kTimingFieldHeight = 288;  // speed of a full field
const int32_t kTimingFields = 50;

// Seconds on the monotonic clock, which setting the system time does not move. Its zero is
// arbitrary, so only the difference of two calls means anything.
double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Fields per second of full 720 x 288 fields over one span.
bool measureSpeed(const Plugin* plugin, double* fieldsPerSecond, std::string* error)
{
    // a and b stay untouched as masters; work and second are what the plug-in gets and may change.
    std::vector<uint8_t> a, b, work, second;
    testField(0, kTimingWidth, kTimingFieldHeight, &a);
    testField(1, kTimingWidth, kTimingFieldHeight, &b);
    const int16_t clip[4] = {0, 0, kTimingWidth, kTimingFieldHeight};
    const bool transition = plugin->operatorClass == 0;
    // Started before the clock is read, so the plug-in's set-up is not timed. When it fails there
    // is nothing to stop, and the caller's speed keeps its value.
    if (!renderStart(plugin, error))
        return false;
    const double start = now();
    bool ok = true;
    for (int32_t i = 0; i < kTimingFields && ok; ++i) {
        // Rendering happens in place, so without a fresh copy each field would start from the last
        // one's result. The copying is part of the time measured.
        work = a;
        second = b;
        // Parity alternates 0, 1, 0, 1 while the position runs from 0 to 49 in a span of 50. An
        // effect gets no second input.
        ok = renderField(plugin, &work, transition ? &second : nullptr, kTimingWidth,
                         kTimingFieldHeight, clip, i & 1, kTimingFields, i, error);
    }
    const double elapsed = now() - start;
    renderStop(plugin);
    *fieldsPerSecond = elapsed > 0 ? kTimingFields / elapsed : 0;
    return ok;
}

// True for a folder that does not exist or holds nothing.
bool isEmptyFolder(const std::string& path)
{
    // Only a missing folder counts as empty. Another failure, such as a path that is a plain file
    // or a folder that may not be read, gives false, and the caller then asks whether it may
    // replace it.
    DIR* d = opendir(path.c_str());
    if (!d)
        return errno == ENOENT;
    bool empty = true;
    while (const dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            empty = false;
    closedir(d);
    return empty;
}

// What the demo has made so far, to be taken away again when it cannot finish.
struct DemoFolder {
    std::string path;
    // Set only when this run made the folder, so that one which was there before is never removed.
    bool created = false;
    std::vector<std::string> files;
};

// Files go first because rmdir takes only an empty folder. If something else is in it, rmdir fails
// and the folder stays.
void demoRemove(const DemoFolder* folder)
{
    for (const std::string& file : folder->files)
        unlink(file.c_str());
    if (folder->created)
        rmdir(folder->path.c_str());
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

bool writeTestClip(const std::string& path, int clip, int32_t width, int32_t height, int64_t frames,
                   const OutputRules* rules, std::string* error)
{
    // Only size and pixel shape are set here; frame rate and field order stay at Y4mInfo's
    // defaults.
    Y4mInfo info;
    info.width = width;
    info.height = height;
    info.aspectNum = 1;
    info.aspectDen = 1;
    OutputFile out;
    if (!outputOpen(&out, path, rules, error))
        return false;
    std::vector<uint8_t> frame;
    bool ok = y4mWriteHeader(out.file, &info);
    for (int64_t i = 0; i < frames && ok; ++i) {
        testFrame(&info, clip, i, &frame);
        ok = y4mWriteFrame(out.file, &info, frame.data());
    }
    if (!ok) {
        // The message comes before the abandoning, while errno still tells why the write failed.
        outputWriteFailed(&out, error);
        outputAbandon(&out);
        return false;
    }
    return outputCommit(&out, error);
}

bool runDemo(const std::string& pluginDir, const std::string& outputDir, Overwrite overwrite,
             std::string* error)
{
    // Looked up before the output folder is touched, so a wrong plug-in folder changes nothing on
    // disk.
    std::vector<std::string> files;
    if (!pluginFiles(pluginDir, &files, error))
        return false;
    if (files.empty()) {
        *error = pluginDir + ": no plug-ins found (build them first)";
        return false;
    }
    // The folder is the demo's: once it may be replaced, so may every file in it.
    if (!isEmptyFolder(outputDir) && !outputMayReplace(outputDir, overwrite, false, error))
        return false;
    // A demo that cannot write its test clips or its table (a full disk) takes
    // away what it made.
    DemoFolder folder;
    folder.path = outputDir;
    // Makes one level only: the parent must exist. EEXIST is no failure, since the check above has
    // already settled whether an existing folder may be used.
    folder.created = mkdir(outputDir.c_str(), 0777) == 0;
    if (!folder.created && errno != EEXIST) {
        *error = outputDir + ": cannot create: " + strerror(errno);
        return false;
    }
    OutputRules rules;
    rules.overwrite = OVERWRITE_YES;
    const std::string clipA = outputDir + "/bars.y4m", clipB = outputDir + "/ramp.y4m";
    for (int clip = 0; clip < 2; ++clip) {
        const std::string& path = clip == 0 ? clipA : clipB;
        if (!writeTestClip(path, clip, kClipWidth, kClipHeight, kClipFrames, &rules, error)) {
            demoRemove(&folder);
            return false;
        }
        // Listed only once written, as writeTestClip abandons its own failed output. If the ramp
        // fails, the bars are what is removed.
        folder.files.push_back(path);
    }

    std::string table = "| plug-in | kind | clip | contact sheet | fields/s (720x288) |\n"
                        "|---|---|---|---|---|\n";
    bool allOk = true;
    for (const std::string& path : files) {
        Plugin plugin;
        // Plug-in failures go into why and to stderr; error is kept for what ends the demo and for
        // the closing message.
        std::string why;
        if (!pluginOpen(&plugin, path, &why)) {
            fprintf(stderr, "fxhost demo: %s\n", why.c_str());
            allOk = false;
            // No row and no pluginClose for a plug-in that did not open.
            continue;
        }
        fprintf(stderr, "fxhost demo: %s\n", plugin.name.c_str());
        const bool transition = plugin.operatorClass == 0;
        // A 12-frame transition, or an effect over 12 frames; the renders are not
        // the demo's last output.
        Job job;
        job.clips = {clipA};
        if (transition)
            job.clips.push_back(clipB);
        job.output = outputDir + "/" + plugin.name + ".y4m";
        timeOptionParse("12f", &job.duration);
        job.overwrite = OVERWRITE_YES;
        job.quiet = true;
        job.lastOutput = false;
        Job sheet;
        sheet.output = outputDir + "/" + plugin.name + ".png";
        sheet.overwrite = OVERWRITE_YES;
        sheet.lastOutput = false;
        SheetPictures pictures;
        // Half the clip height, 144 lines, makes a field. Parity and tile width keep their
        // defaults: top field, 240 pixels.
        pictures.width = kClipWidth;
        pictures.fieldHeight = kClipHeight / 2;
        testField(0, pictures.width, pictures.fieldHeight, &pictures.fieldA);
        testField(1, pictures.width, pictures.fieldHeight, &pictures.fieldB);
        double speed = 0;
        // The first failure skips the rest, so speed stays 0 and the plug-in's row shows 0
        // fields/s.
        if (!renderClip(&plugin, &job, nullptr, &why) ||
            !renderSheet(&plugin, &pictures, &sheet, &why) ||
            !measureSpeed(&plugin, &speed, &why)) {
            fprintf(stderr, "fxhost demo: %s\n", why.c_str());
            allOk = false;
        }
        // Checked on disk rather than by the result above: a sheet that fails comes after a clip
        // that was written, and that clip must be on the list too.
        for (const std::string* made : {&job.output, &sheet.output})
            if (fileExists(*made))
                folder.files.push_back(*made);
        char speedText[32];
        snprintf(speedText, sizeof speedText, "%.0f", speed);
        table += "| " + plugin.name + " | " + (transition ? "transition" : "effect") + " | " +
                 plugin.name + ".y4m | " + plugin.name + ".png | " + speedText + " |\n";
        pluginClose(&plugin);
    }
    table += std::string("\nRendered by the ") + rendererName() + " engine.\n";
    OutputFile summary;
    const std::string summaryPath = outputDir + "/summary.md";
    // The table is the demo's last output, where the renders above were marked as not the last.
    rules.last = true;
    bool written = outputOpen(&summary, summaryPath, &rules, error);
    // fputs may only fill a buffer, so a full disk can show as late as the commit, whose result
    // counts as well.
    if (written && fputs(table.c_str(), summary.file) < 0) {
        outputWriteFailed(&summary, error);
        outputAbandon(&summary);
        written = false;
    } else if (written) {
        written = outputCommit(&summary, error);
    }
    if (!written) {
        demoRemove(&folder);
        return false;
    }
    printf("%s", table.c_str());
    printf("\nclips, contact sheets and this table (summary.md) are in %s\n", outputDir.c_str());
    // The table and files stay when only plug-ins failed, but the result is still false.
    if (!allOk)
        *error = "some plug-ins failed (see above)";
    return allOk;
}
