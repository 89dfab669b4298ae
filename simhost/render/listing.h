// What a host received from a plug-in, as plain data, and its three renderings: the listing a
// class browser would show, the stable JSON document, and the difference between two hosts.
//
// The registered records live in the plug-in's image, which is unloaded when a scenario ends, so a
// Listing is made from what the host read of each record when it was registered
// (simhost/model/record_copy.h), never from the image. Two listings taken from two scenarios can
// then be compared after both images are gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simhost/model/host.h"

namespace zrkhost::render {

// The host's words for the set bits of a flag word that have them, desktop before console before
// web ("desktop", "console", "web" for 0x308).
std::vector<std::string> NamedFlags(uint32_t flags);
// The host's constants for the same bits ("REALTargetDesktop"); the deferred console-safe bit has
// none.
std::vector<std::string> HostFlagConstants(uint32_t flags);
// "0x226 runtime only, all targets (console-safe), desktop, public scope"; "0x0" for an empty word.
std::string DescribeFlags(uint32_t flags);

struct ListedAttribute {
    std::string name;
    std::string value;
    friend bool operator==(const ListedAttribute&, const ListedAttribute&) = default;
};

// How a property is read or assigned: through entry points, the standard accessor, or not at all.
enum class Access { kNone, kEntryPoint, kStandardAccessor };

struct ListedMember {
    // The identity of a member within its section: the declaration as the host reads it, or for a
    // property "name as type".
    std::string declaration;
    std::string name;  // properties: the name and the type apart
    std::string type;
    std::optional<uint32_t> flags;     // none for events, which carry no flag word
    std::vector<std::string> entries;  // enums: "Apple = 2", "Orange"
    // Methods: `getter` is the function, `setter` set for a getter/setter pair. Properties: both.
    Access getter = Access::kNone;
    Access setter = Access::kNone;
    int32_t offset = 0;  // properties with the standard accessor
    std::vector<ListedAttribute> attributes;
    friend bool operator==(const ListedMember&, const ListedMember&) = default;
};

enum class Section {
    kProperties,
    kMethods,
    kEvents,
    kConstants,
    kSharedProperties,
    kSharedMethods,
    kDelegates,
    kEnums,
};
inline constexpr int kSectionCount = 8;
const char* SectionTitle(Section section);  // "Properties", "Shared methods", ...
const char* SectionKey(Section section);    // "properties", "sharedMethods": the JSON keys

// A field the record's version lacks, named as the listing names it ("flags", "delegates"), with
// the record version that brings it.
struct AbsentField {
    std::string name;
    uint32_t fromVersion = 0;
    friend bool operator==(const AbsentField&, const AbsentField&) = default;
};

struct ListedRegistration {
    model::RegistrationKind kind = model::RegistrationKind::kClass;
    std::string entry;  // the registration entry point that received the record
    std::string name;   // "(null)" when the record has none
    std::optional<std::string> superName;
    uint64_t dataSize = 0;          // classes and extensions
    std::optional<uint32_t> flags;  // none when the record's version has no flags word
    uint32_t version = 0;
    bool constructor = false;
    bool destructor = false;
    std::vector<ListedAttribute> attributes;
    // One entry per Section; a count the host could not read beyond (a null array with a count,
    // or more members than a host accepts) leaves the list short and sets `unlisted`.
    std::vector<ListedMember> sections[kSectionCount];
    uint64_t counts[kSectionCount] = {};
    bool unlisted[kSectionCount] = {};
    // What the record's version lacks, in listing order; such a field was never read. A section
    // named here (SectionKey) has no members and no count.
    std::vector<AbsentField> absent;
    // A module's structures: the name as the declaration, the flags, the fields as entries. A count
    // the host would not read leaves the list short and sets `structuresUnlisted`.
    std::vector<ListedMember> structures;
    uint64_t structureCount = 0;
    bool structuresUnlisted = false;

