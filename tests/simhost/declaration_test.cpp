// Declarations as the host reads a plug-in's member texts, on both sides of each decision: the
// array suffix of a name and of a type, the keywords before a parameter, " as " and the brackets
// of the parameter list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/text/declaration.h"

namespace {

using zrkhost::text::ValueType;

struct Param {
    std::string name;
    std::string type;
    bool extends = false;
    bool operator==(const Param&) const = default;
};

void PrintTo(const Param& p, std::ostream* out) {
    *out << '{' << p.name << ", " << p.type << (p.extends ? ", extends" : "") << '}';
}

TEST(SimhostDeclarationTest, EachPartIsReadOnBothSidesOfItsBoundary) {
    const struct {
        const char* text;
        std::string name;
        std::vector<Param> parameters;
        std::string resultType;
        ValueType result;
    } cases[] = {
        // The array suffix of a parameter's name moves to its type.
        {"f(x() as String)", "f", {{"x", "String()"}}, "", ValueType::kNone},
        // A name that is the suffix alone keeps it: no name is left to carry the array.
        {"f(() as String)", "f", {{"()", "String"}}, "", ValueType::kNone},
        {"f(types() as String)", "f", {{"types", "String()"}}, "", ValueType::kNone},
        {"f(types as String)", "f", {{"types", "String"}}, "", ValueType::kNone},
        {"f(types( as String)", "f", {{"types(", "String)"}}, "", ValueType::kNone},
        {"f(types) as String)", "f", {{"types", ""}}, "String)", ValueType::kReference},
        // Brackets inside the list do not split it; a comma at its own level does.
        {"f(a() as Integer, b as Double) as Boolean",
         "f",
         {{"a", "Integer()"}, {"b", "Double"}},
         "Boolean",
         ValueType::kBoolean},
        {"f(a as Integer", "f", {{"a", "Integer"}}, "", ValueType::kNone},
        {"f()", "f", {}, "", ValueType::kNone},
        {"f( ) as Int32", "f", {}, "Int32", ValueType::kInt32},
        {"f(n as Integer = 5)", "f", {{"n", "Integer"}}, "", ValueType::kNone},
        // A type's array suffix makes it a reference, whatever it is an array of.
        {"x as Integer()", "x", {}, "Integer()", ValueType::kReference},
        {"x as Integer", "x", {}, "Integer", ValueType::kInteger},
        {"x as Integer(", "x", {}, "Integer(", ValueType::kReference},
        {"x as Integer)", "x", {}, "Integer)", ValueType::kReference},
        {"x as ()", "x", {}, "()", ValueType::kReference},
        // " as " needs its space and something after it.
        {"x as I", "x", {}, "I", ValueType::kReference},
        {"x as", "x", {}, "", ValueType::kNone},
        {"x asInteger", "x", {}, "", ValueType::kNone},
        {"x AS single", "x", {}, "single", ValueType::kSingle},
        {"showHelp", "showHelp", {}, "", ValueType::kNone},
        // A keyword counts only as a word of its own.
        {"f(ByRef x as Integer)", "f", {{"x", "Integer"}}, "", ValueType::kNone},
        {"f(byrefx as Integer)", "f", {{"byrefx", "Integer"}}, "", ValueType::kNone},
        {"f(Extends s as String)", "f", {{"s", "String", true}}, "", ValueType::kNone},
        {"f(extendss as String)", "f", {{"extendss", "String"}}, "", ValueType::kNone},
        {"f(ParamArray values as Integer)", "f", {{"values", "Integer"}}, "", ValueType::kNone},
        {"f(Optional Assigns v as Integer)", "f", {{"v", "Integer"}}, "", ValueType::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zrkhost::text::Declaration parsed = zrkhost::text::ParseDeclaration(c.text);
        EXPECT_EQ(parsed.name, c.name);
        std::vector<Param> parameters;
        for (const zrkhost::text::Parameter& p : parsed.parameters)
            parameters.push_back({p.name, p.type, p.extends});
        EXPECT_EQ(parameters, c.parameters);
        EXPECT_EQ(parsed.resultType, c.resultType);
        EXPECT_EQ(zrkhost::text::TypeOf(parsed.resultType), c.result);
    }
}

}  // namespace
