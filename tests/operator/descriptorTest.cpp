// The descriptor of the operator unit linked into this program (FIELDFX_OPERATOR
// names it): tag order and values, parameter records, the identification text,
// and the answers to messages other than render, against the published values of
// the ten operators; and the records against the operator's declaration in the
// catalogue, which a host reads for their texts.
#include <ctype.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/operator/OperatorHarness.h"

namespace {

struct ExpectedParam {
    int16_t type;
    int16_t label;
    int32_t option;
    std::vector<int32_t> items;  // choice
    int32_t second;              // number
    int32_t initial;
};

struct ExpectedDescriptor {
    const char* name;
    uint32_t operatorClass;
    const char* revision;
    std::vector<ExpectedParam> params;
};

ExpectedParam choice(int16_t label, std::vector<int32_t> items, int32_t option = 0)
{
    return {PARAM_CHOICE, label, option, items, 0, 0};
}

ExpectedParam number(int16_t label, int32_t initial)
{
    return {PARAM_NUMBER, label, 0, {}, label + 1, initial};
}

// The published descriptor of this operator, or null for one added later.
const ExpectedDescriptor* expected()
{
    static const std::vector<ExpectedDescriptor> all = {
        {"fly", 0, "1.1", {choice(111, {112, 113})}},
        {"swap1", 0, "1.3", {}},
        {"swap2", 0, "1.3", {choice(451, {452, 453})}},
        {"swirl2", 0, "1.2", {choice(411, {412, 413})}},
        {"swirl1", 0, "1.3", {choice(401, {402, 403})}},
        {"raster", 0, "1.2", {choice(501, {502, 503})}},
        {"polar", 0, "1.2", {choice(511, {512, 513})}},
        {"bouncer", 0, "1.6", {}},
        {"pcube", 0, "1.1", {choice(331, {1, 3, 5, 7}, 1)}},
        {"film",
         1,
         "1.8",
         {choice(381, {382, 383, 385, 386, 387}), number(388, 30), number(390, 30),
          number(392, 0)}},
    };
    for (const ExpectedDescriptor& d : all)
        if (strcmp(d.name, FIELDFX_OPERATOR) == 0)
            return &d;
    return nullptr;
}

// Tests of the published values; skipped for an operator that has none.
class OPERATOR_SUITE(Descriptor)
    : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (expected() == nullptr)
            GTEST_SKIP() << "no published descriptor for " FIELDFX_OPERATOR;
    }
    const ExpectedDescriptor unpublished = {};
    const ExpectedDescriptor& e = expected() ? *expected() : unpublished;
};

// The pairs a reader sees: from the first up to the zero tag word, not beyond.
std::vector<OperatorTag> readList(const OperatorTag* list)
{
    std::vector<OperatorTag> pairs;
    for (const OperatorTag* t = list; t->tag != OPTAG_END; ++t)
        pairs.push_back(*t);
    return pairs;
}

#if defined(__i386__)
int32_t le32(const void* record, size_t offset)
{
    int32_t v;
    memcpy(&v, (const uint8_t*)record + offset, 4);
    return v;
}

int16_t le16(const void* record, size_t offset)
{
    int16_t v;
    memcpy(&v, (const uint8_t*)record + offset, 2);
    return v;
}
#endif

// Whether text is "$Id: <file>,v <revision> yyyy/mm/dd hh:mm:ss <login> Exp $".
bool identInKeywordForm(const std::string& text, const std::string& file,
                        const std::string& revision)
{
    const std::string head = "$Id: " + file + ",v " + revision + " ";
    const std::string stamp = "####/##/## ##:##:## ", tail = " Exp $";
    if (text.compare(0, head.size(), head) != 0)
        return false;
    size_t i = head.size();
    for (char c : stamp) {
        if (i >= text.size() || (c == '#' ? !isdigit((unsigned char)text[i]) : text[i] != c))
            return false;
        ++i;
    }
    const size_t login = i;
    while (i < text.size() && (islower((unsigned char)text[i]) || isdigit((unsigned char)text[i])))
        ++i;
    return i > login && isalpha((unsigned char)text[login]) && text.substr(i) == tail;
}

