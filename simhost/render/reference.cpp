// This part's reference page, written from the observation (reference_facts.h): what a Mac
// developer porting to this target needs of each class, the members added to the host's
// application classes, the types named from other parts and the debug log.
#include "simhost/render/reference.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "host/host_versions.h"
#include "simhost/render/reference_facts.h"
#include "simhost/render/reference_page.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// What the porting section of a class is made from: members by what they give on this target.
struct Porting {
    // These lists hold names as the page shows them: ClassRow puts the class name and a dot before
    // a shared member and leaves an instance member bare.
    std::vector<std::string> nil;         // object results that are nil here
    std::vector<std::string> empty;       // "" and empty arrays
    std::vector<std::string> raising;     // "terminate raises ..."
    std::vector<std::string> ignored;     // assignments that do not stick
    std::vector<std::string> ignoredNil;  // object members that give Nil also after assigning Nil
    std::vector<std::string> silent;      // parameterless methods that do nothing
    std::vector<std::string> text;        // assignable text members, for an example
    std::string noInstance;               // why `new` gives user code nothing
    std::string unreachable;              // why user code never holds one although code inside can make one
};

// The name a variable of the class gets in the examples: NSDockTileZRK is dockTile.
std::string VariableName(std::string className) {
    // NSDockTileZRK loses NS here and ZRK below, then gets a small first letter: dockTile. The
    // size tests keep a name from being cut to nothing: NSZRK becomes ZRK, is then too short for
    // the second cut, and ends as zRK.
    if (className.rfind("NS", 0) == 0 && className.size() > 2) className = className.substr(2);
    if (className.size() > 3 && className.compare(className.size() - 3, 3, "ZRK") == 0)
        className.resize(className.size() - 3);
    // The cast to unsigned char is needed because std::tolower is undefined for a negative char.
    // The test keeps an empty name from being indexed.
    if (!className.empty())
        className[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(className[0])));
    return className;
}

std::string Backticked(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back("`" + name + "`");
    return Join(out, ", ", " and ");
}

// Sorts one observed row into what the porting section says about the class.
void AddToPorting(Porting* porting, const std::string& name, const std::string& type, bool parameterless,
                  bool assignable, const std::string& behaviour) {
    // Tests what the behaviour text begins with, where the raises and assignment checks further
    // down look anywhere in it. New wording for a row has to keep these openings, or the member
    // drops out of its list.
    auto starts = [&](const char* words) { return behaviour.rfind(words, 0) == 0; };
    // A member that nothing could reach goes into no list, whatever the rest of its text says.
    if (starts("not reachable")) return;
    // Overloads share a name, so a name already in the list is not added again. The order of first
    // appearance is kept, and Examples relies on it when it takes the front of a list.
    auto add = [](std::vector<std::string>* list, const std::string& item) {
        if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
    };
    // A Nil Variant raises NilObjectException as a Nil object does when code uses it as one.
    if (starts("returns Nil") && (IsObject(type) || EqualsIgnoringCase(type, "Variant")))
        add(&porting->nil, name);
    // This list and the one for Nil are kept apart because the advice differs: an empty string or
    // array can be used as it is, while a call on Nil raises.
    if (starts("returns \"\"") || starts("returns an empty array")) add(&porting->empty, name);
    // The clause that raises, with its condition: "called again when Handle is not 0, raises ...".
    for (size_t start = 0; start < behaviour.size();) {
        // Cuts the text at "; " and looks at the pieces one by one. From "does nothing; called
        // again, raises X" just the second piece is kept, as the member's name followed by "called
        // again, raises X". The last piece has no separator, so end is npos and the loop then
        // stops.
        size_t end = behaviour.find("; ", start);
        std::string clause =
            behaviour.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The piece is stored with its member's name in front, because PortingLists joins these
        // items as they are, unlike the bare names of the other lists.
        if (clause.find("raises ") != std::string::npos) add(&porting->raising, "`" + name + "` " + clause);
        start = end == std::string::npos ? behaviour.size() : end + 2;
    }
    // An assignment is reported after what the read gives, so it is searched for in the whole
    // text. The same member can therefore be in this list and in an earlier one.
    if (behaviour.find("assignment is ignored") != std::string::npos) add(&porting->ignored, name);
    // User code here has only Nil to assign to an object member: it is ignored as far as a read shows.
    if (behaviour.find("also after assigning Nil") != std::string::npos) add(&porting->ignoredNil, name);
    // No parameters and no result type means that an example can write the call as a statement of
    // its own, with nothing to fill in.
    if (parameterless && type.empty() && starts("does nothing")) add(&porting->silent, name);
    // Examples assigns "3" to the first of these, which needs a member that takes text, can be
    // assigned and has no parameters.
    if (assignable && IsText(type) && parameterless) add(&porting->text, name);
}

// The way to the object that every project type of the class has: App has it only in some.
const Reach& Everywhere(const Reaches& reaches) {
    // An empty project list means that the way is not limited to some project types. PortingAdvice
    // words a list that is not empty as "projects only".
    for (const Reach& reach : reaches.direct) {
        if (reach.projects.empty()) return reach;
    }
    // With no unlimited way, the first one has to do. The list must not be empty here, as front()
    // on an empty vector is undefined.
    return reaches.direct.front();
}

