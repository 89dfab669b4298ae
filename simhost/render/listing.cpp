// The listing: what a host received, copied out of the plug-in's image, and shown the way a class
// browser would show it, readable at 80 columns.
#include "simhost/render/listing.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "host/entry_points.h"
#include "registration/definitions.h"
#include "simhost/model/other_records.h"
#include "simhost/model/record_copy.h"
#include "simhost/model/record_versions.h"
#include "simhost/model/registration_entries.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

using zrk::EntryPoint;

// NamedFlags and HostFlagConstants walk these rows in table order and take a row when `flags &
// bit` is not zero. The order of the table is therefore the order of the names in each listing,
// not the order of the bits in the word.
struct FlagName {
    uint32_t bit;
    const char* name;      // in the host's words
    const char* constant;  // the host's own name of the bit; null where the host has none
};

// The host's names of its flag bits, in the order a listing reads them: the run-time bit, the
// targets (desktop first, as the host's target menu has them), the scopes (the framework's member
// groups are these scopes: its extension group is global scope, its module default protected),
// then the framework's deferred console-safe bit, which no host names. Bits no host names keep
// their hex only.
constexpr FlagName kFlagNames[] = {
    {zrk::kRuntimeOnly, "runtime only", "REALTargetRuntimeOnly"},
    {zrk::kConsoleSafe, "all targets (console-safe)", "REALTargetAll"},
    {zrk::kTargetDesktop, "desktop", "REALTargetDesktop"},
    {zrk::kTargetConsole, "console", "REALTargetConsole"},
    {zrk::kTargetWeb, "web", "REALTargetWeb"},
    {zrk::kTargetIOS, "iOS", "REALTargetIOS"},
    {zrk::kScopeGlobal, "global scope", "REALScopeGlobal"},
    {zrk::kScopePublic, "public scope", "REALScopePublic"},
    {zrk::kScopeProtected, "protected scope", "REALScopeProtected"},
    {zrk::kScopePrivate, "private scope", "REALScopePrivate"},
    {zrk::kDeferredConsoleSafe, "deferred console-safe", nullptr},
};

// The standard accessor is recognised before the null test, so a member that uses it is listed
// with its data offset and is not mistaken for one without an entry point. AccessText turns the
// three answers into words.
Access AccessOf(const EntryPoint& entry) {
    if (zrk::IsStandardAccessor(entry)) return Access::kStandardAccessor;
    return entry.IsNull() ? Access::kNone : Access::kEntryPoint;
}

// Copies whatever elements the host's copy holds. Unlike ListSection it records neither the count
// nor the array's state, so an empty result here says nothing about why there are no attributes.
std::vector<ListedAttribute> Attributes(const ArrayCopy<AttributeCopy>& attributes) {
    std::vector<ListedAttribute> out;
    for (const AttributeCopy& a : attributes.elements) out.push_back({Shown(a.name), Shown(a.value)});
    return out;
}

// Lists what the host read of an array, each element through `one`; a count it could not follow
// leaves the section unlisted.
template <typename Element, typename Copy>
void ListSection(ListedRegistration& out, Section section, const ArrayCopy<Element>& array, Copy one) {
    // The section's number indexes `counts`, `unlisted` and `sections` alike, so the three arrays
    // have to stay in the order of the Section enumerators.
    int index = static_cast<int>(section);
    // Stored before the state is looked at, because the count is shown even when the elements
    // could not be read: a count of 5 over an unreadable array gives the title "(5), not readable"
    // with no members under it.
    out.counts[index] = array.count;
    if (array.count == 0) return;
    if (array.State() != ArrayState::kReadable) {
        out.unlisted[index] = true;
        return;
    }
    for (const Element& element : array.elements) out.sections[index].push_back(one(element));
}

// The declaration carries the name and type, so `name` and `type` stay empty here. A method with a
// setter is one of a getter/setter pair, which AccessText shows as "get/set".
ListedMember MethodMember(const MethodCopy& method) {
    ListedMember member;
    member.declaration = Shown(method.declaration);
    member.flags = method.flags;
    member.getter = AccessOf(method.function);
    member.setter = AccessOf(method.setter);
    member.attributes = Attributes(method.attributes);
    return member;
}

// A property record holds name and type apart, so the declaration is put together here: name
// "Count" and type "Integer" become "Count as Integer". The offset is copied whatever the
// accessors are, but AccessText shows it just where one of them is the standard accessor.
ListedMember PropertyMember(const PropertyCopy& property) {
    ListedMember member;
    member.name = Shown(property.name);
    member.type = Shown(property.type);
    member.declaration = member.name + " as " + member.type;
    member.flags = property.flags;
    member.getter = AccessOf(property.getter);
    member.setter = AccessOf(property.setter);
    member.offset = property.offset;
    member.attributes = Attributes(property.attributes);
    return member;
}

// No flags are set, so MemberTag prints none for an event. That differs from a flags word of 0,
// which is printed.
ListedMember EventMember(const EventCopy& event) {
    ListedMember member;
    member.declaration = Shown(event.declaration);
    member.attributes = Attributes(event.attributes);
    return member;
}

ListedMember ConstantMember(const ConstantCopy& constant) {
    ListedMember member;
    member.declaration = Shown(constant.declaration);
    member.flags = constant.flags;
    member.attributes = Attributes(constant.attributes);
    return member;
}

ListedMember DelegateMember(const DelegateCopy& delegate) {
    ListedMember member;
    member.declaration = Shown(delegate.declaration);
    member.flags = delegate.flags;
    member.attributes = Attributes(delegate.attributes);
    return member;
}

// The texts of a structure's fields or an enum's entries, unless the host could not read them.
void ListTexts(const ArrayCopy<RecordText>& texts, std::vector<std::string>& out, bool& unlisted) {
    // Sets `unlisted` but does not clear it, so the caller has to start it at false. An array with
    // a count of zero is simply empty and leaves both outputs untouched.
    if (texts.count == 0) return;
    if (texts.State() != ArrayState::kReadable) {
        unlisted = true;
        return;
    }
    for (const RecordText& text : texts.elements) out.push_back(Shown(text));
}

