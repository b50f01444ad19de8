/*
 * Checks a job's clips against what an effect or a transition takes, and copies its overwrite
 * flag, clips and last output into OutputRules.
 */
#include "fxhost/cmdline/job.h"

bool jobCheckClips(const Job* job, const std::string& pluginName, bool transition, bool allNeeded,
                   std::string* error)
{
    const size_t clips = job->clips.size(), inputs = transition ? 2 : 1;
    // Too many clips always fail, too few only with allNeeded: a transition with one clip passes
    // without it.
    if (clips > inputs || (allNeeded && clips < inputs)) {
        const char* want = allNeeded ? (transition ? "two input clips" : "one input clip")
                                     : (transition ? "at most two clips" : "at most one clip");
        *error =
            pluginName + (transition ? " is a transition: give " : " is an effect: give ") + want;
        return false;
    }
    // Only a transition gets here with two clips; one stream cannot feed both.
    if (clips == 2 && job->clips[0] == "-" && job->clips[1] == "-") {
        *error = "only one input can be standard input";
        return false;
    }
    return true;
}

OutputRules jobOutputRules(const Job* job)
{
    OutputRules rules;
    rules.overwrite = job->overwrite;
    rules.inputs = job->clips;
    rules.last = job->lastOutput;
    return rules;
}
