// The listing as a JSON document of schema "zrkhost.listing/4" (described in simhost/README.md).
//
// Written by hand so that the key order, the number forms and the layout never change between
// runs: scripts and goldens compare the text. Every section is present, empty or not.
#include <cstdio>

#include "simhost/render/listing.h"
#include "simhost/render/listing_call.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
size_t Utf8Length(std::string_view bytes) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto continuation = [&](size_t i) { return i < bytes.size() && (at(i) & 0xC0) == 0x80; };
    unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && at(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && at(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && at(1) < 0x90) return 0;
        if (lead == 0xF4 && at(1) >= 0x90) return 0;
        return 4;
    }
    return 0;
}

class Json {
  public:
    // A key of the object being written, at the current depth.
    Json& Key(std::string_view key) {
        Separate();
        out_ += JsonString(key) + ": ";
        pendingValue_ = true;
        return *this;
    }
    Json& String(std::string_view value) { return Raw(JsonString(value)); }
    Json& Number(int64_t value) { return Raw(std::to_string(value)); }
    Json& Unsigned(uint64_t value) { return Raw(std::to_string(value)); }
    Json& Bool(bool value) { return Raw(value ? "true" : "false"); }
    Json& Null() { return Raw("null"); }
    Json& Raw(std::string_view text) {
        if (!pendingValue_) Separate();
        out_ += text;
        pendingValue_ = false;
        return *this;
    }
    Json& Open(char bracket) {
        if (!pendingValue_) Separate();
        out_ += bracket;
        pendingValue_ = false;
        first_.push_back(true);
        return *this;
    }
    Json& Close(char bracket) {
        bool empty = first_.back();
        first_.pop_back();
        if (!empty) Newline();
        out_ += bracket;
        return *this;
    }
    // Small arrays of plain values stay on one line: ["console-safe", "desktop"].
    Json& InlineStrings(const std::vector<std::string>& values) {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + JsonString(values[i]);
        return Raw(text + "]");
    }
    std::string Take() { return std::move(out_) + "\n"; }

  private:
    void Separate() {
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        Newline();
    }
    void Newline() {
        out_ += '\n';
        out_ += std::string(2 * first_.size(), ' ');
    }
    std::string out_;
    std::vector<bool> first_;  // per open bracket: nothing written in it yet
    bool pendingValue_ = false;
};

std::string InlineList(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + JsonString(text);
    return "[" + out + "]";
}

// On one line: {"value": 514, "hex": "0x202", "names": ["runtime only", "desktop"], "constants":
// ["REALTargetRuntimeOnly", "REALTargetDesktop"]}; unnamed bits only in the value.
void WriteFlags(Json& json, uint32_t flags) {
    json.Raw("{\"value\": " + std::to_string(flags) + ", \"hex\": " + JsonString(HexFlags(flags)) +
             ", \"names\": " + InlineList(NamedFlags(flags)) +
             ", \"constants\": " + InlineList(HostFlagConstants(flags)) + "}");
}

const char* AccessName(Access access) {
    switch (access) {
        case Access::kNone:
            return "none";
        case Access::kEntryPoint:
            return "entry point";
        case Access::kStandardAccessor:
            return "standard accessor";
    }
    return "";
}

void WriteAttributes(Json& json, const std::vector<ListedAttribute>& attributes) {
    json.Key("attributes").Open('[');
    for (const ListedAttribute& attribute : attributes) {
        json.Open('{');
        json.Key("name").String(attribute.name);
        json.Key("value").String(attribute.value);
        json.Close('}');
    }
    json.Close(']');
}