// A null type and an empty one both read as "Integer", so an enum "Fruit" without a type is listed
// as "Fruit as Integer".
std::string EnumType(const RecordText& type) {
    return !type || type->empty() ? "Integer" : *type;
}

// An enum of a class or module: "Fruit as Integer", its entries apart.
ListedMember EnumMember(const EnumCopy& e) {
    ListedMember member;
    member.name = Shown(e.name);
    member.type = EnumType(e.type);
    member.declaration = member.name + " as " + member.type;
    member.flags = e.flags;
    bool unlisted = false;
    ListTexts(e.entries, member.entries, unlisted);
    member.attributes = Attributes(e.attributes);
    return member;
}

std::vector<AbsentField> Absent(RegistrationKind kind, uint32_t version) {
    std::vector<AbsentField> out;
    for (const VersionedField& field : AbsentFields(kind, version))
        out.push_back({field.name, field.fromVersion});
    return out;
}

// Records are read as far as their version defines (simhost/model/record_versions.h): a section whose
// pair the version lacks is left out, not read as empty.
ListedRegistration FromClass(const Registration& registration) {
    ListedRegistration out;
    out.kind = registration.kind;
    out.entry = registration.kind == RegistrationKind::kClass ? "PluginRegisterClass"
                                                              : "PluginRegisterClassExtension";
    // Nothing was copied from the record, so the listing keeps its defaults apart from kind, entry
    // point and this placeholder name. The registration still appears, in its place in the order.
    if (registration.copy == nullptr) {
        out.name = "(null)";
        return out;
    }
    const RecordCopy& record = *registration.copy;
    out.name = Shown(record.name);
    out.superName = record.superName;
    out.dataSize = record.dataSize;
    out.flags = record.flags;
    out.version = record.version;
    // Has to be filled before the IsAbsent tests further down, which depend on it. A section
    // skipped there keeps a count of 0, so RenderSection prints nothing for it and the reader sees
    // the "absent" line instead.
    out.absent = Absent(registration.kind, record.version);
    out.constructor = !record.constructor.IsNull();
    out.destructor = !record.destructor.IsNull();
    out.attributes = Attributes(record.attributes);
    ListSection(out, Section::kProperties, record.properties, PropertyMember);
    ListSection(out, Section::kMethods, record.methods, MethodMember);
    ListSection(out, Section::kEvents, record.events, EventMember);
    ListSection(out, Section::kConstants, record.constants, ConstantMember);
    ListSection(out, Section::kSharedProperties, record.sharedProperties, PropertyMember);
    ListSection(out, Section::kSharedMethods, record.sharedMethods, MethodMember);
    if (!out.IsAbsent(Section::kDelegates))
        ListSection(out, Section::kDelegates, record.delegates, DelegateMember);
    if (!out.IsAbsent(Section::kEnums)) ListSection(out, Section::kEnums, record.enums, EnumMember);
    return out;
}

ListedRegistration FromModule(const Registration& registration) {
    ListedRegistration out;
    out.kind = RegistrationKind::kModule;
    out.entry = "PluginRegisterModule";
    if (registration.copy == nullptr) {
        out.name = "(null)";
        return out;
    }
    const RecordCopy& record = *registration.copy;
    out.name = Shown(record.name);
    out.version = record.version;
    // Comes before the flags are read, since AbsentUntil searches this list.
    out.absent = Absent(RegistrationKind::kModule, record.version);
    // Flags are left unset, not zero, when the record's version does not define them;
    // RenderRegistration then leaves out the flags line, where a zero would be printed as a real
    // value.
    if (!out.AbsentUntil("flags")) out.flags = record.flags;
    out.attributes = Attributes(record.attributes);
    ListSection(out, Section::kProperties, record.properties, PropertyMember);
    ListSection(out, Section::kMethods, record.methods, MethodMember);
    ListSection(out, Section::kConstants, record.constants, ConstantMember);
    if (!out.IsAbsent(Section::kDelegates))
        ListSection(out, Section::kDelegates, record.delegates, DelegateMember);
    ListSection(out, Section::kEnums, record.enums, EnumMember);
    // Structures are not one of the Section values, so their count, state and elements have fields
    // of their own and RenderRegistration prints them after the sections. The count is kept even
    // when the array is unreadable, as ListSection does.
    out.structureCount = record.structures.count;
    out.structuresUnlisted =
        record.structures.count != 0 && record.structures.State() != ArrayState::kReadable;
    for (const StructureCopy& structure : record.structures.elements) {
        ListedMember member;
        // A structure has no declaration text beyond its name, so the name serves as both. Its
        // fields go into `entries`, the same place EnumMember uses for an enum's entries.
        member.declaration = Shown(structure.name);
        member.name = member.declaration;
        member.flags = structure.flags;
        bool unlisted = false;
        ListTexts(structure.fields, member.entries, unlisted);
        member.attributes = Attributes(structure.attributes);
        out.structures.push_back(std::move(member));
    }
    return out;
}