// Builds the example that tests for Nil. A class with a direct way gets one test; a class reached
// through another class's property gets two, one inside the other, because reading the property of
// a Nil owner would itself raise.
std::string NilTests(const std::string& className, const std::string& action, const Reaches& reaches,
                     const std::map<std::string, Reaches>& all) {
    std::string variable = VariableName(className);
    // A direct way is preferred to one through an owner, as Examples also does when it picks its
    // expression.
    if (!reaches.direct.empty()) {
        return "Var " + variable + " As " + className + " = " + Everywhere(reaches).expression + "\nIf " +
               variable + " <> Nil Then\n  " + action + "\nEnd If";
    }
    // The map is keyed by class name in lower case, hence Lower. at() throws std::out_of_range for
    // a class that is not in it, so the owner must have been observed too.
    const Reaches& owner = all.at(Lower(reaches.ownerClass));
    std::string outer = VariableName(reaches.ownerClass);
    return "Var " + outer + " As " + reaches.ownerClass + " = " + Everywhere(owner).expression + "\nIf " +
           outer + " <> Nil Then\n  Var " + variable + " As " + className + " = " + outer + "." +
           reaches.property + "\n  If " + variable + " <> Nil Then\n    " + action + "\n  End If\nEnd If";
}

// Ends in one of three ways: two examples around New for a class that gives user code no instance,
// no example when there is no way to an object or nothing to do with it, or else two examples
// around one harmless call or assignment.
void Examples(PageChapter* chapter, const std::string& className, const Porting& porting,
              const Reaches& reaches, const std::map<std::string, Reaches>& all, const std::string& target) {
    std::string variable = VariableName(className);
    // When New gives nothing, the example has to be about New itself, since there is no object on
    // which to call a member.
    if (!porting.noInstance.empty()) {
        chapter->examples.push_back(
            {"Create it only in code for macOS (Var is Xojo 2019r2 and later; before it, write Dim):",
             "#If TargetMacOS Then\n  Var " + variable + " As New " + className + "\n#EndIf"});
        chapter->examples.push_back({"Or, in code that runs on every platform, catch the exception:",
                                     "Try\n  Var " + variable + " As New " + className +
                                         "\nCatch error As UnsupportedOperationException\n"
                                         "  // Not on this platform: go on without it.\nEnd Try"});
        return;
    }
    std::string action;
    // A method that does nothing is preferred, since it needs no value. Assigning text is the
    // second choice, and with neither the action stays empty.
    if (!porting.silent.empty()) {
        action = variable + "." + porting.silent.front();
    } else if (!porting.text.empty()) {
        action = variable + "." + porting.text.front() + " = \"3\"";
    }
    std::string expression;
    // A class reached through an owner is written as the owner's expression, a dot and the
    // property, so that the Mac example fits on one Var line.
    if (!reaches.direct.empty()) {
        expression = reaches.direct.front().expression;
    } else if (!reaches.ownerClass.empty()) {
        expression = all.at(Lower(reaches.ownerClass)).direct.front().expression + "." + reaches.property;
    }
    // An example needs both an object and something to do with it. This return also keeps a class
    // without a direct way or an owner from reaching NilTests, which would look up an empty owner
    // name.
    if (expression.empty() || action.empty()) return;
    chapter->examples.push_back(
        {"Keep the calls Mac code makes inside #If TargetMacOS, so that other builds never run them (Var is "
         "Xojo 2019r2 and later; before it, write Dim):",
         "#If TargetMacOS Then\n  Var " + variable + " As " + className + " = " + expression + "\n  " +
             action + "\n#EndIf"});
    chapter->examples.push_back(
        {"Or, in code that runs on every platform, test for Nil first, as " + target + " gives Nil:",
         NilTests(className, action, reaches, all)});
}

// The members the porting section names, by what they give on this target.
void PortingLists(PageChapter* chapter, const Porting& porting, const std::string& where) {
    // A list without members adds no sentence, so a chapter names just the kinds of result its
    // class was seen to give.
    if (!porting.nil.empty()) {
        chapter->porting.push_back("Nil on " + where + ": " + Backticked(porting.nil) +
                                   "; a call on what they give raises NilObjectException.");
    }
    if (!porting.empty.empty()) {
        chapter->porting.push_back(
            "Empty on " + where + " (\"\" or an empty array, never Nil): " + Backticked(porting.empty) + ".");
    }
    // These items already carry their names and conditions, and may contain commas, so they are
    // joined with semicolons and not passed through Backticked.
    if (!porting.raising.empty()) {
        chapter->porting.push_back("Raising on " + where + ": " + Join(porting.raising, "; ", "; ") + ".");
    }
    // Both kinds of ignored assignment share one sentence. With A in the first list and B in the
    // second it lists A; B (they return Nil, also after assigning Nil). The note is needed since
    // for B a read gives Nil before and after, which by itself shows little.
    if (!porting.ignored.empty() || !porting.ignoredNil.empty()) {
        std::vector<std::string> parts;
        if (!porting.ignored.empty()) parts.push_back(Backticked(porting.ignored));
        if (!porting.ignoredNil.empty())
            parts.push_back(Backticked(porting.ignoredNil) + " (they return Nil, also after assigning Nil)");
        chapter->porting.push_back("Assignments " + where + " ignores (a read gives the old value again): " +
                                   Join(parts, "; ", "; ") + ".");
    }
}