void WriteMember(Json& json, Section section, const ListedMember& member) {
    json.Open('{');
    json.Key("declaration").String(member.declaration);
    if (section == Section::kProperties || section == Section::kSharedProperties ||
        section == Section::kEnums) {
        json.Key("name").String(member.name);
        json.Key("type").String(member.type);
    }
    if (section == Section::kEnums) json.Key("entries").InlineStrings(member.entries);
    if (member.flags) {
        json.Key("flags");
        WriteFlags(json, *member.flags);
    }
    switch (section) {
        case Section::kProperties:
        case Section::kSharedProperties:
            json.Key("getter").String(AccessName(member.getter));
            json.Key("setter").String(AccessName(member.setter));
            json.Key("offset").Number(member.offset);
            break;
        case Section::kMethods:
        case Section::kSharedMethods:
            json.Key("function").String(AccessName(member.getter));
            json.Key("setter").String(AccessName(member.setter));
            break;
        default:
            break;
    }
    WriteAttributes(json, member.attributes);
    json.Close('}');
}

const char* KindName(RegistrationKind kind) {
    switch (kind) {
        case RegistrationKind::kClass:
            return "class";
        case RegistrationKind::kExtension:
            return "extension";
        case RegistrationKind::kModule:
            return "module";
    }
    return "";
}

// The counts and member lists of every section; one the record's version lacks is null in both.
void WriteSections(Json& json, const ListedRegistration& registration) {
    json.Key("counts").Open('{');
    for (int s = 0; s < kSectionCount; ++s) {
        auto section = static_cast<Section>(s);
        json.Key(SectionKey(section));
        registration.IsAbsent(section) ? json.Null() : json.Unsigned(registration.counts[s]);
    }
    json.Close('}');
    for (int s = 0; s < kSectionCount; ++s) {
        auto section = static_cast<Section>(s);
        json.Key(SectionKey(section));
        if (registration.IsAbsent(section)) {
            json.Null();
            continue;
        }
        json.Open('[');
        for (const ListedMember& member : registration.members(section)) WriteMember(json, section, member);
        json.Close(']');
    }
}

void WriteOther(Json& json, const ListedOther& other) {
    const bool control = other.kind == "control" || other.kind == "mobile control";
    const bool members = control || other.kind == "interface";
    const bool full = other.read && !other.null;
    json.Open('{');
    json.Key("entry").String(other.entry);
    json.Key("kind").String(other.kind);
    json.Key("read").Bool(full);
    json.Key("version");
    full&& members ? json.Unsigned(other.version) : json.Null();
    json.Key("name");
    other.name ? json.String(*other.name) : json.Null();
    json.Key("flags");
    full&& other.flags ? WriteFlags(json, *other.flags) : void(json.Null());
    json.Key("dataSize");
    full&& control ? json.Unsigned(other.dataSize) : json.Null();
    json.Key("defaultSize");
    full&& control ? json.Raw("[" + std::to_string(other.defaultWidth) + ", " +
                              std::to_string(other.defaultHeight) + "]")
                   : json.Null();
    json.Key("toolbarPictures");
    full&& control ? json.Raw("[" + std::to_string(other.toolbarPicture) + ", " +
                              std::to_string(other.toolbarPictureDown) + "]")
                   : json.Null();
    json.Key("interfaces");
    full&& other.interfaces ? json.String(*other.interfaces) : json.Null();
    json.Key("type");
    full&& other.kind == "enum" ? json.String(other.type) : json.Null();
    for (const char* key : {"fields", "entries"}) {
        json.Key(key);
        const bool mine = full && (std::string_view(key) == "fields") == (other.kind == "structure") &&
                          (other.kind == "structure" || other.kind == "enum");
        mine ? json.InlineStrings(other.items) : json.Null();
    }
    if (full && (members || other.kind == "structure" || other.kind == "enum")) {
        WriteAttributes(json, other.members.attributes);
    } else {
        json.Key("attributes").Null();
    }
    if (full && members) {
        WriteSections(json, other.members);
    } else {
        json.Key("counts").Null();
    }
    json.Close('}');
}