// A control's or interface's members are a class's; a control record before 11 ends before its
// shared members, delegates and enums, which are then not read.
ListedOther FromOther(const OtherRegistration& other) {
    // The row gives the readable kind, such as "control". Without a row the entry point's own name
    // stands in as the kind, so the text has something to show.
    const OtherRegistrationEntry* row = FindOtherRegistrationEntry(other.entry);
    ListedOther out{.entry = other.entry,
                    .kind = row != nullptr ? row->kind : other.entry,
                    .null = other.record == nullptr,
                    .read = other.read,
                    .version = other.version,
                    .name = other.name};
    // Without a copy or a known row there are no members to list. What is returned still has the
    // entry, name, version and the `null` and `read` marks, which are enough for DescribeOther.
    if (other.copy == nullptr || row == nullptr) return out;
    // The members are held in a ListedRegistration, so that ListSection can fill them and
    // RenderSection can print them exactly as it does for a class.
    ListedRegistration& m = out.members;
    m.entry = other.entry;
    m.name = Shown(other.name);
    if (const auto* c = std::get_if<ControlCopy>(&other.copy->record)) {
        out.flags = c->flags;
        out.dataSize = c->dataSize;
        out.defaultWidth = c->defaultWidth;
        out.defaultHeight = c->defaultHeight;
        out.toolbarPicture = c->toolbarPicture;
        out.toolbarPictureDown = c->toolbarPictureDown;
        out.interfaces = c->interfaces;
        m.attributes = Attributes(c->attributes);
        ListSection(m, Section::kProperties, c->properties, PropertyMember);
        ListSection(m, Section::kMethods, c->methods, MethodMember);
        ListSection(m, Section::kEvents, c->events, EventMember);
        ListSection(m, Section::kConstants, c->constants, ConstantMember);
        // Compares record sizes: a version whose record is shorter than the full ControlRecord
        // lacks the fields at its end. The four sections are marked absent and the function
        // returns before touching them.
        if (ControlRecordSize(c->version) < sizeof(ControlRecord)) {
            for (Section section :
                 {Section::kSharedProperties, Section::kSharedMethods, Section::kDelegates, Section::kEnums})
                m.absent.push_back({SectionKey(section), 11});
            return out;
        }
        ListSection(m, Section::kSharedProperties, c->sharedProperties, PropertyMember);
        ListSection(m, Section::kSharedMethods, c->sharedMethods, MethodMember);
        ListSection(m, Section::kDelegates, c->delegates, DelegateMember);
        ListSection(m, Section::kEnums, c->enums, EnumMember);
    } else if (const auto* r = std::get_if<InterfaceCopy>(&other.copy->record)) {
        m.attributes = Attributes(r->attributes);
        ListSection(m, Section::kMethods, r->methods, MethodMember);
    } else if (const auto* s = std::get_if<StructureCopy>(&other.copy->record)) {
        out.flags = s->flags;
        m.attributes = Attributes(s->attributes);
        // The count is kept apart from `items`, because ListTexts adds no items when the array is
        // unreadable and the title must still tell how many were claimed.
        out.itemCount = s->fields.count;
        ListTexts(s->fields, out.items, out.itemsUnlisted);
    } else if (const auto* e = std::get_if<EnumCopy>(&other.copy->record)) {
        out.flags = e->flags;
        out.type = EnumType(e->type);
        m.attributes = Attributes(e->attributes);
        out.itemCount = e->entries.count;
        ListTexts(e->entries, out.items, out.itemsUnlisted);
    }
    return out;
}

// --- Text rendering ---------------------------------------------------------------------------

enum class Style { kPlain, kBold, kTitle, kDim, kWarning, kError, kGood };

// A text with a tag, laid out: where the tag fits between `column` and the right edge, the text
// is wrapped to end before the column and the tag goes on its last line at the column; a longer
// tag, or one after a word too long to wrap, goes at the right edge, on the text's last line when
// there is room, else on a line of its own.
struct TaggedLayout {
    std::vector<std::string> lines;
    size_t textLines = 0;  // the lines of the text; a tag may have a line of its own after them
    size_t tagLine = 0;
    size_t tagAt = 0;
    // Lines, tags off the column and breaks inside a parameter (not after a comma), weighed.
    size_t Cost(size_t column) const {
        // Lower is better. A text on one line with its tag in the column costs 2. Broken after a
        // comma into two lines it costs 4, broken elsewhere 6, and a tag away from the column adds
        // 1 to any of these.
        size_t cost = 2 * lines.size() + (tagAt != column ? 1 : 0);
        // The last text line is left out, since its end is not a break, and so is a tag's own
        // line. Writing the test as `i + 1 < textLines` avoids subtracting from an unsigned count.
        for (size_t i = 0; i + 1 < textLines; ++i) {
            if (lines[i].back() != ',') cost += 2;
        }
        return cost;
    }
};

// RenderSection calls this to weigh a column and Writer::Tagged calls it again to print, so the
// same arguments must give the same layout. When the tag fits at `column`, `column` must be at
// least 2, because 2 is subtracted from it below.
TaggedLayout LayOut(std::string_view text, size_t indent, std::string_view tag, size_t column, size_t width) {
    TaggedLayout layout;
    bool inColumn = !tag.empty() && column + tag.size() <= width;
    // The text stops two short of the column, which leaves two blanks before the tag. With width
    // 80, column 40 and a tag of 12, 40 + 12 fits in 80, so the text wraps at 38. With no tag, or
    // one that does not fit, the text has the full width.
    layout.lines = WrapText(text, indent, 4, inColumn ? column - 2 : width);
    // Taken before a line may be added for the tag, so that Cost does not treat that empty line as
    // text and ask for its last character.
    layout.textLines = layout.lines.size();
    layout.tagLine = layout.lines.size() - 1;
    layout.tagAt = column;
    if (tag.empty()) return layout;
    size_t last = layout.lines.back().size();
    // Can fail although the text was wrapped to the column, because WrapText keeps a word longer
    // than the line whole. The tag then goes to the right edge like one that is too long.
    if (inColumn && last + 2 <= column) return layout;
    // A tag wider than the page starts at 0 rather than wrapping round below zero.
    layout.tagAt = width > tag.size() ? width - tag.size() : 0;
    // Two blanks are required here too. With width 80 and a tag of 30 the tag starts at 50: a last
    // line of 48 characters keeps it beside the text, while one of 49 sends it to a new line.
    if (last + 2 > layout.tagAt) {
        layout.lines.emplace_back();
        layout.tagLine = layout.lines.size() - 1;
    }
    return layout;
}

// Gathers the output in one string that Take hands over. The options are held by reference, so
// they must outlive the writer.
class Writer {
  public:
    explicit Writer(const RenderOptions& options) : options_(options) {}