// Used twice in DebugLogChapter: printed as the start of a line about a call, and compared with
// the lines seen at load to tell the two kinds apart. The space at its end is part of it.
constexpr const char* kDebugPrefix = "ZRK Debug: ";

// How a developer switches the log on and reads it. The switch and the lines are observed; where
// the lines go on Windows is how the plug-in writes them, which the reference host stands in for.
PageChapter DebugLogChapter(const ReferenceInput& input, const Listing& chosen, const PageChapter& added) {
    // The argument named added must be the finished chapter from AddedChapter, because the module
    // names of the switch are read out of its rows.
    PageChapter chapter;
    chapter.id = "debug-log";
    chapter.title = "The debug log";
    const std::string& where = input.target;
    std::vector<std::string> switches;
    for (const ListedRegistration& registration : chosen.registrations) {
        // Just classes are searched here; the names the switch has in modules come from the added
        // chapter further down.
        if (registration.kind != RegistrationKind::kClass) continue;
        for (const ListedMember& member : registration.members(Section::kSharedProperties)) {
            if (EqualsIgnoringCase(member.name, "Debugging"))
                switches.push_back(registration.name + ".Debugging");
        }
    }
    chapter.facts.push_back(
        "The plug-in writes lines of text that say what it does: the rows above name the lines each member "
        "writes. They are written only while the debug log is on, and it is off when the plug-in loads.");
    chapter.facts.push_back(
        "To switch it on for a whole run, set the environment variable `ZRKDEBUG` to `1`, `true` or `yes` "
        "(in any case; observed here with `1`) before the built application starts: the plug-in reads it "
        "once, as it loads, and any other value leaves the log off.");
    // Without a class that has the switch there is no property to write in code, and the paragraph
    // is left out. With several, the first one stands for them in the text.
    if (!switches.empty()) {
        std::string modules;
        for (const PageGroup& group : added.groups) {
            for (const PageRow& row : group.rows) {
                // AddedRow writes a declaration as module, dot, member and then the type, so
                // cutting at the first space turns X.Debugging As Boolean into X.Debugging. A
                // declaration without a space is taken whole.
                if (row.declaration.find(".Debugging") != std::string::npos)
                    modules += (modules.empty() ? "" : ", ") +
                               ("`" + row.declaration.substr(0, row.declaration.find(' ')) + "`");
            }
        }
        chapter.facts.push_back(
            "In code, `" + switches.front() + " = True` switches it on from the next member call, `" +
            switches.front() + " = False` off again, and reading `" + switches.front() +
            "` gives whether it is on. The property is hidden, as are the same switch's other names" +
            (modules.empty() ? std::string() : " (" + modules + ")") + ".");
    }
    std::string loading;
    // Lines about calls are passed over. If several others were written at load, the last one is
    // quoted; if none was, the sentence about loading is left out.
    for (const std::string& line : input.loadLines) {
        if (line.rfind(kDebugPrefix, 0) != 0) loading = line;
    }
    chapter.facts.push_back(
        "A line \"" + std::string(kDebugPrefix) +
        "NAME\" says that NAME was called: a member, or as Xojo creates or destroys an instance, the "
        "class's set-up and clean-up that each chapter names." +
        (loading.empty()
             ? std::string()
             : " With `ZRKDEBUG` set, the plug-in writes one line as it loads, observed here as \"" +
                   loading + "\": the Xojo version it was told and the SDK version it reported."));
    // Whether this build writes such lines is taken from the listing's own debug lines, so the
    // sentence changes with the build. Without a host version the release name is left blank.
    chapter.facts.push_back(
        "Lines about a fault in what the plug-in registers are written also with the log off; " +
        std::string(chosen.debugLines.empty() ? "this build writes none" : "this build writes some") +
        " (observed as Xojo " +
        (chosen.settings.hostVersion ? ReleaseName(*chosen.settings.hostVersion) : "") + ").");
    chapter.facts.push_back(
        "On " + where +
        " each line goes to the debugger output of the built application (the Windows function "
        "OutputDebugStringA), one line per call and without a line end; Windows keeps none of it. A "
        "debugger attached to the application shows the lines as they come, for instance the Xojo IDE's "
        "debugger in its Messages pane when the project runs from the IDE, or Sysinternals DebugView "
        "running beside the built application. Neither was observed here: zrkhost read this page's lines "
        "itself, not on " +
        where + ".");
    return chapter;
}

// What each member that gives a value gives, by the name the page shows: its type and its row.
using Gives = std::map<std::string, std::pair<std::string, std::string>>;

// What the class chapters share while they are written.
struct Context {
    // The first three members are references, so a Context must not outlive what it was made from.
    // BuildPage keeps it within one call, beside the Releases object it refers to.
    const ReferenceInput& input;
    const Observation& observation;
    const Releases& releases;
    // Keyed by class name in lower case. ClassChapter fills it, and PortingAdvice reads the entry
    // of its own class and that of the owner.
    std::map<std::string, Porting> portings{};
    // ClassRow fills this while the class chapters are built and ForeignGiven reads it afterwards,
    // so the chapter on types from other parts has to be built after them.
    Gives gives{};
};

