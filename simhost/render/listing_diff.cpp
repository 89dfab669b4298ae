// The difference between what two hosts received: the SDK version, each registration matched by
// what it stands for (so an extension handed over directly meets the module that emulates it on
// another host), its path, flags and counts, members added, removed or changed, and the debug
// lines and host faults.
#include <algorithm>
#include <map>

#include "simhost/render/listing.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

constexpr const char* kAdded = "\x1b[32m";
constexpr const char* kRemoved = "\x1b[31m";
constexpr const char* kChanged = "\x1b[33m";
constexpr const char* kReset = "\x1b[0m";

class DiffWriter {
  public:
    explicit DiffWriter(const RenderOptions& options) : options_(options) {}

    // A line that starts with its marker ('+', '-', '~' or ' '), wrapped, coloured by the marker.
    void Mark(char marker, size_t indent, std::string_view text) {
        entries_.push_back({marker, indent / 2, std::string(text)});
        std::vector<std::string> lines = WrapText(text, indent + 2, 4, options_.width);
        const char* colour = marker == '+'   ? kAdded
                             : marker == '-' ? kRemoved
                             : marker == '~' ? kChanged
                                             : "";
        for (std::string& line : lines) {
            line[indent] = &line == &lines.front() ? marker : ' ';
            if (options_.colour && *colour != '\0') line = colour + line + kReset;
            out_ += line + '\n';
        }
    }
    void Plain(std::string_view text) {
        if (!text.empty()) entries_.push_back({' ', 0, std::string(text)});
        out_ += std::string(text) + '\n';
    }
    bool empty() const { return out_.empty(); }
    std::string Take() { return std::move(out_); }
    const std::vector<DiffEntry>& entries() const { return entries_; }

  private:
    const RenderOptions& options_;
    std::string out_;
    std::vector<DiffEntry> entries_;
};

std::string Path(const ListedRegistration& registration) {
    switch (registration.kind) {
        case RegistrationKind::kClass:
            return "class via " + registration.entry;
        case RegistrationKind::kExtension:
            return "extension via " + registration.entry;
        case RegistrationKind::kModule:
            return "module " + registration.name + " via " + registration.entry;
    }
    return "";
}

std::string Summary(const ListedRegistration& registration) {
    std::string out = registration.Subject() + ": " + Path(registration);
    constexpr const char* kOne[kSectionCount] = {
        "property", "method", "event", "constant", "shared property", "shared method", "delegate", "enum",
    };
    constexpr const char* kMany[kSectionCount] = {
        "properties",        "methods",        "events",    "constants",
        "shared properties", "shared methods", "delegates", "enums",
    };
    for (int s = 0; s < kSectionCount; ++s) {
        uint64_t count = registration.counts[s];
        if (count != 0) out += "; " + std::to_string(count) + " " + (count == 1 ? kOne[s] : kMany[s]);
    }
    return out;
}

std::string MemberState(const ListedMember& member) {
    std::string out;
    if (member.flags) out = DescribeFlags(*member.flags);
    auto access = [](Access a) {
        return a == Access::kNone ? "none" : a == Access::kEntryPoint ? "entry point" : "standard accessor";
    };
    out += std::string(out.empty() ? "" : ", ") + "getter " + access(member.getter) + ", setter " +
           access(member.setter);
    if (member.getter == Access::kStandardAccessor || member.setter == Access::kStandardAccessor) {
        out += ", offset " + std::to_string(member.offset);
    }
    for (const ListedAttribute& attribute : member.attributes) {
        out += ", " + attribute.name + "=" + QuoteBytes(attribute.value);
    }
    return out;
}

// What changed in one member: flags alone read best as "old -> new"; anything else in full.
std::string MemberChange(const ListedMember& before, const ListedMember& after) {
    ListedMember withFlagsOfAfter = before;
    withFlagsOfAfter.flags = after.flags;
    if (withFlagsOfAfter == after && before.flags && after.flags) {
        return after.declaration + ": " + DescribeFlags(*before.flags) + " -> " + DescribeFlags(*after.flags);
    }
    return after.declaration + ": " + MemberState(before) + " -> " + MemberState(after);
}

// Members are matched by declaration; overloads with the same declaration by their order.
using MemberKey = std::pair<std::string, int>;

std::vector<MemberKey> Keys(const std::vector<ListedMember>& members) {
    std::map<std::string, int> seen;
    std::vector<MemberKey> keys;
    for (const ListedMember& member : members)
        keys.emplace_back(member.declaration, seen[member.declaration]++);
    return keys;
}