    const std::vector<ListedMember>& members(Section s) const { return sections[static_cast<int>(s)]; }
    uint64_t count(Section s) const { return counts[static_cast<int>(s)]; }
    // The version that brings `field` when this record lacks it, else none.
    std::optional<uint32_t> AbsentUntil(std::string_view field) const;
    bool IsAbsent(Section s) const { return AbsentUntil(SectionKey(s)).has_value(); }
    // What the registration stands for: the class, the extended host class of an extension, or for
    // a module whose every method extends one host class, that class ("Application").
    std::string Subject() const;
    friend bool operator==(const ListedRegistration&, const ListedRegistration&) = default;
};

// An entry point the plug-in asked the resolver for: in the order first asked, each name once.
struct AskedEntry {
    std::string name;
    int asks = 0;
    bool offered = false;   // this host has it
    bool withheld = false;  // offered, but withheld in this run (--without, a host without a version)
    bool Answered() const { return offered && !withheld; }
    friend bool operator==(const AskedEntry&, const AskedEntry&) = default;
};

// A record handed to a registration entry point other than the three read in full. A control,
// interface, structure or enum record is read in full (simhost/model/other_records.h): its members
// as a class's are, its fields or entries as texts.
struct ListedOther {
    std::string entry;
    std::string kind;  // "control"
    bool null = false;
    bool read = false;
    uint32_t version = 0;  // controls and interfaces
    std::optional<std::string> name{};
    std::optional<uint32_t> flags{};  // controls, structures, enums
    uint64_t dataSize = 0;            // controls
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    uint32_t toolbarPicture = 0;
    uint32_t toolbarPictureDown = 0;
    std::optional<std::string> interfaces{};  // controls: names, comma-separated
    std::string type{};                       // enums: "Integer" where the record has none
    // Structures' fields, enums' entries; a count the host would not read leaves them unlisted.
    std::vector<std::string> items{};
    uint64_t itemCount = 0;
    bool itemsUnlisted = false;
    // Attributes and member sections (controls, interfaces), and the sections a control's version
    // lacks.
    ListedRegistration members{};
    friend bool operator==(const ListedOther&, const ListedOther&) = default;
};

// One line: "PluginRegisterControl: version 13, name \"FixtureCanvas\", 2 methods",
// "PluginRegisterDBEngine: record not read" (the diff's line for a record, and the listing's for an
// unread one).
std::string DescribeOther(const ListedOther& other);
// "Fields", "Entries": the title of a structure's or enum's texts; null for other kinds.
const char* ItemsTitle(const ListedOther& other);

struct Listing {
    std::string plugin;  // the plug-in file name, without its folder
    model::Settings settings;
    // The host version as the user wrote it ("2019.10", "2023r3"); empty: written from the number.
    std::string hostVersionText;
    // What the image's "$$ Plugin version: ... $$" marker holds ("23.5 (2023)"); empty when the
    // image has none; absent when nobody looked.
    std::optional<std::string> marker;
    std::optional<int32_t> sdkVersion;  // what RegisterPluginVersion was told, if it was asked
    std::vector<ListedRegistration> registrations;
    std::vector<ListedOther> others;  // in the order the host received them
    std::vector<AskedEntry> asked;
    std::vector<std::string> debugLines;
    std::vector<model::Call> calls;
    std::vector<std::string> faults;  // filled in as the scenario ends; empty while it runs
    // The part's own conventions (simhost/model/part_checks.h); absent for an image that is not this part.
    std::optional<std::vector<std::string>> partChecks;
};

// Every entry point the plug-in asked for, once each in the order first asked, with how often and
// what this host answered: the listing's and the call transcript's one account of it.
std::vector<AskedEntry> AskedEntries(const model::Host& host);
// Copies what `host` received.
Listing CaptureListing(const model::Host& host, std::string pluginName);

struct RenderOptions {
    bool colour = false;
    size_t width = 80;
};

// The host version as given, else from the number ("2023.03"); "none" for a host without one.
std::string HostVersionText(const Listing& listing);
// "Xojo 2023.03", "a host without REALGetRBVersion".
std::string DescribeHost(const Listing& listing);

std::string RenderListing(const Listing& listing, const RenderOptions& options = {});
// "Host checks: passed", or the number of faults and each fault, wrapped; then, for this part, the
// same for its own conventions ("NSApplication part checks: passed").
std::string RenderHostChecks(const std::vector<std::string>& faults, const RenderOptions& options = {},
                             const std::optional<std::vector<std::string>>& partChecks = std::nullopt);
// Schema "zrkhost.listing/4", documented in simhost/README.md. Keys in a fixed order, two-space
// indentation, one member per line, a final newline.
std::string RenderListingJson(const Listing& listing);
// One line of a diff, unwrapped: its mark ('+', '-', '~', or ' ' for context and titles), its depth
// (0 a registration, 1 a property of it or a debug line, 2 a member) and its text.
struct DiffEntry {
    char mark = ' ';
    size_t depth = 0;
    std::string text;
};
std::vector<DiffEntry> DiffEntries(const Listing& before, const Listing& after);
// Schema "zrkhost.diff/1": both hosts, whether they differ, and the entries.
std::string RenderDiffJson(const Listing& before, const Listing& after);
// Empty when the two listings show no difference.
std::string RenderDiff(const Listing& before, const Listing& after, const RenderOptions& options = {});

// Helpers shared by the renderers, exposed for tests.
// Breaks `text` into lines of at most `width` columns: the first line starts after `indent` blanks,
// the others after `indent + hang`. Breaks after ", " or at a blank; a word longer than a line stays
// whole.
std::vector<std::string> WrapText(std::string_view text, size_t indent, size_t hang, size_t width);
// JSON string literal of `bytes`: \" \\ \n \r \t, other control bytes and bytes from 0x7F as \u00XX.
std::string JsonString(std::string_view bytes);

}  // namespace zrkhost::render