void Intro(Page* page, const ReferenceInput& input) {
    const Listing& chosen = input.chosen;
    page->title = "NSApplication plug-in reference";
    page->history = NewestHistoryEntry(input.changelog);
    // A marker that is absent and one that is empty are treated alike, so the sentence below has a
    // word where the version belongs.
    std::string marker = chosen.marker && !chosen.marker->empty() ? *chosen.marker : "unknown";
    std::string release = chosen.settings.hostVersion ? ReleaseName(*chosen.settings.hostVersion) : "";
    page->intro.push_back("Plug-in version " + marker + ", for " + input.target +
                          ". Mac code that uses these classes compiles for " + input.target +
                          " and runs there, but no member reaches a Mac application: members return empty "
                          "values (0, False, \"\", Nil), do nothing, or raise an exception. Each class ends "
                          "with what that means for code ported from the Mac.");
    // ReleaseName gives an empty text for placeholder versions, and release is also empty without
    // a host version. In both cases HostVersionText supplies the words instead.
    page->intro.push_back(
        "What the tables say a member does on " + input.target +
        " was observed, not written by hand: zrkhost doc, a stand-in for Xojo, loaded the plug-in as "
        "Xojo " +
        (release.empty() ? HostVersionText(chosen) : release) +
        " and called each member as user code would, each time on a freshly loaded plug-in: "
        "with the debug log off for what it returns, and with the log on for the lines it "
        "writes. Assignable members were given another value and read back. The porting advice "
        "follows from those observations and Xojo's own rules (a call on Nil raises NilObjectException); "
        "no Xojo compiler ran its examples.");
    page->intro.push_back(
        "Compatibility names the project types that can use a member on " + input.target +
        " and, where they are not those of its class, the Xojo releases that receive it; a table without "
        "the column holds members with the Compatibility of their class. The plug-in was loaded as each "
        "Xojo release where what it registers changes.");
    page->intro.push_back("How to switch the debug log on, and where its lines go on " + input.target +
                          ": see The debug log, at the end.");
}

// Why user code never holds an instance although code inside the class can make one: New is
// refused, and what else gives one gives Nil here. Empty when something gives one.
std::string Unreachable(const RegistrationFacts& facts, const Reaches& ways, const std::string& scope) {
    // Goes through the known ways to an instance and collects those that give Nil. One way that
    // gives an object is enough for an empty result. With a private Constructor and the single way
    // App.X, the text is: New C is refused (its Constructor is private) and App.X gives Nil.
    const std::string& name = facts.registration->name;
    std::vector<std::string> nil;
    bool reachable = false;
    // Both arms of the conditional must have the same type. push_back gives void, so the
    // assignment is turned into void as well.
    for (const Reach& reach : ways.direct) {
        (reach.nil ? nil.push_back(reach.expression) : void(reachable = true));
    }
    // A class may also be had from a property of another class. That counts as a way to it unless
    // the property was seen to give Nil.
    if (facts.throughOwner) {
        (GivesNil(*facts.throughOwner, name) ? nil.push_back(ways.ownerClass + "." + ways.property)
                                             : void(reachable = true));
    }
    // An empty text tells ClassIntro and PortingAdvice that there is nothing to say about reaching
    // the class.
    if (reachable) return "";
    return "New " + name + " is refused (its Constructor is " + scope + ")" +
           (nil.empty() ? std::string()
                        : " and " + Backticked(nil) + (nil.size() == 1 ? " gives" : " give") + " Nil");
}

// The lines under a class's title: what it inherits, where it can be used, whether user code can
// hold one, and what its own set-up and clean-up write.
void ClassIntro(PageChapter* chapter, Porting* porting, const Context& context,
                const RegistrationFacts& facts) {
    const ListedRegistration& registration = *facts.registration;
    const std::string& target = context.input.target;
    // Flags that were not registered count as 0 here, as they do for the tables in ClassChapter,
    // so the two agree on the project types.
    std::vector<std::string> owner = ProjectTypes(registration.flags.value_or(0));
    chapter->facts.push_back(
        (registration.superName ? "Inherits from " + *registration.superName + ". " : std::string()) +
        "Compatibility: " + Join(owner, ", ", " and ") + " projects on " + target +
        ", as below; on macOS the part's Mac build serves them, which this page does not describe. Xojo "
        "versions: " +
        context.releases.Subject(registration.Subject()) + ".");
    // Being refused by New on this target comes first. The scope of the Constructor matters just
    // when NoInstance has no reason to give, so at most one of noInstance and unreachable is set.
    std::optional<std::string> noInstance = NoInstance(registration.name, facts.created);
    std::string scope = ConstructorScope(registration);
    if (noInstance) {
        porting->noInstance = *noInstance;
        chapter->facts.push_back("User code cannot hold an instance on " + target + ": " + *noInstance + ".");
    } else if (scope == "private" || scope == "protected") {
        // A class without an entry has no known way to it. It is handed on as an empty Reaches,
        // and the text then names the refused New alone.
        auto ways = context.observation.reaches.find(Lower(registration.name));
        porting->unreachable =
            Unreachable(facts, ways == context.observation.reaches.end() ? Reaches{} : ways->second, scope);
        // Being unable to call New does not mean that user code has no instance: if another way
        // gives one, the text is empty and nothing is added.
        if (!porting->unreachable.empty()) {
            chapter->facts.push_back("User code cannot hold an instance on " + target + ": " +
                                     porting->unreachable +
                                     ". Each row says what the member does on an instance made by code "
                                     "inside the class.");
        }
    }
    // What set-up and clean-up write is added last and for reachable and unreachable classes
    // alike, but left out when there are no words for it.
    std::string entries = ClassEntryWords(facts.createdLogged);
    if (!entries.empty()) chapter->facts.push_back(entries);
}

