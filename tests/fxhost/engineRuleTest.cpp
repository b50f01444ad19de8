// The engine choice's rule: --engine, $FXHOST_ENGINE, how this machine runs
// i386 programs, and whether the job's plug-ins are fieldfx's own.
#include <gtest/gtest.h>

#include "fxhost/media/enginerule.h"

namespace {

// One row of the rule: the inputs as the host would gather them, then the decision expected. A
// null `variable` stands for one that is not set, which the table keeps apart from an empty one.
struct Case {
    const char* what;
    EngineChoice asked;
    const char* variable;
    bool runs, emulated;
    JobPlugins plugins;
    // These two are compared only in rows whose status is 0; in the "bad variable" row they are
    // filler.
    bool native, note;
    int status;
};

// Rows come in contrasting pairs. With i386 running natively, auto keeps the plug-in; emulated or
// missing, it goes native, but only for the job's own plug-ins. The note is expected in a single
// row, where native was asked outright for plug-ins that are another's; unreadable plug-ins give
// none.
const Case kCases[] = {
    {"auto, i386 runs natively", ENGINE_UNSET, nullptr, true, false, JOB_PLUGINS_OWN, false, false,
     0},
    {"auto, i386 emulated", ENGINE_UNSET, nullptr, true, true, JOB_PLUGINS_OWN, true, false, 0},
    {"auto, no i386 at all", ENGINE_UNSET, nullptr, false, false, JOB_PLUGINS_OWN, true, false, 0},
    {"auto given, emulated", ENGINE_AUTO, nullptr, true, true, JOB_PLUGINS_OWN, true, false, 0},
    {"empty variable is auto", ENGINE_UNSET, "", true, true, JOB_PLUGINS_OWN, true, false, 0},
    {"variable plugin, emulated", ENGINE_UNSET, "plugin", true, true, JOB_PLUGINS_OWN, false, false,
     0},
    {"variable native, i386 native", ENGINE_UNSET, "native", true, false, JOB_PLUGINS_OWN, true,
     false, 0},
    {"--engine over the variable", ENGINE_PLUGIN, "native", true, true, JOB_PLUGINS_OWN, false,
     false, 0},
    {"--engine native over plugin", ENGINE_NATIVE, "plugin", true, false, JOB_PLUGINS_OWN, true,
     false, 0},
    {"--engine: a bad variable unread", ENGINE_NATIVE, "fast", true, false, JOB_PLUGINS_OWN, true,
     false, 0},
    {"bad variable", ENGINE_UNSET, "fast", true, false, JOB_PLUGINS_OWN, false, false, 2},
    {"third party, native asked", ENGINE_NATIVE, nullptr, true, false, JOB_PLUGINS_OTHER, false,
     true, 0},
    {"third party, auto emulated", ENGINE_UNSET, nullptr, true, true, JOB_PLUGINS_OTHER, false,
     false, 0},
    {"third party, no i386", ENGINE_UNSET, nullptr, false, false, JOB_PLUGINS_OTHER, false, false,
     0},
    {"third party, plugin asked", ENGINE_PLUGIN, nullptr, true, true, JOB_PLUGINS_OTHER, false,
     false, 0},
    {"unreadable plug-in, native asked", ENGINE_NATIVE, nullptr, true, false, JOB_PLUGINS_UNREAD,
     false, false, 0},
};

// Feeds the rows one by one through `engineDecide`, labelling failures with the row's `what`.
TEST(EngineRule, Table)
{
    for (const Case& c : kCases) {
        EngineFacts facts;
        facts.asked = c.asked;
        facts.variable = c.variable;
        facts.i386Runs = c.runs;
        facts.emulated = c.emulated;
        facts.plugins = c.plugins;
        const EngineDecision d = engineDecide(&facts);
        EXPECT_EQ(d.status, c.status) << c.what;
        // A refusal is checked by its whole message, which quotes 'fast'. A new row with another
        // bad value would need its own text here.
        if (c.status) {
            EXPECT_EQ(d.error, "FXHOST_ENGINE is plugin, native or auto, not 'fast'") << c.what;
            continue;
        }
        EXPECT_EQ(d.native, c.native) << c.what;
        EXPECT_EQ(d.noteNotOwn, c.note) << c.what;
    }
}

}  // namespace