    // The escape sequences count in the size of the returned string though they take no room on
    // screen. Callers therefore measure and pad with the unpainted text and paint last.
    std::string Paint(std::string_view text, Style style) const {
        if (!options_.colour || style == Style::kPlain || text.empty()) return std::string(text);
        const char* code = "";
        switch (style) {
            case Style::kBold:
                code = "\x1b[1m";
                break;
            case Style::kTitle:
                code = "\x1b[36m";
                break;
            case Style::kDim:
                code = "\x1b[2m";
                break;
            case Style::kWarning:
                code = "\x1b[33m";
                break;
            case Style::kError:
                code = "\x1b[31m";
                break;
            case Style::kGood:
                code = "\x1b[32m";
                break;
            case Style::kPlain:
                break;
        }
        return code + std::string(text) + "\x1b[0m";
    }

    // Adds the text as it is, without wrapping. A line made of pieces already painted is passed
    // with the plain style, which leaves their colours alone.
    void Line(std::string_view text = {}, Style style = Style::kPlain) {
        out_ += Paint(text, style);
        out_ += '\n';
    }

    // A long text wrapped, every line painted alike.
    void Wrapped(std::string_view text, size_t indent, size_t hang, Style style) {
        for (const std::string& line : WrapText(text, indent, hang, options_.width)) {
            size_t blanks = line.find_first_not_of(' ');
            // WrapText can return a line of blanks alone, for an empty text or one that ends in
            // blanks past the break. Then the whole line counts as indent and nothing is painted.
            if (blanks == std::string::npos) blanks = line.size();
            out_ += line.substr(0, blanks) + Paint(std::string_view(line).substr(blanks), style) + '\n';
        }
    }

    // Text at the left, a tag in a column (see LayOut).
    void Tagged(std::string_view text, size_t indent, std::string_view tag, size_t column, Style textStyle) {
        TaggedLayout layout = LayOut(text, indent, tag, column, options_.width);
        for (size_t i = 0; i < layout.lines.size(); ++i) {
            const std::string& line = layout.lines[i];
            // Same rule as in Wrapped: the search gives npos for a blank or empty line, and the
            // smaller of the two is then the line's size. The empty line LayOut adds for a tag
            // comes through here.
            size_t blanks = std::min(line.find_first_not_of(' '), line.size());
            out_ += line.substr(0, blanks) + Paint(std::string_view(line).substr(blanks), textStyle);
            if (i == layout.tagLine && !tag.empty()) {
                // The subtraction cannot go below zero: LayOut puts a tag on a text line just when
                // that line ends at least two before `tagAt`, and otherwise on an empty line.
                out_ += std::string(layout.tagAt - line.size(), ' ') + Paint(tag, Style::kDim);
            }
            out_ += '\n';
        }
    }

    size_t width() const { return options_.width; }
    // Moves the text out, so it is the last call on a writer.
    std::string Take() { return std::move(out_); }

  private:
    const RenderOptions& options_;
    std::string out_;
};