// One member's row, and what the porting section and the types of other parts learn from it.
PageRow ClassRow(Context* context, const RegistrationFacts& facts, const MemberFacts& member,
                 Porting* porting) {
    const ListedRegistration& registration = *facts.registration;
    const ListedMember& listed = *member.member;
    Section section = member.section;
    bool shared = section == Section::kSharedProperties || section == Section::kSharedMethods;
    bool property = section == Section::kProperties || section == Section::kSharedProperties;
    PageRow row = MemberRow(context->releases, facts, member);
    // Constants and events give the porting section nothing, so they leave before the declaration
    // is parsed. The behaviour text of an event is replaced later by EventRows.
    if (section == Section::kConstants || section == Section::kEvents) return row;
    Declaration parsed = ParseDeclaration(listed.declaration);
    // A property has its name in the listing, while a method's name is taken from its declaration.
    std::string name = property ? listed.name : parsed.name;
    std::string type = MemberType(member);
    // User code writes a shared member with its class name in front, and the advice has to show it
    // that way. An instance member stays bare, which lets PortingAdvice compare it with the
    // property name of an owner.
    std::string shown = shared ? registration.name + "." + name : name;
    // Kept also for hidden members, since it is noted before the test below. Members without a
    // type give no value and are left out.
    if (!type.empty()) context->gives[shown] = {type, row.behaviour};
    // A hidden member still has its row in the table, but the advice does not send a developer to
    // it.
    if (!Hidden(listed))
        AddToPorting(porting, shown, type, parsed.parameters.empty(), listed.setter != Access::kNone,
                     row.behaviour);
    return row;
}

PageChapter ClassChapter(Context* context, const RegistrationFacts& facts) {
    const ListedRegistration& registration = *facts.registration;
    PageChapter chapter;
    chapter.id = registration.name;
    chapter.title = registration.name;
    Porting porting;
    // Sets the reasons why there may be no instance; the rows below then fill the lists of the
    // same Porting.
    ClassIntro(&chapter, &porting, *context, facts);
    for (int s = 0; s < kSectionCount; ++s) {
        Section section = static_cast<Section>(s);
        // A section in which the class registers nothing gets no table.
        if (registration.members(section).empty()) continue;
        PageGroup group;
        group.title = SectionTitle(section);
        group.constants = section == Section::kConstants;
        // The compatibility and versions of the class are kept with the table, so that there is
        // something to compare the values of single members with.
        group.compatibility = TypesText(ProjectTypes(registration.flags.value_or(0)));
        group.versions = context->releases.Subject(registration.Subject());
        // The members are gone through again for each section, which keeps their observed order
        // within a table.
        for (const MemberFacts& member : facts.members) {
            if (member.section == section) group.rows.push_back(ClassRow(context, facts, member, &porting));
        }
        chapter.groups.push_back(std::move(group));
    }
    // Stored after the last row is done, because this is a copy: anything added to the local
    // Porting later would not reach PortingAdvice.
    context->portings[Lower(registration.name)] = porting;
    return chapter;
}