void checkParam(const void* record, const ExpectedParam& e)
{
    // On i386 the words are read at the host's offsets; natively through the fields.
#if defined(__i386__)
    const int32_t type = le16(record, 0), label = le16(record, 2), option = le32(record, 4);
#else
    const ChoiceParam* head = (const ChoiceParam*)record;
    const int32_t type = head->type, label = head->labelId, option = head->option;
#endif
    EXPECT_EQ(type, e.type);
    EXPECT_EQ(label, e.label);
    EXPECT_EQ(option, e.option);
    if (e.type == PARAM_CHOICE) {
        const ChoiceParam* c = (const ChoiceParam*)record;
#if defined(__i386__)
        EXPECT_EQ((uint32_t)le32(record, 8), (uint32_t)(uintptr_t)c->items);
        EXPECT_EQ(le32(record, 12), e.initial);
#endif
        EXPECT_EQ(c->value, e.initial);
        std::vector<int32_t> items;
        for (const int32_t* i = c->items; *i != 0; ++i)
            items.push_back(*i);
        EXPECT_EQ(items, e.items);
    } else {
        const NumberParam* n = (const NumberParam*)record;
#if defined(__i386__)
        EXPECT_EQ(le32(record, 8), e.second);
        EXPECT_EQ(le32(record, 12), 0);
        EXPECT_EQ(le32(record, 16), 0);
        EXPECT_EQ(le32(record, 20), 100);
        EXPECT_EQ(le32(record, 24), e.initial);
#endif
        EXPECT_EQ(n->secondId, e.second);
        EXPECT_EQ(n->unused, 0);
        EXPECT_EQ(n->minimum, 0);
        EXPECT_EQ(n->maximum, 100);
        EXPECT_EQ(n->value, e.initial);
    }
}

TEST_F(OPERATOR_SUITE(Descriptor), ListsItsPairsInOrderAndEndsAtTheZeroTag)
{
    OperatorTag* list = GetOperatorInfo();
    EXPECT_EQ(GetOperatorInfo(), list);

    std::vector<uint32_t> tags, expectedTags = {OPTAG_00, OPTAG_CLASS};
    for (size_t i = 0; i < e.params.size(); ++i)
        expectedTags.push_back(OPTAG_PARAM1 + (uint32_t)i);
    expectedTags.insert(expectedTags.end(), {OPTAG_ACTION, OPTAG_IDENT, OPTAG_0D});
    std::vector<OperatorTag> pairs = readList(list);
    for (const OperatorTag& p : pairs)
        tags.push_back(p.tag);
    ASSERT_EQ(tags, expectedTags);

    EXPECT_EQ(pairs[0].value, 0u);
    EXPECT_EQ(pairs[1].value, e.operatorClass);
    EXPECT_EQ(pairs.back().value, 1u);
    EXPECT_NE(tagValue(OPTAG_ACTION), 0u);
    // The identification text starts in the word after the zero tag word, so a
    // reader that went on would read text.
    const char* ident = (const char*)tagValue(OPTAG_IDENT);
    EXPECT_EQ((const void*)ident, (const void*)((const uint32_t*)&list[pairs.size()].tag + 1));
}

TEST_F(OPERATOR_SUITE(Descriptor), IdentifiesItsOwnUnitInKeywordForm)
{
    const char* ident = (const char*)tagValue(OPTAG_IDENT);
    ASSERT_NE(ident, nullptr);
    EXPECT_TRUE(identInKeywordForm(ident, std::string(e.name) + ".c", e.revision)) << ident;
    EXPECT_FALSE(identInKeywordForm(ident, std::string(e.name) + ".c", "9.9"));
}

TEST_F(OPERATOR_SUITE(Descriptor), ParameterRecordsHoldTheirIdsItemsAndInitialValues)
{
    for (size_t i = 0; i < e.params.size(); ++i) {
        SCOPED_TRACE(i);
        const void* record = (const void*)tagValue(OPTAG_PARAM1 + (uint32_t)i);
        ASSERT_NE(record, nullptr);
        checkParam(record, e.params[i]);
    }
}

TEST(OPERATOR_SUITE(Messages), OtherThanRenderAnswerZeroWithoutHostCalls)
{
    RenderBench bench;
    for (uint16_t type :
         {0, 4, 0x7fff, 0xffff, (int)OPMSG_OPEN, (int)OPMSG_CLOSE, (int)OPMSG_OPEN}) {
        SCOPED_TRACE(type);
        recordingHostClear(&bench.host);
        EXPECT_EQ(sendMessage(type, 25, 3), 0);
        EXPECT_EQ(describeCalls(&bench.host), "");
    }
    sendMessage(OPMSG_CLOSE);
}

}  // namespace
