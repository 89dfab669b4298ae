// The host's model of strings, objects and arrays: creation, look-up, names and holds.
#include <cstdio>
#include <cstring>

#include "simhost/model/host_model.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

namespace {
// Gives strings, objects and arrays addresses that stand for them, and tracks who holds each one.
// Strings and arrays are known by the address of their info entry, objects by the start of their
// memory block, and every look-up goes through the map of that kind. Two counts are kept apart:
// references the plug-in must release, and holds of the host and user code. A returned result
// moves one reference from the first count to the second, and whatever remains in the first is
// reported as a leak. Parsed declarations, class references and application objects are made once
// and then reused.
constexpr unsigned char kHeaderFill = 0xA5;
}  // namespace

// Ids are counted separately per kind, so string#1 and array#1 can exist together. Only an address
// found in no map is printed as a raw pointer, which can differ between runs.
std::string Host::Model::NameOf(const void* address) const {
    if (address == nullptr) return "nil";
    if (auto s = strings.find(address); s != strings.end()) return "string#" + std::to_string(s->second->id);
    if (auto o = objects.find(address); o != objects.end()) {
        return o->second->info.className + "#" + std::to_string(o->second->info.id);
    }
    if (auto a = arrays.find(address); a != arrays.end()) return "array#" + std::to_string(a->second->id);
    char text[40];
    std::snprintf(text, sizeof text, "unknown %p", address);
    return text;
}

// Starts with exactly one reference, on the plug-in's side if libraryOwned is true, otherwise on
// the host's. Only the first kind can show up as a leak.
StringInfo* Host::Model::NewString(std::string bytes, std::optional<Encoding> encoding, bool libraryOwned) {
    auto info = std::make_unique<StringInfo>();
    info->id = nextStringId++;
    info->value = {std::move(bytes), encoding};
    (libraryOwned ? info->libraryReferences : info->hostHolds) = 1;
    // Taken before the move, which empties info. The entry lives on the heap, so this address
    // stays valid as a key and handle while the map grows.
    StringInfo* raw = info.get();
    strings.emplace(raw, std::move(info));
    return raw;
}

// Both counts start at 0, so the caller has to set the one that applies, as ClassReference and
// ApplicationObject do.
ObjectRecord* Host::Model::NewObject(const std::string& className, size_t dataSize) {
    auto record = std::make_unique<ObjectRecord>();
    const size_t header = host.settings_.dataOffset;
    // With a data offset of 48 and 16 bytes of data the block has 64 bytes: the first 48 get the
    // fill pattern, data points at byte 48, and the last 16 stay zero.
    record->block = std::make_unique<unsigned char[]>(header + dataSize);  // zero-filled
    // The header is the host's: a pattern there shows up when the plug-in reads it as its data.
    std::memset(record->block.get(), kHeaderFill, header);
    record->info.id = nextObjectId++;
    record->info.className = className;
    record->info.data = record->block.get() + header;
    record->info.dataSize = dataSize;
    ObjectRecord* raw = record.get();
    // The key is the start of the block, not the record and not the data area, so look-ups must
    // use the block's address.
    objects.emplace(raw->block.get(), std::move(record));
    return raw;
}

ArrayInfo* Host::Model::NewArray(int32_t elementKind, int64_t bound) {
    auto info = std::make_unique<ArrayInfo>();
    info->id = nextArrayId++;
    info->elementKind = elementKind;
    info->bound = bound;
    // The bound is the last index, so -1 gives an empty array with count 0 and a bound of 2 gives
    // 3 elements.
    info->count = bound + 1;
    // New arrays belong to the plug-in from the start and count as leaked until this reference is
    // released or handed over.
    info->libraryReferences = 1;
    ArrayInfo* raw = info.get();
    arrays.emplace(raw, std::move(info));
    return raw;
}

StringInfo* Host::Model::FindString(const void* address) {
    auto found = strings.find(address);
    return found == strings.end() ? nullptr : found->second.get();
}

ObjectRecord* Host::Model::FindObject(const void* address) {
    auto found = objects.find(address);
    return found == objects.end() ? nullptr : found->second.get();
}

ArrayInfo* Host::Model::FindArray(const void* address) {
    auto found = arrays.find(address);
    return found == arrays.end() ? nullptr : found->second.get();
}

const RecordCopy* Host::Model::FindClass(std::string_view className) const {
    const auto& registrations = host.registrations_;
    // Searched from the newest back, so when a class name was registered twice the later record
    // wins. Extensions and modules with the same name are passed over. The copy belongs to the
    // registration, so the caller must not delete it.
    for (auto r = registrations.rbegin(); r != registrations.rend(); ++r) {
        if (r->kind == RegistrationKind::kClass && EqualsIgnoringCase(r->name, className))
            return r->copy.get();
    }
    return nullptr;
}

