// Lazy binding of host entry points: asked on first use, kept only when answered.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/entry_table.h"
#include "registration/definitions.h"

namespace {

// A resolver whose answers the test scripts: how often each name was asked, and from which ask on
// it is answered.
struct ScriptedResolver {
    // The state is static because the resolver is handed over as a plain function pointer, with no
    // object to carry it. It therefore lasts from test to test until SetUp clears it.
    static inline std::map<std::string, int> asks;
    static inline std::map<std::string, int> answerFromAsk;  // absent: never answered
    static inline int registerCalls = 0;
    static inline uint8_t runtimeByte = 0;

    static void PluginRegisterClass(zrk::ClassDefinition*) { ++registerCalls; }
    static uint8_t REALinRuntime() { return runtimeByte; }

    static void* Resolve(const char* name) {
        // The ask is counted before the answer is decided, so unanswered asks show up too. With
        // answerFromAsk at 3, asks 1 and 2 get null and ask 3 gets the address.
        int ask = ++asks[name];
        // find leaves the script unchanged, where operator[] would add the name with 0 and so have
        // it answered from the first ask.
        auto from = answerFromAsk.find(name);
        if (from == answerFromAsk.end() || ask < from->second) return nullptr;
        if (std::string(name) == "PluginRegisterClass") return reinterpret_cast<void*>(&PluginRegisterClass);
        if (std::string(name) == "REALinRuntime") return reinterpret_cast<void*>(&REALinRuntime);
        // A name scripted as answered but without a function above still gets null.
        return nullptr;
    }
};

class EntryTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Bound entries outlive a test. Without this reset, an entry bound earlier would be called
        // without a new ask, and the counts would be wrong.
        zrk::testing::ResetHostEntryTable();
        ScriptedResolver::asks.clear();
        ScriptedResolver::answerFromAsk.clear();
        ScriptedResolver::registerCalls = 0;
        ScriptedResolver::runtimeByte = 0;
    }
    // Resetting afterwards as well leaves no entry bound to this resolver's functions for other
    // tests in the same program.
    void TearDown() override { zrk::testing::ResetHostEntryTable(); }
};

TEST_F(EntryTableTest, AsksAgainOnEveryCallUntilAnsweredAndNeverAfter) {
    ScriptedResolver::answerFromAsk["PluginRegisterClass"] = 3;
    zrk::StoreHostResolver(&ScriptedResolver::Resolve);

    zrk::ClassDefinition record{};
    for (int call = 1; call <= 5; ++call) zrk::PluginRegisterClass(&record);

    // Asks 1 and 2 find nothing and are not remembered; ask 3 answers and is the last.
    EXPECT_EQ(ScriptedResolver::asks["PluginRegisterClass"], 3);
    // Calls 3, 4 and 5 reach the function: the call that gets the answer already uses it.
    EXPECT_EQ(ScriptedResolver::registerCalls, 3);
}

TEST_F(EntryTableTest, EachNameIsAskedExactlyAsTheHostSpellsIt) {
    // No name is scripted here, so each ask gets null and the wrappers return their missing
    // values; what matters is the spelling recorded in asks.
    zrk::StoreHostResolver(&ScriptedResolver::Resolve);
    zrk::ClassDefinition record{};
    zrk::PluginRegisterClassExtension(&record);
    zrk::PluginRegisterModule(nullptr);
    EXPECT_FALSE(zrk::REALinRuntime());
    EXPECT_EQ(zrk::REALBuildString("a", 1), nullptr);
    EXPECT_EQ(zrk::RuntimeArrayCreateSingleDimBoundedArray(4, -1), nullptr);
    // count looks a name up without adding it, so a differently spelled ask gives 0.
    EXPECT_EQ(ScriptedResolver::asks.count("PluginRegisterClassExtension"), 1u);
    EXPECT_EQ(ScriptedResolver::asks.count("PluginRegisterModule"), 1u);
    EXPECT_EQ(ScriptedResolver::asks.count("REALinRuntime"), 1u);  // lower-case "in"
    EXPECT_EQ(ScriptedResolver::asks.count("REALBuildString"), 1u);
    EXPECT_EQ(ScriptedResolver::asks.count("RuntimeArrayCreateSingleDimBoundedArray"), 1u);
}

TEST_F(EntryTableTest, BooleanResultIsAnyNonZeroByte) {
    ScriptedResolver::answerFromAsk["REALinRuntime"] = 1;
    zrk::StoreHostResolver(&ScriptedResolver::Resolve);
    const struct {
        uint8_t byte;
        // 2 and 0xFF would fail if the wrapper compared the byte with 1.
        bool expected;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0xFF, true}};
    for (const auto& c : cases) {
        // The cast prints the byte as a number; a uint8_t would go out as a character.
        SCOPED_TRACE(testing::Message() << "byte " << int(c.byte));
        // The entry stays bound across the cases, and the function reads the byte anew at each
        // call, so changing it here is enough.
        ScriptedResolver::runtimeByte = c.byte;
        EXPECT_EQ(zrk::REALinRuntime(), c.expected);
    }
}

TEST_F(EntryTableTest, WithoutResolverEveryWrapperGivesItsMissingValue) {
    zrk::StoreHostResolver(nullptr);
    zrk::ClassDefinition record{};
    zrk::PluginRegisterClass(&record);  // nothing happens, nothing crashes
    EXPECT_FALSE(zrk::REALinRuntime());
    EXPECT_EQ(zrk::REALBuildStringWithEncoding("a", 1, 0x0600), nullptr);
    EXPECT_EQ(zrk::REALConvertString(nullptr, 0x08000100), nullptr);
    EXPECT_EQ(zrk::PluginNewInstance("RuntimeException"), nullptr);
    EXPECT_FALSE(zrk::REALSetPropValueString(nullptr, "Message", nullptr));
    EXPECT_FALSE(zrk::REALSetPropValueInteger(nullptr, "ErrorNumber", 0));
    // The calls above cover only some wrappers; this loop asks for each entry by index, from 0 up
    // to kLazyHostEntryCount - 1.
    for (int entry = 0; entry < zrk::kLazyHostEntryCount; ++entry) {
        EXPECT_EQ(zrk::BindHostEntry(static_cast<zrk::HostEntry>(entry)), nullptr);
    }
}

}  // namespace