void DiffSection(DiffWriter& out, Section section, const ListedRegistration& before,
                 const ListedRegistration& after, bool& headed, const std::string& head) {
    auto ensureHead = [&] {
        if (!headed) out.Mark('~', 0, head);
        headed = true;
    };
    const std::vector<ListedMember>& a = before.members(section);
    const std::vector<ListedMember>& b = after.members(section);
    // A section one record's version lacks reads "absent", never as an empty one.
    auto state = [section](const ListedRegistration& r) {
        return r.IsAbsent(section) ? std::string("absent") : std::to_string(r.count(section));
    };
    if (state(before) != state(after)) {
        ensureHead();
        out.Mark(' ', 2, std::string(SectionTitle(section)) + ": " + state(before) + " -> " + state(after));
    }
    std::vector<MemberKey> keysA = Keys(a);
    std::vector<MemberKey> keysB = Keys(b);
    std::map<MemberKey, size_t> indexA;
    std::map<MemberKey, size_t> indexB;
    for (size_t i = 0; i < keysA.size(); ++i) indexA[keysA[i]] = i;
    for (size_t i = 0; i < keysB.size(); ++i) indexB[keysB[i]] = i;
    // Removed members first, at their places in the old list, then the new list in its order.
    for (size_t i = 0; i < a.size(); ++i) {
        if (indexB.contains(keysA[i])) continue;
        ensureHead();
        out.Mark('-', 4, a[i].declaration);
    }
    for (size_t i = 0; i < b.size(); ++i) {
        auto found = indexA.find(keysB[i]);
        if (found == indexA.end()) {
            ensureHead();
            out.Mark('+', 4, b[i].declaration + (b[i].flags ? "  " + DescribeFlags(*b[i].flags) : ""));
        } else if (!(a[found->second] == b[i])) {
            ensureHead();
            out.Mark('~', 4, MemberChange(a[found->second], b[i]));
        }
    }
}

void DiffRegistration(DiffWriter& out, const ListedRegistration& before, const ListedRegistration& after,
                      std::optional<int32_t> sdkBefore, std::optional<int32_t> sdkAfter,
                      std::vector<std::string>& unchanged) {
    std::string head = after.Subject();
    bool headed = false;
    auto change = [&](const std::string& what, const std::string& from, const std::string& to) {
        if (from == to) return;
        if (!headed) out.Mark('~', 0, head);
        headed = true;
        out.Mark(' ', 2, what + ": " + from + " -> " + to);
    };
    change("path", Path(before), Path(after));
    change("superclass", before.superName.value_or("none"), after.superName.value_or("none"));
    change("data size", std::to_string(before.dataSize), std::to_string(after.dataSize));
    auto flags = [](const ListedRegistration& r) {
        return r.flags ? DescribeFlags(*r.flags) : std::string("absent");
    };
    change("flags", flags(before), flags(after));
    // The stamped version follows the reported SDK version; only a record that does not is news.
    bool stampedBefore = sdkBefore && before.version == static_cast<uint32_t>(*sdkBefore);
    bool stampedAfter = sdkAfter && after.version == static_cast<uint32_t>(*sdkAfter);
    if (!stampedBefore || !stampedAfter) {
        change("version", std::to_string(before.version), std::to_string(after.version));
    }
    change("constructor", before.constructor ? "yes" : "no", after.constructor ? "yes" : "no");
    change("destructor", before.destructor ? "yes" : "no", after.destructor ? "yes" : "no");
    if (before.attributes != after.attributes) {
        std::string a;
        std::string b;
        for (const ListedAttribute& attribute : before.attributes)
            a += (a.empty() ? "" : ", ") + attribute.name;
        for (const ListedAttribute& attribute : after.attributes)
            b += (b.empty() ? "" : ", ") + attribute.name;
        change("attributes", a.empty() ? "none" : a, b.empty() ? "none" : b);
    }
    for (int s = 0; s < kSectionCount; ++s)
        DiffSection(out, static_cast<Section>(s), before, after, headed, head);
    if (!headed) unchanged.push_back(head);
}