std::string Plural(uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

const char* KindWord(RegistrationKind kind) {
    switch (kind) {
        case RegistrationKind::kClass:
            return "Class";
        case RegistrationKind::kExtension:
            return "Extension of";
        case RegistrationKind::kModule:
            return "Module";
    }
    return "";
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
    return out;
}

std::string AttributeText(const std::vector<ListedAttribute>& attributes) {
    std::string out;
    for (const ListedAttribute& attribute : attributes) {
        if (!out.empty()) out += ", ";
        out += attribute.name;
        // An attribute with an empty value is shown by its name alone, without the equals sign.
        if (!attribute.value.empty()) out += "=" + QuoteBytes(attribute.value);
    }
    return out;
}

// How a member is reached, in the host's words, where it is not the plain case.
std::string AccessText(Section section, const ListedMember& member) {
    // Gathers the notes for a property or method and joins them with commas; sections of other
    // kinds give an empty text. A property with the standard accessor as getter, no setter and
    // offset 8 gives "read-only, at offset 8".
    std::vector<std::string> parts;
    bool property = section == Section::kProperties || section == Section::kSharedProperties;
    if (property) {
        if (member.getter == Access::kNone) parts.push_back("no getter");
        if (member.setter == Access::kNone) parts.push_back("read-only");
        // One standard accessor is enough for the offset to matter, since the other side may be an
        // entry point or missing.
        if (member.getter == Access::kStandardAccessor || member.setter == Access::kStandardAccessor) {
            parts.push_back("at offset " + std::to_string(member.offset));
        }
    } else if (section == Section::kMethods || section == Section::kSharedMethods) {
        if (member.getter == Access::kNone) parts.push_back("no function");
        if (member.setter != Access::kNone) parts.push_back("get/set");
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

// Joins access, attributes and flags in that order with two blanks, because each part may hold
// commas of its own. An empty result means no tag, which LayOut lays out at full width.
std::string MemberTag(Section section, const ListedMember& member) {
    std::vector<std::string> parts;
    if (std::string access = AccessText(section, member); !access.empty()) parts.push_back(access);
    if (!member.attributes.empty()) parts.push_back(AttributeText(member.attributes));
    // Tests whether the member has flags, not whether they are zero, so a flags word of 0 is still
    // shown as hex.
    if (member.flags) parts.push_back(DescribeFlags(*member.flags));
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "  ") + part;
    return out;
}

void RenderSection(Writer& writer, const ListedRegistration& registration, Section section) {
    const std::vector<ListedMember>& members = registration.members(section);
    uint64_t count = registration.count(section);
    // Covers sections left out for their version as well as empty ones. The test is on the count,
    // not on `members`, so that an unreadable section still gets its title.
    if (count == 0) return;
    writer.Line();
    std::string title = "  " + std::string(SectionTitle(section)) + " (" + std::to_string(count) + ")";
    if (registration.unlisted[static_cast<int>(section)]) title += ", not readable";
    writer.Line(title, Style::kTitle);

    // One tag column per section, where the section reads best (TaggedLayout::Cost); of equal
    // columns the leftmost, so that tags stay near their declarations.
    constexpr size_t kIndent = 4;
    std::vector<std::string> tags;
    for (const ListedMember& member : members) tags.push_back(MemberTag(section, member));
    // Stays in force when the page is too narrow for the search below to try any column. No tag
    // fits at a column equal to the width, so LayOut then puts each tag at the right edge.
    size_t best = writer.width();
    size_t bestCost = SIZE_MAX;
    // Tries columns from 12 to width - 8, so 12 to 72 on a page of 80; below a width of 20 there
    // are none. Each column is weighed by laying out the whole section, which makes the work grow
    // with members times width.
    for (size_t column = kIndent + 8; column + 8 <= writer.width(); ++column) {
        size_t cost = 0;
        // A cost never goes down as members are added, so a column is given up once it reaches the
        // best so far.
        for (size_t i = 0; i < members.size() && cost < bestCost; ++i) {
            cost += LayOut(members[i].declaration, kIndent, tags[i], column, writer.width()).Cost(column);
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = column;
        }
    }
    // Prints with the column, indent and tags that were weighed, so the lines come out as they
    // were counted. The tags are matched to the members by index.
    for (size_t i = 0; i < members.size(); ++i) {
        writer.Tagged(members[i].declaration, kIndent, tags[i], best, Style::kPlain);
        if (!members[i].entries.empty())
            writer.Wrapped(Joined(members[i].entries), kIndent + 4, 2, Style::kPlain);
    }
}

// A control, interface, structure or enum read in full: a head as a class has, its facts, then its
// texts or members.
void RenderOther(Writer& writer, const ListedOther& other) {
    writer.Line();
    // The kind's first letter is raised, so "mobile control" heads as "Mobile control". The cast
    // to unsigned char is needed because toupper is undefined for negative values. The kind must
    // not be empty, as substr(1) throws on an empty string.
    std::string head =
        std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(other.kind[0])))) +
        other.kind.substr(1) + " " + other.members.name;
    if (!other.type.empty()) head += " as " + other.type;
    // The entry point is set against the right edge when at least two blanks remain between it and
    // the head. At width 80 a head of 30 and an entry of 20 leave 30 blanks. Otherwise it goes on
    // a line below.
    if (head.size() + 2 + other.entry.size() <= writer.width()) {
        writer.Line(writer.Paint(head, Style::kBold) +
                    std::string(writer.width() - head.size() - other.entry.size(), ' ') +
                    writer.Paint(other.entry, Style::kDim));
    } else {
        writer.Line(head, Style::kBold);
        writer.Line("  " + other.entry, Style::kDim);
    }
    std::vector<std::string> facts;
    const bool control = other.kind == "control" || other.kind == "mobile control";
    if (control) facts.push_back("data size " + std::to_string(other.dataSize));
    if (control || other.kind == "interface") facts.push_back("version " + std::to_string(other.version));
    if (control) {
        facts.push_back("default size " + std::to_string(other.defaultWidth) + " x " +
                        std::to_string(other.defaultHeight));
        facts.push_back("toolbar pictures " + std::to_string(other.toolbarPicture) + ", " +
                        std::to_string(other.toolbarPictureDown));
    }
    if (!facts.empty()) {
        std::string line;
        for (const std::string& fact : facts) line += (line.empty() ? "" : "; ") + fact;
        writer.Wrapped(line, 2, 2, Style::kPlain);
    }
    if (other.flags) writer.Wrapped("flags " + DescribeFlags(*other.flags), 2, 4, Style::kPlain);
    if (other.interfaces) writer.Wrapped("interfaces " + QuoteBytes(*other.interfaces), 2, 4, Style::kPlain);
    for (const AbsentField& field : other.members.absent) {
        writer.Line("  " + field.name + " absent (from record version " + std::to_string(field.fromVersion) +
                    ")");
    }
    if (!other.members.attributes.empty())
        writer.Wrapped("attributes " + AttributeText(other.members.attributes), 2, 4, Style::kPlain);
    // ItemsTitle is null for kinds without items, such as controls and interfaces, which have
    // sections instead.
    if (const char* title = ItemsTitle(other); title != nullptr && other.itemCount != 0) {
        writer.Line();
        std::string line = "  " + std::string(title) + " (" + std::to_string(other.itemCount) + ")";
        if (other.itemsUnlisted) line += ", not readable";
        writer.Line(line, Style::kTitle);
        for (const std::string& item : other.items) writer.Wrapped(item, 4, 4, Style::kPlain);
    }
    // Run for structures and enums too: their section counts are all 0, so nothing is printed.
    for (int s = 0; s < kSectionCount; ++s) RenderSection(writer, other.members, static_cast<Section>(s));
}