void WriteRegistration(Json& json, const ListedRegistration& registration) {
    json.Open('{');
    json.Key("kind").String(KindName(registration.kind));
    json.Key("entry").String(registration.entry);
    json.Key("name").String(registration.name);
    json.Key("subject").String(registration.Subject());
    json.Key("superclass");
    registration.superName ? json.String(*registration.superName) : json.Null();
    json.Key("dataSize").Unsigned(registration.dataSize);
    json.Key("version").Unsigned(registration.version);
    json.Key("flags");
    registration.flags ? WriteFlags(json, *registration.flags) : void(json.Null());
    std::vector<std::string> absent;
    for (const AbsentField& field : registration.absent) absent.push_back(field.name);
    json.Key("absentFields").Raw(InlineList(absent));
    json.Key("constructor").Bool(registration.constructor);
    json.Key("destructor").Bool(registration.destructor);
    WriteAttributes(json, registration.attributes);
    WriteSections(json, registration);
    // Only where a module has structures, so that listings of modules without them read as before.
    if (registration.kind == RegistrationKind::kModule && registration.structureCount != 0) {
        json.Key("structureCount").Unsigned(registration.structureCount);
        json.Key("structures").Open('[');
        for (const ListedMember& structure : registration.structures) {
            json.Open('{');
            json.Key("name").String(structure.name);
            json.Key("flags");
            WriteFlags(json, structure.flags.value_or(0));
            json.Key("fields").InlineStrings(structure.entries);
            WriteAttributes(json, structure.attributes);
            json.Close('}');
        }
        json.Close(']');
    }
    json.Close('}');
}

}  // namespace

std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t length = Utf8Length(bytes.substr(i));
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || length == 0) {
            // A control byte, or a byte that is not part of valid UTF-8: one escape per byte.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
            length = 1;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        i += 1;
    }
    return out + "\"";
}

namespace {

void WriteHost(Json& json, const Listing& listing) {
    const Settings& settings = listing.settings;
    json.Key("host").Open('{');
    json.Key("version");
    settings.hostVersion ? json.Raw(FormatDouble(*settings.hostVersion)) : json.Null();
    json.Key("versionText");
    settings.hostVersion ? json.String(HostVersionText(listing)) : json.Null();
    json.Key("inRuntime").Bool(settings.inRuntime);
    json.Key("debug").Bool(settings.debug);
    json.Key("withheld").InlineStrings({settings.withheld.begin(), settings.withheld.end()});
    json.Close('}');
}

void WriteCalls(Json& json, const std::vector<Call>& calls) {
    json.Open('[');
    for (const Call& call : calls) {
        json.Raw("{\"entry\": " + JsonString(call.entry) + ", \"args\": " + JsonString(call.args) + "}");
    }
    json.Close(']');
}

void WriteStrings(Json& json, const std::vector<std::string>& texts) {
    json.Open('[');
    for (const std::string& text : texts) json.String(text);
    json.Close(']');
}

void WriteEffects(Json& json, const Effects& effects) {
    json.Key("calls");
    WriteCalls(json, effects.calls);
    json.Key("debugLines");
    WriteStrings(json, effects.debugLines);
    json.Key("raised").Open('[');
    for (const RaisedException& exception : effects.raised) {
        json.Open('{');
        json.Key("class").String(exception.className);
        json.Key("message");
        exception.message ? json.String(exception.message->bytes) : json.Null();
        json.Key("encoding");
        exception.message ? json.String(EncodingLabel(exception.message->encoding)) : json.Null();
        json.Key("errorNumber").Number(exception.errorNumber);
        json.Close('}');
    }
    json.Close(']');
    json.Key("notes");
    WriteStrings(json, effects.notes);
}

// null for an image that is not this part.
void WritePartChecks(Json& json, const std::optional<std::vector<std::string>>& partChecks) {
    json.Key("partChecks");
    if (partChecks) {
        WriteStrings(json, *partChecks);
    } else {
        json.Null();
    }
}

}  // namespace

