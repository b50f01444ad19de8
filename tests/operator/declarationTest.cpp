// The operator's records against its declaration in the catalogue, where a host
// finds the texts and ranges for the ids in the records: the two come from one
// declaration and must agree, for every operator.
#include <gtest/gtest.h>
#include <string.h>

#include "core/catalogue.h"
#include "tests/operator/OperatorHarness.h"

namespace {

std::vector<int32_t> recordItems(const ChoiceParam* c)
{
    std::vector<int32_t> ids;
    // The record's items carry no count: an id of 0 ends them, so no item may have that id.
    for (const int32_t* i = c->items; *i != 0; ++i)
        ids.push_back(*i);
    return ids;
}

std::vector<int32_t> declaredItems(const CatalogueParam& p)
{
    std::vector<int32_t> ids;
    // The catalogue counts its items instead, so comparing the two lists catches a missing, extra
    // or reordered id.
    for (int32_t i = 0; i < p.itemCount; ++i)
        ids.push_back(p.items[i].id);
    return ids;
}

TEST(OPERATOR_SUITE(Declaration), RecordsAgreeWithTheCatalogue)
{
    const CatalogueOperator* op = catalogueFind(FIELDFX_PLUGIN);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(tagValue(OPTAG_CLASS), op->operatorClass);
    EXPECT_STREQ((const char*)tagValue(OPTAG_IDENT), op->ident);
    // Moves on only for listed parameters, so their tags run without gaps: with the first and
    // third of three listed, the third is looked up at OPTAG_PARAM1 + 1.
    uint32_t tag = OPTAG_PARAM1;
    for (int32_t i = 0; i < op->paramCount; ++i) {
        const CatalogueParam& p = op->params[i];
        if (!p.listed)
            continue;
        SCOPED_TRACE(p.key);
        const void* record = (const void*)tagValue(tag++);
        // tagValue gives 0 for an absent tag; stop here, as the record is read next.
        ASSERT_NE(record, nullptr);
        if (p.type == PARAM_CHOICE) {
            const ChoiceParam* c = (const ChoiceParam*)record;
            EXPECT_EQ(c->type, PARAM_CHOICE);
            EXPECT_EQ(c->labelId, p.labelId);
            EXPECT_EQ(c->option, p.option);
            EXPECT_EQ(c->value, p.initial);
            EXPECT_EQ(recordItems(c), declaredItems(p));
            // Choices count from 0: three items make the maximum 2.
            EXPECT_EQ(p.maximum, p.itemCount - 1);
        } else {
            const NumberParam* n = (const NumberParam*)record;
            EXPECT_EQ(n->type, PARAM_NUMBER);
            EXPECT_EQ(n->labelId, p.labelId);
            EXPECT_EQ(n->secondId, p.secondId);
            EXPECT_EQ(n->minimum, p.minimum);
            EXPECT_EQ(n->maximum, p.maximum);
            EXPECT_EQ(n->value, p.initial);
        }
    }
    // The tag is now one past the last listed parameter's, where the tag list must hold no further
    // record.
    EXPECT_EQ(tagValue(tag), 0u) << "a parameter tag the declaration does not list";
}

}  // namespace