// The porting advice, once every class is observed: a class reached through another's property
// is Nil where that property is.
void PortingAdvice(PageChapter* chapter, const Context& context) {
    // The result is used without a test, so the chapter must come from ClassChapter, which stores
    // an entry under the same name it uses as the title. BuildPage calls this before it appends
    // chapters of other kinds.
    auto found = context.portings.find(Lower(chapter->title));
    const Porting& porting = found->second;
    auto known = context.observation.reaches.find(Lower(chapter->title));
    const Reaches ways = known == context.observation.reaches.end() ? Reaches{} : known->second;
    const std::string& where = context.input.target;
    chapter->porting.push_back("Mac code that uses " + chapter->title + " compiles for " + where +
                               " and runs, but nothing there reaches a Mac application.");
    // Holds just the ways that give Nil here. If it stays empty, no sentence about getting the
    // object is written.
    std::vector<std::string> nil;
    std::vector<std::string> projects;
    for (const Reach& reach : ways.direct) {
        if (reach.nil) nil.push_back(reach.expression);
        if (!reach.projects.empty())
            projects.push_back("`" + reach.expression + "` is there in " +
                               Join(reach.projects, ", ", " and ") + " projects only");
    }
    // The owner's own rows decide whether its property gives Nil, which is why the advice waits
    // until the chapters of all classes exist. The names are compared with their case.
    if (!ways.ownerClass.empty()) {
        auto owner = context.portings.find(Lower(ways.ownerClass));
        if (owner != context.portings.end() && std::find(owner->second.nil.begin(), owner->second.nil.end(),
                                                         ways.property) != owner->second.nil.end())
            nil.push_back(ways.ownerClass + "." + ways.property);
    }
    // At most one of the three sentences is written, the strongest first: New gives nothing on
    // this target, then no way gives an instance, then the ways Mac code uses give Nil.
    if (!porting.noInstance.empty()) {
        chapter->porting.push_back("On " + where + " " + porting.noInstance +
                                   ", so user code reaches none of its instance members.");
    } else if (!porting.unreachable.empty()) {
        chapter->porting.push_back("On " + where + " " + porting.unreachable +
                                   ", so user code reaches none of its instance members; a call on "
                                   "what gives Nil raises NilObjectException.");
    } else if (!nil.empty()) {
        // Verb and list follow the number of ways: one way gives Nil, two give Nil. Ways that
        // exist in some project types are named in brackets at the end.
        chapter->porting.push_back(
            "Mac code gets its " + chapter->title + " from " + Backticked(nil) + ", which " +
            (nil.size() == 1 ? "gives" : "give") + " Nil on " + where +
            ": a call on it raises NilObjectException" +
            (projects.empty() ? std::string() : " (" + Join(projects, "; ", "; ") + ")") + ".");
    }
    // The lists and examples follow whichever sentence was chosen above, even for a class of which
    // user code holds no instance.
    PortingLists(chapter, porting, where);
    Examples(chapter, chapter->title, porting, ways, context.observation.reaches, where);
}

// Events: whether anything raised one is known only once every member ran.
void EventRows(Page* page, const std::set<std::string>& calledInto) {
    for (PageChapter& chapter : page->chapters) {
        for (PageGroup& group : chapter.groups) {
            // An event table is recognised by its title, which ClassChapter took from the same
            // SectionTitle call. A title written in another way would leave its rows unchanged.
            if (group.title != SectionTitle(Section::kEvents)) continue;
            for (PageRow& row : group.rows) row.behaviour = EventWords(calledInto);
        }
    }
}

// A row of the chapter on what the plug-in adds to the host's own classes.
PageRow AddedRow(const Context& context, const RegistrationFacts& facts, const MemberFacts& member) {
    const ListedRegistration& registration = *facts.registration;
    const ListedMember& listed = *member.member;
    std::string subject = registration.Subject();
    PageRow row;
    row.notes = Notes(listed);
    row.behaviour = MemberWords(facts, member, false);
    // A method is shown as a call on the class it extends and needs its own key to look up
    // releases and compatibility. Other members belong to the module and are handled below.
    if (member.section == Section::kMethods) {
        row.declaration = ExtensionForm(subject, listed.declaration);
        std::string key = ReleaseKey(registration, member.section, listed);
        row.versions = context.releases.Member(key);
        row.compatibility =
            context.releases.Compatibility(key, TypesText(ProjectTypes(listed.flags.value_or(0))));
        // The member may have arrived in another release than the class or module that carries it.
        // When the two differ, the second is added in brackets; when they are equal, one is
        // enough.
        std::string first = context.releases.Subject(subject);
        if (first != row.versions) row.versions += " (" + subject + ": " + first + ")";
        return row;
    }
    bool property = member.section == Section::kProperties || member.section == Section::kSharedProperties;
    std::string form = property ? PropertyForm(listed) : listed.declaration;
    // The module's name comes first, as user code writes it. DebugLogChapter searches these
    // declarations for .Debugging and cuts them at the first space, so this form must stay as it
    // is.
    row.declaration = XojoCase(registration.name + "." + form);
    row.versions = context.releases.Member(ReleaseKey(registration, member.section, listed));
    row.compatibility = TypesText(ProjectTypes(listed.flags.value_or(0)));
    return row;
}

// What the plug-in adds to the host's own classes, as user code reaches it.
PageChapter AddedChapter(const Context& context) {
    PageChapter added;
    added.id = "added-to-host-classes";
    added.title = "Added to Xojo's application classes";
    PageGroup accessors;
    accessors.title = "Methods";
    accessors.versions = "every release";
    PageGroup extras;
    extras.title = "Module members";
    extras.versions = "every release";
    for (const RegistrationFacts& facts : context.observation.registrations) {
        // Classes have chapters of their own. What is left are the registrations that extend the
        // host's classes and the modules.
        if (facts.registration->kind == RegistrationKind::kClass) continue;
        for (const MemberFacts& member : facts.members) {
            (member.section == Section::kMethods ? accessors : extras)
                .rows.push_back(AddedRow(context, facts, member));
        }
    }
    // Takes the bare method name out of the first declaration. In Application.Foo(x As Integer)
    // the dot is at 11 and the bracket at 15, so 15 - 11 - 1 = 3 characters are taken, which gives
    // App.Foo. With neither a space nor a bracket, the rest of the text is taken.
    std::string example;
    if (!accessors.rows.empty()) {
        const std::string& first = accessors.rows.front().declaration;
        size_t dot = first.find('.');
        example = ", as `App." + first.substr(dot + 1, first.find_first_of(" (", dot) - dot - 1) +
                  "` where App is of that class";
    }
    added.facts.push_back("Members user code calls on Xojo's own application classes" + example + ".");
    // The release of the first module member stands for the module as a whole in this sentence.
    if (!extras.rows.empty()) {
        added.facts.back() += " Xojo " + extras.rows.front().versions +
                              " receives them as a module of Extends methods, which user code calls the same "
                              "way, with the module's members below; other releases receive them as class "
                              "extensions.";
    }
    // The tables are moved last, because the sentences above still read their rows and a moved
    // table has none left to rely on.
    if (!accessors.rows.empty()) added.groups.push_back(std::move(accessors));
    if (!extras.rows.empty()) added.groups.push_back(std::move(extras));
    return added;
}

