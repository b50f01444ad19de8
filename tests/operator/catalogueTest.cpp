// The catalogue as hosts read it: every plug-in and parameter described, and the
// host text ids (labels, second ids, items) unique across all plug-ins, since a
// host finds a text by its id alone.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "core/catalogue.h"

namespace {

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

TEST(Catalogue, EveryPluginAndParameterIsDescribed)
{
    ASSERT_GT(catalogueCount(), 0);
    std::set<std::string> plugins;
    for (int32_t i = 0; i < catalogueCount(); ++i) {
        const CatalogueOperator* op = catalogueOperator(i);
        SCOPED_TRACE(op->plugin);
        EXPECT_TRUE(plugins.insert(op->plugin).second);
        EXPECT_EQ(catalogueFind(op->plugin), op);
        // A plug-in of the native hosts only has no i386 identification text.
        if (op->nativeOnly)
            EXPECT_STREQ(op->ident, "");
        else
            EXPECT_EQ(strncmp(op->ident, "$Id: ", 5), 0);
        EXPECT_TRUE(filled(op->description));
        std::set<std::string> keys;
        for (int32_t p = 0; p < op->paramCount; ++p) {
            const CatalogueParam& param = op->params[p];
            SCOPED_TRACE(param.key);
            EXPECT_TRUE(filled(param.key) && filled(param.name) && filled(param.description));
            EXPECT_TRUE(keys.insert(param.key).second);
            EXPECT_LE(param.minimum, param.initial);
            EXPECT_LE(param.initial, param.maximum);
            std::set<std::string> itemKeys;
            for (int32_t k = 0; k < param.itemCount; ++k)
                EXPECT_TRUE(filled(param.items[k].name) &&
                            itemKeys.insert(param.items[k].key).second);
            EXPECT_EQ(param.itemCount > 0, param.type == PARAM_CHOICE);
        }
    }
    EXPECT_EQ(catalogueFind("fx2_none"), nullptr);
    EXPECT_EQ(catalogueOperator(catalogueCount()), nullptr);
}

TEST(Catalogue, HostTextIdsAreUniqueAcrossPlugins)
{
    std::set<int32_t> ids;
    for (int32_t i = 0; i < catalogueCount(); ++i) {
        const CatalogueOperator* op = catalogueOperator(i);
        // No i386 host shows a native-only plug-in: its parameters have no ids.
        for (int32_t p = 0; p < op->paramCount && op->nativeOnly; ++p) {
            EXPECT_EQ(op->params[p].labelId, 0);
            for (int32_t k = 0; k < op->params[p].itemCount; ++k)
                EXPECT_EQ(op->params[p].items[k].id, 0);
        }
        for (int32_t p = 0; p < op->paramCount && !op->nativeOnly; ++p) {
            const CatalogueParam& param = op->params[p];
            EXPECT_TRUE(ids.insert(param.labelId).second) << op->plugin << " " << param.key;
            if (param.type == PARAM_NUMBER) {
                EXPECT_TRUE(ids.insert(param.secondId).second) << op->plugin << " " << param.key;
            }
            for (int32_t k = 0; k < param.itemCount; ++k)
                EXPECT_TRUE(ids.insert(param.items[k].id).second)
                    << op->plugin << " " << param.items[k].key;
        }
    }
}

}  // namespace
