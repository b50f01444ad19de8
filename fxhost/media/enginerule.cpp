/*
 * Settles which host program renders a job from facts gathered beforehand: an explicit request
 * wins over the variable, and an unset or empty variable means auto.
 */
#include "fxhost/media/enginerule.h"

#include "fxhost/cmdline/cmdline.h"

EngineDecision engineDecide(const EngineFacts* facts)
{
    EngineDecision decision;
    int engine = facts->asked;
    if (engine == ENGINE_UNSET) {
        const char* set = facts->variable;
        engine = set && *set ? choiceOf(&kEngineChoices, set) : ENGINE_AUTO;
        if (engine < 0) {
            decision.status = kUsageError;
            decision.error =
                "FXHOST_ENGINE is " + choicesText(&kEngineChoices) + ", not '" + set + "'";
            return decision;
        }
    }
    // Under auto, an i386 program that runs without emulation ends the choice here; otherwise the
    // plug-ins decide.
    if (engine == ENGINE_PLUGIN || (engine == ENGINE_AUTO && facts->i386Runs && !facts->emulated))
        return decision;
    if (facts->plugins != JOB_PLUGINS_OWN) {
        decision.noteNotOwn = engine == ENGINE_NATIVE && facts->plugins == JOB_PLUGINS_OTHER;
        return decision;
    }
    decision.native = true;
    return decision;
}
