// Declarations as the host's compiler reads them: which it refuses and why, which two are one
// member, and how wide a field of each type is in the data area.
#include <gtest/gtest.h>

#include <string>

#include "simhost/text/declaration.h"

namespace {

TEST(DeclarationTest, TheCompilerRefusesWhatHasNoNameOrNoType) {
    const struct {
        const char* text;
        const char* fault;  // empty: taken
    } cases[] = {
        {"showHelp", ""},
        {"badgeLabel as String", ""},
        {"runModalForWindow(win as NSWindowZRK) as Integer", ""},
        {"Sum(ParamArray values as Integer) as Integer", ""},
        {"Move(ByRef x as Double, Optional y as Double = 1.5)", ""},
        {"Fill(types() as String, extends d as Xojo.Core.Dictionary) as String()", ""},
        {"Closing() as Boolean", ""},
        {"Broken( x as ) as", "a parameter without a type"},
        {"Broken(x as Integer) as", "a result without a type"},
        {"Broken(x)", "a parameter without a type"},
        {"Broken(x as Integer,)", "an empty parameter"},
        {"Broken(x as Integer", "an unclosed parameter list"},
        {"Broken(as Integer)", "a parameter without a name"},
        {"Broken(x as Two Words)", "a parameter of type \"Two Words\", no type name"},
        {"Broken() Integer", "text after a result's name that is not \"as Type\""},
        {"(x as Integer)", "a declaration without a name"},
        {"", "a declaration without a name"},
        {"9lives", "a declaration without a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zrkhost::text::DeclarationFault(c.text), c.fault);
    }
}

TEST(DeclarationTest, NameAndParameterTypesMakeOneMemberInAnyCase) {
    EXPECT_EQ(zrkhost::text::SignatureKey("Frame(x as Integer) as Double"),
              zrkhost::text::SignatureKey("frame(Y As integer)"));
    EXPECT_NE(zrkhost::text::SignatureKey("Frame(x as Integer)"),
              zrkhost::text::SignatureKey("Frame(x as Double)"));
    EXPECT_NE(zrkhost::text::SignatureKey("Frame"), zrkhost::text::SignatureKey("Frame(x as Integer)"));
    EXPECT_EQ(zrkhost::text::SignatureKey("Broken( x as ) as"), "");
}

TEST(DeclarationTest, AFieldTakesItsTypesWidth) {
    const struct {
        const char* type;
        size_t width;
    } cases[] = {
        {"UInt8", 1},  {"int8", 1},   {"Boolean", 1},     {"Int16", 2},     {"UInt16", 2}, {"Int32", 4},
        {"UInt32", 4}, {"Color", 4},  {"Single", 4},      {"Integer", 8},   {"UInt64", 8}, {"Ptr", 8},
        {"Double", 8}, {"String", 8}, {"NSWindowZRK", 8}, {"Integer()", 8}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(zrkhost::text::FieldWidth(c.type), c.width);
    }
}

}  // namespace