void RenderRegistration(Writer& writer, const ListedRegistration& registration, std::optional<int32_t> sdk) {
    writer.Line();
    std::string head = std::string(KindWord(registration.kind)) + " " + registration.name;
    std::string entry = registration.entry;
    if (head.size() + 2 + entry.size() <= writer.width()) {
        writer.Line(writer.Paint(head, Style::kBold) +
                    std::string(writer.width() - head.size() - entry.size(), ' ') +
                    writer.Paint(entry, Style::kDim));
    } else {
        writer.Line(head, Style::kBold);
        writer.Line("  " + entry, Style::kDim);
    }

    std::vector<std::string> facts;
    if (registration.kind == RegistrationKind::kClass) {
        // A class without a superclass says so; an extension, below, mentions a superclass or a
        // data size just when the record gives one.
        facts.push_back(registration.superName ? "superclass " + *registration.superName : "no superclass");
        facts.push_back("data size " + std::to_string(registration.dataSize));
    } else if (registration.kind == RegistrationKind::kExtension) {
        if (registration.superName) facts.push_back("superclass " + *registration.superName);
        if (registration.dataSize != 0) facts.push_back("data size " + std::to_string(registration.dataSize));
    } else if (std::string subject = registration.Subject(); subject != registration.name) {
        // Subject differs from the module's name when the module's methods all extend one class,
        // so such a module reads as "extends Application" beside its own name.
        facts.push_back("extends " + subject);
    }
    std::string version = "version " + std::to_string(registration.version);
    // The reported SDK version is added just where it differs: a record of version 9 from a
    // plug-in that reports 11 reads "version 9 (SDK 11)", and one of version 11 reads "version
    // 11".
    if (sdk && registration.version != static_cast<uint32_t>(*sdk))
        version += " (SDK " + std::to_string(*sdk) + ")";
    facts.push_back(version);
    // FromModule does not fill in a constructor or destructor, so modules are passed over.
    if (registration.kind != RegistrationKind::kModule) {
        if (registration.constructor && registration.destructor) {
            facts.push_back("constructor, destructor");
        } else if (registration.constructor) {
            facts.push_back("constructor");
        } else if (registration.destructor) {
            facts.push_back("destructor");
        }
    }
    std::string line;
    for (const std::string& fact : facts) line += (line.empty() ? "" : "; ") + fact;
    writer.Wrapped(line, 2, 2, Style::kPlain);
    if (registration.flags)
        writer.Wrapped("flags " + DescribeFlags(*registration.flags), 2, 4, Style::kPlain);
    for (const AbsentField& field : registration.absent) {
        writer.Line("  " + field.name + " absent (from record version " + std::to_string(field.fromVersion) +
                    ")");
    }
    if (!registration.attributes.empty()) {
        writer.Wrapped("attributes " + AttributeText(registration.attributes), 2, 4, Style::kPlain);
    }
    for (int s = 0; s < kSectionCount; ++s) RenderSection(writer, registration, static_cast<Section>(s));
    if (registration.structureCount != 0) {
        writer.Line();
        std::string title = "  Structures (" + std::to_string(registration.structureCount) + ")";
        if (registration.structuresUnlisted) title += ", not readable";
        writer.Line(title, Style::kTitle);
        for (const ListedMember& structure : registration.structures) {
            // kEnums is passed because AccessText has no words for that section, which leaves the
            // attributes and flags in the tag. The column lies two blanks after the declaration:
            // for "Rect" it is 4 + 4 + 2 = 10, so the tag follows the name directly and is not
            // lined up with other structures.
            writer.Tagged(structure.declaration, 4, MemberTag(Section::kEnums, structure),
                          4 + structure.declaration.size() + 2, Style::kPlain);
            if (!structure.entries.empty()) writer.Wrapped(Joined(structure.entries), 8, 2, Style::kPlain);
        }
    }
}

// Looks for the words anywhere in the line and in this exact case. "Error" is tested first, so a
// line with both words is shown as an error.
Style LineStyle(std::string_view line) {
    if (line.find("Error") != std::string_view::npos) return Style::kError;
    if (line.find("Warning") != std::string_view::npos) return Style::kWarning;
    return Style::kPlain;
}

std::string RegistrationSummary(const std::vector<ListedRegistration>& registrations,
                                const std::vector<ListedOther>& others) {
    // Indexed by the value of RegistrationKind, so the enumerators have to stay in the order
    // class, extension, module that the parts below assume.
    uint64_t counts[3] = {};
    for (const ListedRegistration& registration : registrations)
        ++counts[static_cast<int>(registration.kind)];
    std::vector<std::string> parts;
    if (counts[0] != 0) parts.push_back(Plural(counts[0], "class", "classes"));
    if (counts[1] != 0) parts.push_back(Plural(counts[1], "extension", "extensions"));
    if (counts[2] != 0) parts.push_back(Plural(counts[2], "module", "modules"));
    // The other kinds are counted by entry point name and come out in the order of the table, not
    // in the order the plug-in registered them.
    for (const OtherRegistrationEntry& row : kOtherRegistrationEntries) {
        uint64_t count = 0;
        for (const ListedOther& other : others) count += other.entry == row.entry ? 1 : 0;
        if (count != 0) parts.push_back(Plural(count, row.kind, row.plural));
    }
    if (parts.empty()) return "none";
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

// Each name once, in the order first asked, with what this host answers: a plug-in built with the
// vendor's glue asks lazily and calls what it got without a check, so a name shown "not offered"
// is a call through a null pointer waiting to happen.
void RenderAsked(Writer& writer, const std::vector<AskedEntry>& asked) {
    writer.Line();
    if (asked.empty()) {
        writer.Line("Entry points asked for: none", Style::kBold);
        return;
    }
    writer.Line("Entry points asked for (" + std::to_string(asked.size()) + ")", Style::kBold);
    // The longest name sets where the answers start. A name of 12 characters beside a longest of
    // 20 gets 20 + 2 - 12 = 10 blanks, so the gap is never less than two.
    size_t width = 0;
    for (const AskedEntry& entry : asked) width = std::max(width, entry.name.size());
    for (const AskedEntry& entry : asked) {
        // "Not offered" is tested first, in the text and in the style below; AskedEntries marks an
        // entry as withheld just when it is also offered.
        std::string answer = !entry.offered ? "not offered" : entry.withheld ? "withheld" : "offered";
        if (entry.asks > 1) answer += ", asked " + std::to_string(entry.asks) + " times";
        Style style = !entry.offered ? Style::kError : entry.withheld ? Style::kWarning : Style::kPlain;
        writer.Line("  " + entry.name + std::string(width + 2 - entry.name.size(), ' ') +
                    writer.Paint(answer, style));
    }
}

}  // namespace

// Bits without a row in the table are dropped without notice. DescribeFlags makes up for that by
// putting the whole word in hex first.
std::vector<std::string> NamedFlags(uint32_t flags) {
    std::vector<std::string> names;
    for (const FlagName& entry : kFlagNames) {
        if ((flags & entry.bit) != 0) names.push_back(entry.name);
    }
    return names;
}

// Leaves out rows without a host constant, so for the same flags the result can be shorter than
// that of NamedFlags and the two must not be paired by index. The deferred console-safe bit is
// such a case.
std::vector<std::string> HostFlagConstants(uint32_t flags) {
    std::vector<std::string> names;
    for (const FlagName& entry : kFlagNames) {
        if ((flags & entry.bit) != 0 && entry.constant != nullptr) names.push_back(entry.constant);
    }
    return names;
}