// Types the declarations name that this part does not register, with the members that name them.
std::map<std::string, std::set<std::string>> ForeignTypes(const Listing& chosen) {
    // Held in lower case, as Xojo's names do not depend on case: a declaration that spells a
    // registered class differently is not taken for a foreign type.
    std::set<std::string> registered;
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind == RegistrationKind::kClass) registered.insert(Lower(registration.name));
    }
    std::map<std::string, std::set<std::string>> foreign;
    auto note = [&](std::string type, const std::string& owner, const std::string& name) {
        while (IsArray(type)) type.resize(type.size() - 2);
        // The size test refuses a name that is nothing but the ending. The type is stored as it
        // was spelled, and the set of members behind it keeps a member once even if the type is
        // both its result and a parameter.
        if (type.size() > 3 && type.compare(type.size() - 3, 3, "ZRK") == 0 &&
            !registered.contains(Lower(type)))
            foreign[type].insert(owner + "." + name);
    };
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind != RegistrationKind::kClass) continue;
        // Goes through all sections, since a type can be named by a property, a method or an event
        // alike.
        for (int s = 0; s < kSectionCount; ++s) {
            for (const ListedMember& member : registration.members(static_cast<Section>(s))) {
                Declaration parsed = ParseDeclaration(member.declaration);
                // Where the listing has no name for a member, the one in its declaration is used.
                std::string name = member.name.empty() ? parsed.name : member.name;
                // A member's type can be in the listing, in the result of its declaration and in
                // its parameters. All three are noted, and repeats fall together in the set.
                if (!member.type.empty()) note(member.type, registration.name, name);
                note(parsed.resultType, registration.name, name);
                for (const Parameter& parameter : parsed.parameters)
                    note(parameter.type, registration.name, name);
            }
        }
    }
    return foreign;
}

// What the members that give one of these types give, in the words of their rows.
std::string ForeignGiven(const std::map<std::string, std::set<std::string>>& foreign, const Gives& gives,
                         const std::string& target) {
    std::vector<std::string> nil;
    std::map<std::string, std::vector<std::string>> otherwise;  // by what they give instead
    for (const auto& [name, given] : gives) {
        std::string type = given.first;
        // Remembered before the brackets are cut off, because an array of a foreign type must not
        // be counted among the members that return Nil.
        bool array = IsArray(type);
        while (IsArray(type)) type.resize(type.size() - 2);
        // The lookup uses the type without array brackets, the form in which ForeignTypes stored
        // it.
        if (!foreign.contains(type)) continue;
        const std::string& behaviour = given.second;
        // Keeps the first statement of the row: "returns Nil; also after assigning Nil" becomes
        // "returns Nil". A cut before a bracket leaves a space at the end, which the loop below
        // removes so that the comparison still matches.
        size_t end = behaviour.find_first_of(";,(");
        std::string words = behaviour.substr(0, end == std::string::npos ? std::string::npos : end);
        while (!words.empty() && words.back() == ' ') words.pop_back();
        if (!array && words == "returns Nil") {
            nil.push_back(name);
        } else {
            // Members that give the same thing are gathered under its words, so the sentence says
            // it once for them all.
            otherwise[words].push_back(name);
        }
    }
    // Four cases follow: all Nil, no such members, none Nil, and a mixture. In the mixture the
    // exceptions are named, for instance: every member above that gives one returns Nil, except A,
    // which returns an empty array.
    if (!nil.empty() && otherwise.empty())
        return " On " + target + " every member above that gives one returns Nil.";
    // Reached with both lists empty too, when no member gives a foreign type. The empty text then
    // adds nothing to the paragraph it is appended to.
    if (otherwise.empty()) return "";
    std::vector<std::string> parts;
    for (const auto& [words, names] : otherwise) parts.push_back(Backticked(names) + ", which " + words);
    return " On " + target + " " +
           (nil.empty()
                ? "of the members above that give one, " + Join(parts, "; ", " and ")
                : "every member above that gives one returns Nil, except " + Join(parts, "; ", " and ")) +
           ".";
}