std::string RenderListingJson(const Listing& listing) {
    Json json;
    json.Open('{');
    json.Key("schema").String("zrkhost.listing/4");
    json.Key("plugin").String(listing.plugin);
    json.Key("marker");
    listing.marker ? json.String(*listing.marker) : json.Null();
    WriteHost(json, listing);
    json.Key("sdkVersion");
    listing.sdkVersion ? json.Number(*listing.sdkVersion) : json.Null();
    json.Key("registrations").Open('[');
    for (const ListedRegistration& registration : listing.registrations)
        WriteRegistration(json, registration);
    json.Close(']');
    json.Key("otherRegistrations").Open('[');
    for (const ListedOther& other : listing.others) WriteOther(json, other);
    json.Close(']');
    json.Key("asked").Open('[');
    for (const AskedEntry& entry : listing.asked) {
        json.Raw("{\"entry\": " + JsonString(entry.name) + ", \"asks\": " + std::to_string(entry.asks) +
                 ", \"offered\": " + (entry.offered ? "true" : "false") +
                 ", \"withheld\": " + (entry.withheld ? "true" : "false") + "}");
    }
    json.Close(']');
    json.Key("debugLines");
    WriteStrings(json, listing.debugLines);
    json.Key("calls");
    WriteCalls(json, listing.calls);
    json.Key("faults");
    WriteStrings(json, listing.faults);
    WritePartChecks(json, listing.partChecks);
    json.Close('}');
    return json.Take();
}

std::string RenderDiffJson(const Listing& before, const Listing& after) {
    std::vector<DiffEntry> entries = DiffEntries(before, after);
    Json json;
    json.Open('{');
    json.Key("schema").String("zrkhost.diff/1");
    json.Key("plugin").String(after.plugin);
    json.Key("before").Open('{');
    WriteHost(json, before);
    json.Close('}');
    json.Key("after").Open('{');
    WriteHost(json, after);
    json.Close('}');
    json.Key("differs").Bool(!entries.empty());
    json.Key("entries").Open('[');
    for (const DiffEntry& entry : entries) {
        json.Raw("{\"mark\": " + JsonString(std::string(1, entry.mark)) + ", \"depth\": " +
                 std::to_string(entry.depth) + ", \"text\": " + JsonString(entry.text) + "}");
    }
    json.Close(']');
    json.Close('}');
    return json.Take();
}

std::string RenderCallJson(const Listing& listing, const std::vector<Outcome>& outcomes,
                           const std::optional<std::string>& refusal, const std::vector<std::string>& faults,
                           const std::vector<UnansweredAsk>& unanswered) {
    Json json;
    json.Open('{');
    json.Key("schema").String("zrkhost.call/1");
    json.Key("plugin").String(listing.plugin);
    WriteHost(json, listing);
    json.Key("outcomes").Open('[');
    for (const Outcome& outcome : outcomes) {
        json.Open('{');
        json.Key("statement");
        outcome.kind == Outcome::Kind::kDestroyed ? json.Null() : json.String(outcome.statement);
        json.Key("outcome").String(OutcomeKindName(outcome.kind));
        json.Key("value");
        outcome.value.empty() ? json.Null() : json.String(outcome.value);
        WriteEffects(json, outcome.effects);
        if (outcome.kind == Outcome::Kind::kNoInstance) {
            json.Key("cleanup").Open('{');
            WriteEffects(json, outcome.cleanup);
            json.Close('}');
        }
        json.Close('}');
    }
    json.Close(']');
    json.Key("refused");
    refusal ? json.String(*refusal) : json.Null();
    json.Key("notOffered").Open('[');
    for (const UnansweredAsk& ask : unanswered) {
        json.Open('{');
        json.Key("entry").String(ask.name);
        json.Key("asks").Number(ask.asks);
        json.Key("withheld").Bool(ask.withheld);
        json.Close('}');
    }
    json.Close(']');
    json.Key("faults");
    WriteStrings(json, faults);
    WritePartChecks(json, listing.partChecks);
    json.Close('}');
    return json.Take();
}

}  // namespace zrkhost::render
