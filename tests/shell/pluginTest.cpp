// Plug-in libraries loaded as a host loads them: the shell's two entry points on
// the test operators, the bound functions reached from inside an operator object,
// and the exports and descriptors of the real plug-ins.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <sstream>

#include "tests/shell/pluginExports.h"
#include "tests/shell/shellTestOperator.h"
#include "tests/support/TestPicture.h"
#include "tests/support/recordingHost.h"

namespace {

const std::string testPluginDir = TEST_PLUGIN_DIR;

// Splits the comma-separated list and drops empty items, so a doubled or trailing comma does no
// harm.
std::vector<std::string> realPlugins()
{
    std::vector<std::string> names;
    std::stringstream list(REAL_PLUGINS);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// Calls the exported action, not the one in the tag list. For the test operator's own message
// types, position carries the argument.
int32_t send(const Plugin& p, uint16_t type, int32_t position = 0)
{
    OperatorMessage m = {type, 0, 0, 10, position};
    return p.action(&m);
}

OperatorTag* findTag(OperatorTag* list, uint32_t tag)
{
    for (OperatorTag* pair = list; pair->tag != OPTAG_END; ++pair)
        if (pair->tag == tag)
            return pair;
    return nullptr;
}

TEST(PluginShell, RedirectsEveryActionPairOnTheFirstCall)
{
    Plugin p = openPlugin(testPluginDir + "/shelltest.so");
    ASSERT_NE(p.handle, nullptr) << dlerror();
    ASSERT_NE(p.getInfo, nullptr);
    ASSERT_NE(p.action, nullptr);

    // This must come before getInfo. It also needs a fresh load: dlopen returns the copy already
    // in memory while another handle to it is open, which is why each test closes its own.
    EXPECT_EQ(send(p, OPMSG_OPEN), -1);  // nothing known before GetOperatorInfo

    OperatorTag* list = p.getInfo();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].tag, uint32_t(OPTAG_00));
    EXPECT_EQ(list[1].tag, uint32_t(OPTAG_ACTION));
    EXPECT_EQ(list[3].tag, uint32_t(OPTAG_ACTION));
    // Pairs 1 and 3 held two different functions of the operator; after the call both hold the
    // library's exported OperatorAction.
    EXPECT_EQ(list[1].value, reinterpret_cast<uintptr_t>(p.action));
    EXPECT_EQ(list[3].value, reinterpret_cast<uintptr_t>(p.action));
    EXPECT_STREQ(reinterpret_cast<const char*>(findTag(list, OPTAG_IDENT)->value),
                 "shell test operator");

    // The later pair's function is the one kept: it counts opens from 0.
    EXPECT_EQ(send(p, OPMSG_OPEN), 0);
    // The count lives in the operator's static data, so it goes on across sends, whether they go
    // through the export or through the list.
    EXPECT_EQ(send(p, OPMSG_OPEN), 1);
    OperatorActionFunction viaList = reinterpret_cast<OperatorActionFunction>(list[1].value);
    OperatorMessage open = {OPMSG_OPEN, 0, 0, 10, 0};
    EXPECT_EQ(viaList(&open), 2);

    EXPECT_EQ(p.getInfo(), list);  // later calls: the same list, still redirected
    EXPECT_EQ(list[1].value, reinterpret_cast<uintptr_t>(p.action));
    EXPECT_EQ(list[3].value, reinterpret_cast<uintptr_t>(p.action));
    // A result of 3 shows that the second getInfo call neither reset the operator's data nor lost
    // the function kept from the first.
    EXPECT_EQ(send(p, OPMSG_OPEN), 3);
    dlclose(p.handle);
}

TEST(PluginShell, ReturnsAnEmptyListUnchanged)
{
    Plugin p = openPlugin(testPluginDir + "/shellempty.so");
    ASSERT_NE(p.handle, nullptr) << dlerror();
    OperatorTag* list = p.getInfo();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].tag, 0u);
    EXPECT_EQ(list[0].value, 0u);
    EXPECT_EQ(list[1].tag, uint32_t(OPTAG_ACTION));  // past the end: not read, not changed
    EXPECT_EQ(list[1].value, 0x1234u);
    // With no action pair before the terminator there is no function to forward to, so the message
    // is refused even after getInfo.
    EXPECT_EQ(send(p, OPMSG_RENDER), -1);
    EXPECT_EQ(p.getInfo(), list);
    dlclose(p.handle);
}

// Every test here gets the library opened and its list fetched first, because messages are refused
// until getInfo has run.
class BoundFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = openPlugin(testPluginDir + "/shelltest.so");
        ASSERT_NE(plugin.handle, nullptr) << dlerror();
        list = plugin.getInfo();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp has failed, so the handle may be null.
        if (plugin.handle)
            dlclose(plugin.handle);
    }
    Plugin plugin;
    OperatorTag* list = nullptr;
};

TEST_F(BoundFunctions, ReachTheCLibrary)
{
    EXPECT_EQ(send(plugin, SHELLTEST_COS, 0), 1000000);  // cos(0) is 1
    // The operator multiplies position by 0.001, so 1234 means 1.234 radians. The result is scaled
    // by a million and cut to an integer, and the expected value is cut the same way.
    EXPECT_EQ(send(plugin, SHELLTEST_COS, 1234), int32_t(cos(1.234) * 1000000.0));
    EXPECT_EQ(send(plugin, SHELLTEST_SIN, 0), 0);
    EXPECT_EQ(send(plugin, SHELLTEST_SIN, 1234), int32_t(sin(1.234) * 1000000.0));

    // The operator returns the number of zero bytes from calloc times 100000, plus the sum of the
    // bytes copied with memcpy. For 37 that is 3700000 + 1998 = 3701998. The sums stay far below
    // 100000, so the two parts don't mix.
    for (int32_t size : {1, 37, 64}) {
        int32_t sum = 0;
        for (int32_t i = 0; i < size; ++i)
            sum += uint8_t(i * 3);
        EXPECT_EQ(send(plugin, SHELLTEST_HEAP, size), size * 100000 + sum) << size;
    }

    // rand continues the process's one generator.
    srand(7);
    int32_t fromPlugin = send(plugin, SHELLTEST_RAND);
    // Seeding again makes the next draw here the first after seed 7, as the plug-in's draw was.
    srand(7);
    EXPECT_EQ(fromPlugin, rand());
}