// Reads context.gives, so it has to run after the class chapters; before them, ForeignGiven would
// find no members.
PageChapter OtherPartsChapter(const Context& context) {
    std::map<std::string, std::set<std::string>> foreign = ForeignTypes(context.input.chosen);
    PageChapter others;
    others.id = "types-from-other-parts";
    others.title = "Types from other parts";
    others.facts.push_back(
        "The declarations above name these types, which this part (NSApplication) does not register. Xojo "
        "knows them when the project also uses the part of the plug-in family that registers them; this part "
        "does not record which one that is." +
        ForeignGiven(foreign, context.gives, context.input.target));
    PageGroup types;
    types.title = "Types";
    // Map and set are both sorted, so types and the members that name them come in the same order
    // on each run.
    for (const auto& [type, users] : foreign) {
        PageRow row;
        row.declaration = type;
        row.behaviour = Join(std::vector<std::string>(users.begin(), users.end()));
        types.rows.push_back(std::move(row));
    }
    others.groups.push_back(std::move(types));
    return others;
}

}  // namespace

Page BuildPage(const ReferenceInput& input, const Observation& observation) {
    // Must be created before the Context, which keeps a reference to it.
    Releases releases(input.hosts);
    Context context{input, observation, releases};
    Page page;
    Intro(&page, input);
    // First pass: builds the class chapters and fills portings and gives in the Context on the
    // way.
    for (const RegistrationFacts& facts : observation.registrations) {
        if (facts.registration->kind == RegistrationKind::kClass)
            page.chapters.push_back(ClassChapter(&context, facts));
    }
    // A second pass, because a class can be reached through a property of a class that comes later
    // in the list. In a single pass the owner's entry might not exist yet.
    for (PageChapter& chapter : page.chapters) PortingAdvice(&chapter, context);
    // Runs while the page holds nothing but class chapters, the ones whose event rows are to be
    // filled.
    EventRows(&page, observation.calledInto);
    page.chapters.push_back(AddedChapter(context));
    // An index is kept and not a reference, because the next push_back may move the chapters to
    // new memory.
    size_t addedAt = page.chapters.size() - 1;
    page.chapters.push_back(OtherPartsChapter(context));
    // Comes last, as its text speaks of the rows above and Intro points to the end of the page for
    // it.
    page.chapters.push_back(DebugLogChapter(input, input.chosen, page.chapters[addedAt]));
    return page;
}

std::vector<double> ReferenceHostVersions() {
    // 2010.01 stands for every host below the first rule.
    std::vector<double> versions{2010.01};
    // The versions at which rules change are added to the one below them all, so that loading the
    // plug-in at each shows every set of registrations these rules tell apart.
    versions.insert(versions.end(), std::begin(zrk::kHostVersionsWithRules),
                    std::end(zrk::kHostVersionsWithRules));
    // std::unique removes equal neighbours only, so the sort has to come first.
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

std::string ReleaseName(double version) {
    // Placeholder versions name no release. Callers get an empty text and must be ready for it, as
    // Intro is.
    if (version >= kFirstPlaceholderVersion) return "";
    // year.release, the release in hundredths (2010.029 is release 2.9).
    long hundredths = std::lround(version * 1000.0);
    // The value above is in thousandths after rounding, which keeps a product just under a whole
    // number from losing one. 2010.029 gives 2010029, so the year is 2010 and the remainder 29;
    // then 29 / 10 = 2 and 29 % 10 = 9 make 2010r2.9.
    long year = hundredths / 1000;
    long release = hundredths % 1000;
    // A remainder of 0 is read as the first release, so 2011.0 becomes 2011r1. 2019.02 leaves 20
    // and becomes 2019r2.
    std::string out = std::to_string(year) + "r" + std::to_string(release == 0 ? 1 : release / 10);
    if (release % 10 != 0) out += "." + std::to_string(release % 10);
    return out;
}

// Returns the first section that starts with "## ", so the changelog must have its newest entry at
// the top. Text before that heading is skipped, and without a heading the entry stays empty.
HistoryEntry NewestHistoryEntry(const std::string& changelog) {
    HistoryEntry entry;
    bool inside = false;
    for (size_t start = 0; start < changelog.size();) {
        size_t end = changelog.find('\n', start);
        std::string line =
            changelog.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Moved on before the heading is tested, because the continue below would otherwise read
        // the same line for ever.
        start = end == std::string::npos ? changelog.size() : end + 1;
        if (line.rfind("## ", 0) == 0) {
            // The second heading ends the entry; older ones are not read.
            if (inside) break;
            inside = true;
            entry.heading = line.substr(3);
            continue;
        }
        // Blank lines are dropped, so the paragraphs of an entry are not kept apart.
        if (inside && !line.empty()) entry.lines.push_back(line);
    }
    return entry;
}

text::Result<std::string> RenderReference(const ReferenceInput& input, ReferenceFormat format) {
    // The whole page rests on this observation. If it fails, its error is returned and no part of
    // a page is rendered.
    text::Result<Observation> observation = Observe(input);
    if (!observation) return observation.error();
    // Another plug-in gets a page of its own: none of this part's texts are true of it.
    Page page =
        input.chosen.partChecks ? BuildPage(input, *observation) : BuildPluginPage(input, *observation);
    // Both formats are made from the same Page, so they carry the same content. Any format other
    // than HTML is written as Markdown.
    return format == ReferenceFormat::kHtml ? HtmlPage(page, input.target) : MarkdownPage(page, input.target);
}

}  // namespace zrkhost::render
