/*
 * Checks a job's clip list against the inputs of a plug-in, gathers the rules for writing its
 * output, and translates option words to and from enum values. The word tables are the shared base
 * of the last part: choiceOf searches them and choicesText lists them, both passing over empty
 * entries.
 */
#include "fxhost/job/job.h"

bool jobCheckClips(const Job* job, const std::string& pluginName, bool transition, bool allNeeded,
                   std::string* error)
{
    const size_t clips = job->clips.size(), inputs = transition ? 2 : 1;
    // Too many clips is an error in either mode; too few is one only where allNeeded is set.
    if (clips > inputs || (allNeeded && clips < inputs)) {
        const char* want = allNeeded ? (transition ? "two input clips" : "one input clip")
                                     : (transition ? "at most two clips" : "at most one clip");
        *error =
            pluginName + (transition ? " is a transition: give " : " is an effect: give ") + want;
        return false;
    }
    // Standard input can be read through only once, so two clips can't share it.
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

namespace {

// The position of a word is its enum value, so the order here must follow the enums; the empty
// first entry holds the place of the unset value.
const char* const kEngineWords[] = {"", "plugin", "native", "auto"};
const char* const kAudioFadeWords[] = {"", "linear", "equal-power"};
const char* const kFieldOrderWords[] = {"", "tff", "bff"};

}  // namespace

// The count comes from sizeof, which needs the array itself; a pointer would give a wrong count.
#define CHOICES(words)                                                                             \
    {                                                                                              \
        words, (int)(sizeof words / sizeof *words)                                                 \
    }
const Choices kEngineChoices = CHOICES(kEngineWords);
const Choices kAudioFadeChoices = CHOICES(kAudioFadeWords);
const Choices kFieldOrderChoices = CHOICES(kFieldOrderWords);
#undef CHOICES

int choiceOf(const Choices* choices, const std::string& word)
{
    // The test for an empty entry keeps an empty word from matching the unset value 0.
    for (int i = 0; i < choices->count; ++i)
        if (*choices->words[i] && word == choices->words[i])
            return i;
    return -1;
}

std::string choicesText(const Choices* choices)
{
    std::vector<const char*> named;
    // Gathering the named words first tells the loop below which one is last and takes " or ".
    for (int i = 0; i < choices->count; ++i)
        if (*choices->words[i])
            named.push_back(choices->words[i]);
    std::string text;
    for (size_t i = 0; i < named.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == named.size() ? " or " : ", ") + named[i];
    return text;
}