// The hex comes first, then a blank, then the names with commas between them. When no bit has a
// name the result is the hex alone.
std::string DescribeFlags(uint32_t flags) {
    std::string out = HexFlags(flags);
    std::vector<std::string> names = NamedFlags(flags);
    for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? " " : ", ") + names[i];
    return out;
}

const char* SectionTitle(Section section) {
    // Indexed by the value of Section, so a new section needs its title at the same place here as
    // in the enumeration. An entry left out at the end would be a null pointer, which callers turn
    // into a string.
    constexpr const char* kTitles[kSectionCount] = {
        "Properties",        "Methods",        "Events",    "Constants",
        "Shared properties", "Shared methods", "Delegates", "Enums",
    };
    return kTitles[static_cast<int>(section)];
}

// Same order as SectionTitle. FromOther also uses these keys as the field names of sections that a
// control record lacks, so they are shown in its "absent" lines.
const char* SectionKey(Section section) {
    constexpr const char* kKeys[kSectionCount] = {
        "properties",       "methods",       "events",    "constants",
        "sharedProperties", "sharedMethods", "delegates", "enums",
    };
    return kKeys[static_cast<int>(section)];
}

// Gives the record version from which the field exists, or nothing when the record has the field.
// A result therefore means absent, as in FromModule's test for "flags".
std::optional<uint32_t> ListedRegistration::AbsentUntil(std::string_view field) const {
    for (const AbsentField& entry : absent)
        if (entry.name == field) return entry.fromVersion;
    return std::nullopt;
}

// Gives the class a module really adds to, or else its own name. Each method must extend the same
// class in its first parameter, so a single ordinary method is enough to get the module's name, as
// is a module with no listed methods.
std::string ListedRegistration::Subject() const {
    if (kind != RegistrationKind::kModule) return name;
    const std::vector<ListedMember>& methods = members(Section::kMethods);
    std::string extended;
    for (const ListedMember& method : methods) {
        Declaration declaration = ParseDeclaration(method.declaration);
        if (declaration.parameters.empty() || !declaration.parameters.front().extends) return name;
        const std::string& type = declaration.parameters.front().type;
        // Class names are compared without regard to case. The spelling returned is that of the
        // last method: "Application" followed by "application" gives "application".
        if (!extended.empty() && !EqualsIgnoringCase(extended, type)) return name;
        extended = type;
    }
    return extended.empty() ? name : extended;
}

std::vector<AskedEntry> AskedEntries(const Host& host) {
    std::vector<AskedEntry> asked;
    const Settings& settings = host.settings();
    for (const std::string& name : host.asks()) {
        auto seen = std::find_if(asked.begin(), asked.end(),
                                 [&](const AskedEntry& entry) { return entry.name == name; });
        // A repeated name just raises the count of its entry, which keeps the place of the first
        // request.
        if (seen != asked.end()) {
            ++seen->asks;
            continue;
        }
        bool offered = Host::Offers(name);
        // Withheld means that the host has the entry but these settings keep it back: it is on the
        // withheld list, or it is the version call and no host version is set.
        bool withheld = offered && (settings.withheld.contains(name) ||
                                    (!settings.hostVersion && name == zrk::kREALGetRBVersionName));
        asked.push_back({.name = name, .asks = 1, .offered = offered, .withheld = withheld});
    }
    return asked;
}

// Gathers what the renderers need, so that RenderListing works from the listing without the host.
// The marker, the part checks and the text of the host version are not set here; the renderers
// cope without them.
Listing CaptureListing(const Host& host, std::string pluginName) {
    Listing listing;
    listing.plugin = std::move(pluginName);
    listing.settings = host.settings();
    listing.sdkVersion = host.reportedSdkVersion();
    for (const Registration& registration : host.registrations()) {
        listing.registrations.push_back(registration.kind == RegistrationKind::kModule
                                            ? FromModule(registration)
                                            : FromClass(registration));
    }
    for (const OtherRegistration& other : host.otherRegistrations())
        listing.others.push_back(FromOther(other));
    listing.asked = AskedEntries(host);
    listing.debugLines = host.debugLines();
    listing.calls = host.calls();
    listing.faults = host.faults();
    return listing;
}

std::string HostVersionText(const Listing& listing) {
    if (!listing.settings.hostVersion) return "none";
    // A given text is preferred to the number, because a double cannot keep a trailing zero:
    // 2019.10 and 2019.1 are the same value.
    return listing.hostVersionText.empty() ? FormatDouble(*listing.settings.hostVersion)
                                           : listing.hostVersionText;
}

std::string DescribeHost(const Listing& listing) {
    // Tested here and not left to HostVersionText, whose "none" would otherwise come out as "Xojo
    // none".
    if (!listing.settings.hostVersion) return "a host without REALGetRBVersion";
    return "Xojo " + HostVersionText(listing);
}