// The lines of two lists in one order: common lines once, the others marked where they fall.
// A record read in full gives a line of its own and one per field, entry and member, each naming
// the record, so that a member that changes shows as that member.
std::vector<std::string> OtherLines(const Listing& listing) {
    std::vector<std::string> lines;
    for (const ListedOther& other : listing.others) {
        lines.push_back(DescribeOther(other));
        const std::string owner = "  " + other.entry + " " + other.members.name + " ";
        if (const char* title = ItemsTitle(other)) {
            for (const std::string& item : other.items) lines.push_back(owner + title + ": " + item);
        }
        for (int s = 0; s < kSectionCount; ++s) {
            const auto section = static_cast<Section>(s);
            for (const ListedMember& member : other.members.members(section)) {
                std::string line = owner + SectionTitle(section) + ": " + member.declaration;
                if (member.flags) line += "  " + DescribeFlags(*member.flags);
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

// What the resolver answered, not how often it was asked: the count follows the plug-in's own
// caching, which is no difference between hosts.
std::vector<std::string> AskedLines(const Listing& listing) {
    std::vector<std::string> lines;
    for (const AskedEntry& entry : listing.asked) {
        lines.push_back(entry.name + (!entry.offered   ? " not offered"
                                      : entry.withheld ? " withheld"
                                                       : " offered"));
    }
    return lines;
}

void DiffLines(DiffWriter& out, const std::string& title, const std::vector<std::string>& a,
               const std::vector<std::string>& b) {
    if (a == b) return;
    // Longest common subsequence; debug output is a few dozen lines at most.
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;) {
        for (size_t j = b.size(); j-- > 0;) {
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    out.Plain("");
    out.Plain(title);
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out.Mark(' ', 2, a[i]);
            ++i;
            ++j;
        } else if (i < a.size() && (j == b.size() || lcs[i + 1][j] >= lcs[i][j + 1])) {
            out.Mark('-', 2, a[i++]);
        } else {
            out.Mark('+', 2, b[j++]);
        }
    }
}

std::string Sdk(std::optional<int32_t> version) {
    return version ? std::to_string(*version) : std::string("none");
}

void Collect(DiffWriter& out, const Listing& before, const Listing& after) {
    if (before.sdkVersion != after.sdkVersion) {
        out.Mark('~', 0, "SDK version reported: " + Sdk(before.sdkVersion) + " -> " + Sdk(after.sdkVersion));
    }

    // Registrations by subject (the second of one subject by its order), in the new host's order,
    // with those only the old host received placed after the one that preceded them there.
    auto keysOf = [](const std::vector<ListedRegistration>& registrations) {
        std::map<std::string, int> seen;
        std::vector<std::pair<std::string, int>> keys;
        for (const ListedRegistration& registration : registrations) {
            std::string subject = registration.Subject();
            keys.emplace_back(subject, seen[subject]++);
        }
        return keys;
    };
    auto keysBefore = keysOf(before.registrations);
    auto keysAfter = keysOf(after.registrations);
    std::map<std::pair<std::string, int>, size_t> inBefore;
    for (size_t i = 0; i < keysBefore.size(); ++i) inBefore[keysBefore[i]] = i;
    std::vector<std::pair<const ListedRegistration*, const ListedRegistration*>> order;
    for (size_t i = 0; i < keysAfter.size(); ++i) {
        auto found = inBefore.find(keysAfter[i]);
        order.emplace_back(found != inBefore.end() ? &before.registrations[found->second] : nullptr,
                           &after.registrations[i]);
    }
    for (size_t i = 0; i < keysBefore.size(); ++i) {
        if (std::find(keysAfter.begin(), keysAfter.end(), keysBefore[i]) != keysAfter.end()) continue;
        const ListedRegistration* registration = &before.registrations[i];
        size_t place = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (order[k].first != nullptr && order[k].first < registration) place = k + 1;
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(place), {registration, nullptr});
    }

    std::vector<std::string> unchanged;
    for (const auto& [a, b] : order) {
        if (a == nullptr) {
            out.Mark('+', 0, Summary(*b));
        } else if (b == nullptr) {
            out.Mark('-', 0, Summary(*a));
        } else {
            DiffRegistration(out, *a, *b, before.sdkVersion, after.sdkVersion, unchanged);
        }
    }
    if (!out.empty() && !unchanged.empty()) {
        std::string names;
        for (const std::string& name : unchanged) names += (names.empty() ? "" : ", ") + name;
        out.Mark(' ', 0, "unchanged: " + names);
    }
    DiffLines(out, "Other registrations:", OtherLines(before), OtherLines(after));
    DiffLines(out, "Entry points asked for:", AskedLines(before), AskedLines(after));
    DiffLines(out, "Debug output:", before.debugLines, after.debugLines);
    DiffLines(out, "Host faults:", before.faults, after.faults);
    DiffLines(out, "NSApplication part faults:", before.partChecks.value_or(std::vector<std::string>{}),
              after.partChecks.value_or(std::vector<std::string>{}));
}

}  // namespace

std::vector<DiffEntry> DiffEntries(const Listing& before, const Listing& after) {
    RenderOptions options;
    DiffWriter out(options);
    Collect(out, before, after);
    return out.entries();
}

std::string RenderDiff(const Listing& before, const Listing& after, const RenderOptions& options) {
    DiffWriter out(options);
    Collect(out, before, after);
    if (out.empty()) return {};
    std::string header = "--- " + before.plugin + " on " + DescribeHost(before) + "\n" + "+++ " +
                         after.plugin + " on " + DescribeHost(after) + "\n";
    return header + out.Take();
}

}  // namespace zrkhost::render