// Moves one reference from the plug-in to the host when a member returns a string, object or
// array. Counts of 1 and 0 become 0 and 1, so the result is no leak. A nil result needs nothing.
void Host::Model::TakeOverResult(const std::string& member, void* reference) {
    if (reference == nullptr) return;
    int* library = nullptr;
    int* holds = nullptr;
    if (StringInfo* s = FindString(reference)) {
        library = &s->libraryReferences, holds = &s->hostHolds;
    } else if (ObjectRecord* o = FindObject(reference)) {
        library = &o->info.libraryReferences, holds = &o->info.hostHolds;
    } else if (ArrayInfo* a = FindArray(reference)) {
        library = &a->libraryReferences, holds = &a->hostHolds;
    } else {
        host.Fault(member + " returned " + NameOf(reference) + ", which the host never handed out");
        return;
    }
    // A result the plug-in does not own is a fault and leaves both counts alone; going on would
    // make the library count negative.
    if (*library == 0) {
        host.Fault(member + " returned " + NameOf(reference) + " without holding a reference to it");
        return;
    }
    --*library;
    ++*holds;
}

// Looks only at the plug-in's references; host holds are ignored, however many are left. A string
// held twice gives a text like "leaked: string#2 "abc" 0x0600 (2 references)".
std::vector<std::string> Host::Model::Leaks() const {
    std::vector<std::string> leaks;
    auto leak = [&](const std::string& what, int count) {
        leaks.push_back("leaked: " + what + " (" + std::to_string(count) +
                        (count == 1 ? " reference)" : " references)"));
    };
    for (const auto& [address, s] : strings) {
        if (s->libraryReferences > 0) {
            leak(NameOf(address) + " " + QuoteBytes(s->value.bytes) + " " + HexEncoding(s->value.encoding),
                 s->libraryReferences);
        }
    }
    for (const auto& [address, o] : objects) {
        if (o->info.libraryReferences > 0) leak(NameOf(address), o->info.libraryReferences);
    }
    for (const auto& [address, a] : arrays) {
        if (a->libraryReferences > 0) leak(NameOf(address), a->libraryReferences);
    }
    return leaks;
}

namespace {

// Finds the hold counter whatever kind the reference is; null means the address is in none of the
// three maps, which Hold and Unhold quietly ignore.
int* HostHoldsOf(Host::Model& model, void* reference) {
    if (StringInfo* s = model.FindString(reference)) return &s->hostHolds;
    if (ObjectRecord* o = model.FindObject(reference)) return &o->info.hostHolds;
    if (ArrayInfo* a = model.FindArray(reference)) return &a->hostHolds;
    return nullptr;
}

}  // namespace

void Host::Model::Hold(void* reference) {
    if (int* holds = HostHoldsOf(*this, reference)) ++*holds;
}

// Stops at 0 rather than going negative, and leaves the entry in its map even when no hold
// remains.
void Host::Model::Unhold(void* reference) {
    if (int* holds = HostHoldsOf(*this, reference); holds != nullptr && *holds > 0) --*holds;
}

// The cache key is the address of the string, not its text. The string must therefore stay alive
// and unchanged at that address; an equal text stored elsewhere is parsed again.
const Declaration& Host::Model::Parsed(const std::string& declaration) {
    auto found = parsedDeclarations.find(&declaration);
    if (found == parsedDeclarations.end())
        found = parsedDeclarations.emplace(&declaration, ParseDeclaration(declaration)).first;
    return found->second;
}

// Gives the same object for the same definition each time, so user code sees one identity per
// class. The definition is kept by address and must outlive the model's use of it.
ObjectRecord* Host::Model::ClassReference(const RecordCopy& definition) {
    if (auto found = classReferences.find(&definition); found != classReferences.end())
        return FindObject(found->second);
    ObjectRecord* record = NewObject(Shown(definition.name) + " class", 0);
    record->classRef = &definition;
    // The host's own hold for the cached object; NewObject leaves both counts at 0.
    record->info.hostHolds = 1;
    classReferences.emplace(&definition, record->block.get());
    return record;
}

ObjectRecord& Host::Model::ApplicationObject(std::string_view className) {
    auto found = applicationObjects.find(std::string(className));
    // The dereference relies on each cached address still being in the objects map, so an
    // application object must not be removed there while it is cached here.
    if (found != applicationObjects.end()) return *FindObject(found->second);
    ObjectRecord* record = NewObject(std::string(className), 0);
    record->info.hostHolds = 1;
    applicationObjects.emplace(std::string(className), record->block.get());
    return *record;
}

}  // namespace zrkhost::model
