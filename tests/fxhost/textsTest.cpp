// fxhost's texts for the ids in the plug-ins' records, as its command line and
// descriptions use them: taken from the plug-ins' declarations.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "fxhost/plugin/texts.h"

namespace {

TEST(HostTexts, LabelsItemsAndSecondIdsHaveTheirKeysAndTexts)
{
    const struct {
        int32_t id;
        const char* key;
        const char* text;  // null: the parameter's description
    } cases[] = {
        {111, "direction", "Direction"},
        {113, "reverse", "Reverse"},
        {443, "reverse", "Reverse"},
        {331, "turn", "Turn"},
        {7, "left", "Left"},
        {381, "tone", "Tone"},
        {387, "deep-sepia", "Deep sepia"},
        {388, "wear", "Wear"},
        {389, "wear", nullptr},
        {391, "spare", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const HostText* t = hostText(c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, c.id);
        EXPECT_STREQ(t->key, c.key);
        const char* text = c.text ? c.text : hostText(c.id - 1)->description;
        EXPECT_STREQ(t->text, text);
    }
    EXPECT_NE(strstr(hostText(391)->text, "no visible effect"), nullptr);
    EXPECT_EQ(hostText(384), nullptr);  // not among the tone items
    EXPECT_EQ(hostText(0), nullptr);
}

TEST(HostTexts, PluginsAreDescribedByFileName)
{
    ASSERT_NE(hostPluginDescription("fx1_film"), nullptr);
    EXPECT_NE(std::string(hostPluginDescription("fx1_film")).find("parity 0"), std::string::npos);
    EXPECT_NE(hostPluginDescription("fx2_swirl1"), nullptr);
    EXPECT_EQ(hostPluginDescription("fly"), nullptr);
}

}  // namespace