TEST_F(BoundFunctions, LinkedHelpersTablesAndParameters)
{
    // Position 1 gives 1000000007, with quotient 81004 and remainder 5627, whose exclusive or is
    // 76183. For -77777 the quotient no longer fits 32 bits, and both sides narrow it alike.
    for (int32_t position : {0, 1, 9999, -77777}) {
        volatile int64_t n = int64_t(position) * 1000000007LL;
        EXPECT_EQ(send(plugin, SHELLTEST_DIVIDE, position),
                  int32_t(n / 12345) ^ int32_t(n % 12345));
    }
    // Position picks the entry in a table of function pointers. Entry 0 combines the word lengths
    // 3, 5 and 5 as 3 * 100 + 5 * 10 + 5.
    EXPECT_EQ(send(plugin, SHELLTEST_TABLE, 0), 355);  // "one", "three", "seven"
    EXPECT_EQ(send(plugin, SHELLTEST_TABLE, 1), 40);   // the parameter's default
    NumberParam* amount = reinterpret_cast<NumberParam*>(findTag(list, OPTAG_PARAM1)->value);
    ASSERT_EQ(amount->type, PARAM_NUMBER);
    // The list points at the record inside the plug-in's own data, so a plain store changes what
    // the operator reads on its next call.
    amount->value = 63;  // as the host writes it
    EXPECT_EQ(send(plugin, SHELLTEST_TABLE, 1), 63);
}

TEST_F(BoundFunctions, ReachTheHostAndTheStub)
{
    TestPicture a = makePicture(32, 4, 1), b = makePicture(32, 4, 2);
    b.bytes[0] = 10;
    FieldImage f0 = makeField(&a, 0, 0, 32, 4), f1 = makeField(&b, 0, 0, 32, 4);
    RecordingHost host = {};
    recordingHostStart(&host, &f0, &f1);
    host.putResult = 7;

    // The operator adds 5 to what the logger returns, so 5 means that the call came back with 0.
    EXPECT_EQ(send(plugin, SHELLTEST_LOG), 5);  // the unbound logger returns 0
    EXPECT_EQ(host.callCount, 0);

    // The render hands back the host's put result, so 7 shows that the value passed through both
    // layers.
    EXPECT_EQ(send(plugin, OPMSG_RENDER, 3), 7);
    // The first byte of input 1, set to 10 above, plus the parameter's initial 40.
    EXPECT_EQ(a.bytes[0], 50);
    // The order is fixed by the operator: get both fields, free input 1, put input 0. A wrong
    // count stops the test before the calls are indexed.
    ASSERT_EQ(host.callCount, 4);
    EXPECT_EQ(host.calls[0].function, HOSTCALL_GET_FIELD);
    EXPECT_EQ(host.calls[0].input, 0);
    EXPECT_EQ(host.calls[0].position, 3);
    EXPECT_EQ(host.calls[1].function, HOSTCALL_GET_FIELD);
    EXPECT_EQ(host.calls[1].input, 1);
    EXPECT_EQ(host.calls[2].function, HOSTCALL_FREE_IMAGE);
    EXPECT_EQ(host.calls[2].field, &f1);
    EXPECT_EQ(host.calls[3].function, HOSTCALL_PUT_FIELD);
    EXPECT_EQ(host.calls[3].field, &f0);
    // One field was freed and the other put, which leaves none held.
    EXPECT_EQ(recordingHostHeld(&host), 0);
    EXPECT_EQ(host.badReturns, 0);
    recordingHostStop(&host);
}

TEST(PluginLibraries, ExportExactlyTheTwoEntryPoints)
{
    std::vector<std::string> paths = {testPluginDir + "/shelltest.so",
                                      testPluginDir + "/shellempty.so"};
    for (const std::string& name : realPlugins())
        paths.push_back(std::string(PLUGIN_DIR) + "/" + name + ".so");
    // The sets must be equal, so an extra exported helper fails the test just as a missing entry
    // point does.
    for (const std::string& path : paths)
        EXPECT_EQ(exportedSymbols(path),
                  (std::set<std::string>{"GetOperatorInfo", "OperatorAction"}))
            << path;
}

TEST(PluginLibraries, DescribeTheirOperators)
{
    for (const std::string& name : realPlugins()) {
        SCOPED_TRACE(name);
        Plugin p = openPlugin(std::string(PLUGIN_DIR) + "/" + name + ".so");
        ASSERT_NE(p.handle, nullptr) << dlerror();
        EXPECT_EQ(send(p, OPMSG_CLOSE), -1);
        OperatorTag* list = p.getInfo();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[0].tag, uint32_t(OPTAG_00));
        OperatorTag* action = findTag(list, OPTAG_ACTION);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->value, reinterpret_cast<uintptr_t>(p.action));
        OperatorTag* ident = findTag(list, OPTAG_IDENT);
        ASSERT_NE(ident, nullptr);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ident->value)).rfind("$Id: ", 0), 0u);
        EXPECT_EQ(p.getInfo(), list);
        EXPECT_EQ(send(p, 99), 0);  // any other message type
        dlclose(p.handle);
    }
}

}  // namespace