std::string RenderListing(const Listing& listing, const RenderOptions& options) {
    Writer writer(options);
    const Settings& settings = listing.settings;
    std::string where = settings.inRuntime ? "a built application" : "the development environment";
    writer.Wrapped(listing.plugin + " on " + DescribeHost(listing) + ", in " + where, 0, 2, Style::kBold);
    if (!settings.withheld.empty()) {
        std::string names;
        for (const std::string& name : settings.withheld) names += (names.empty() ? "" : ", ") + name;
        writer.Wrapped("withheld entry points: " + names, 2, 4, Style::kPlain);
    }
    if (settings.debug) writer.Line("  ZRKDEBUG=1");
    writer.Line("  SDK version reported: " +
                (listing.sdkVersion ? std::to_string(*listing.sdkVersion) : std::string("none")));
    // Three cases: no marker set prints no line at all, an empty one prints "none found", and any
    // other is printed as it is.
    if (listing.marker) {
        writer.Line("  plug-in version marker: " +
                    (listing.marker->empty() ? "none found" : *listing.marker));
    }
    writer.Line("  registrations: " + RegistrationSummary(listing.registrations, listing.others));

    for (const ListedRegistration& registration : listing.registrations) {
        RenderRegistration(writer, registration, listing.sdkVersion);
    }
    if (!listing.others.empty()) {
        writer.Line();
        writer.Line("Other registrations", Style::kTitle);
        // True while the last thing printed was a full block. RenderOther opens with a blank line
        // of its own, but the single lines from DescribeOther do not.
        bool afterBlock = false;
        for (const ListedOther& other : listing.others) {
            if (other.read && !other.null) {
                RenderOther(writer, other);
                afterBlock = true;
                continue;
            }
            // Reads and resets the mark at once, so of several single lines after a block just the
            // first gets a blank line before it.
            if (std::exchange(afterBlock, false)) writer.Line();
            writer.Wrapped(DescribeOther(other), 2, 4, Style::kPlain);
        }
    }
    RenderAsked(writer, listing.asked);

    writer.Line();
    if (listing.debugLines.empty()) {
        writer.Line("Debug output: none", Style::kBold);
    } else {
        writer.Line("Debug output (" + Plural(listing.debugLines.size(), "line", "lines") + ")",
                    Style::kBold);
        for (const std::string& line : listing.debugLines) writer.Wrapped(line, 2, 4, LineStyle(line));
    }
    writer.Line();
    // The checks come from a writer of their own and are joined on at the end, so that
    // RenderHostChecks can also be called by itself with the same result.
    return writer.Take() + RenderHostChecks(listing.faults, options, listing.partChecks);
}

std::string RenderHostChecks(const std::vector<std::string>& faults, const RenderOptions& options,
                             const std::optional<std::vector<std::string>>& partChecks) {
    Writer writer(options);
    auto checks = [&](const std::string& title, const std::vector<std::string>& found) {
        if (found.empty()) {
            // Two styles share this line, so each piece is painted by itself and the line is
            // passed on as plain.
            writer.Line(writer.Paint(title + ":", Style::kBold) + " " + writer.Paint("passed", Style::kGood));
        } else {
            writer.Line(title + ": " + Plural(found.size(), "fault", "faults"), Style::kBold);
            for (const std::string& fault : found) writer.Wrapped(fault, 2, 4, Style::kError);
        }
    };
    checks("Host checks", faults);
    // Part checks that were not run have no line. An empty list means that they ran and found
    // nothing, and is shown as passed.
    if (partChecks) checks("NSApplication part checks", *partChecks);
    return writer.Take();
}

std::string DescribeOther(const ListedOther& other) {
    // Null is tested before `read`, so a null record is named as such and not as one that was not
    // read. Both return early, since the facts below come from the record.
    if (other.null) return other.entry + ": null record";
    if (!other.read) return other.entry + ": record not read";
    std::string text = other.entry + ": ";
    const bool versioned =
        other.kind == "control" || other.kind == "mobile control" || other.kind == "interface";
    if (versioned) text += "version " + std::to_string(other.version) + ", ";
    // A null name is written as the bare word null, while an empty one goes through QuoteBytes, so
    // the two can be told apart.
    text += "name " + (other.name ? QuoteBytes(*other.name) : std::string("null"));
    if (!other.type.empty()) text += ", type " + other.type;
    if (other.flags) text += ", flags " + HexFlags(*other.flags);
    if (const char* title = ItemsTitle(other); title != nullptr && other.itemCount != 0)
        text += ", " + Plural(other.itemCount, other.kind == "enum" ? "entry" : "field",
                              other.kind == "enum" ? "entries" : "fields");
    for (int s = 0; s < kSectionCount; ++s) {
        const uint64_t count = other.members.counts[s];
        if (count != 0) text += ", " + std::to_string(count) + " " + SectionKey(static_cast<Section>(s));
    }
    return text;
}

// Null tells the callers that the kind has no items; they have to test for it before using the
// title.
const char* ItemsTitle(const ListedOther& other) {
    if (other.kind == "structure") return "Fields";
    if (other.kind == "enum") return "Entries";
    return nullptr;
}

// Breaks the text line by line, the first indented by `indent` and the rest by `indent + hang`.
// "Foo(a as Integer, b as Integer)" with indent 4, hang 4 and width 24 has room for 20, so it
// breaks after the comma at 16, and "b as Integer)" follows at 8. At least one line is returned,
// even for an empty text; LayOut relies on that.
std::vector<std::string> WrapText(std::string_view text, size_t indent, size_t hang, size_t width) {
    std::vector<std::string> lines;
    std::string line(indent, ' ');
    while (true) {
        // Zero when the indent alone fills the width, as the unsigned subtraction would otherwise
        // give a huge room.
        size_t room = width > line.size() ? width - line.size() : 0;
        if (text.size() <= room) break;
        // Declarations read best broken after a comma between parameters; a blank will do when
        // the last comma that fits would leave the line less than half full.
        size_t cut = std::string_view::npos;
        // Searching from room - 1 makes sure that the comma itself still fits on the line.
        size_t comma = room >= 1 ? text.rfind(", ", room - 1) : std::string_view::npos;
        // With a room of 40, a comma at 30 is taken because 31 is at least 20, while one at 10 is
        // passed over and the last blank that fits is tried instead.
        if (comma != std::string_view::npos && comma + 1 >= room / 2) {
            cut = comma + 1;
        } else if (size_t blank = text.rfind(' ', room); blank != std::string_view::npos && blank > 0) {
            // A blank just past the room will do, since it is not printed. It must not be at 0:
            // the cut has to be greater than zero, or the loop would not advance.
            cut = blank;
        } else if (size_t first = text.find(' '); first != std::string_view::npos && first > 0) {
            cut = first;  // a word longer than the line stays whole
        } else {
            // No blank is left to break at, so the rest goes out whole on the last line, even if
            // it is wider than the page.
            break;
        }
        std::string_view piece = text.substr(0, cut);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        // The blanks at the break are gone by now but a comma stays, and TaggedLayout::Cost looks
        // for it at the end of the line.
        line += piece;
        lines.push_back(std::move(line));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        line = std::string(indent + hang, ' ');
    }
    line += text;
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace zrkhost::render
