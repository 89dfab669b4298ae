// Definition records spelled as fuzz input: RecordDecoder builds class, extension and module
// records from the bytes into an arena that owns them; RecordEncoder writes real records (the
// library's own tables) in the same spelling, for seeds.
//
// Grammar, every item read with ByteReader:
//   text      := mode u8 % 5: 0 null | 1 pool[u8] | 2 u8 length, bytes | 3 u16 length, bytes
//                | 4 u16 length, one byte repeated (long texts)
//   entry     := u8 % 3: 0 null | 1 the standard accessor | 2 a real function
//   array<T>  := mode u8 % 6:
//                0 empty (null, 0)
//                1 listed: u16 n, then 1 + n % 1024 elements
//                2 repeated: u8 selector (a count of kManyCounts, or a small count), u8 t, then
//                  1 + t % 4 elements repeated in turn up to the count
//                3 null pointer with a count (choice of kStrayCounts)
//                4 one element with the count 0
//                5 one element with a count beyond any table (choice of kOversizeCounts)
//   opaque    := the same modes over blocks no one reads (event instances, structures, enum
//                entries): 1 and 2 give a count of 1 + u16 % 64, the rest as above
// Counts are kept real wherever a reader may walk them: every array of up to 12000 elements is
// allocated in full; only "oversize" counts, which nothing walks, stand beside a single element.
// Repeated and listed elements are capped by a walk budget, so that nested arrays cannot multiply
// into hours of checking.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "registration/definitions.h"

namespace zrk::fuzz {

inline constexpr const char* kTextPool[] = {
    "",
    "Debugging",
    "double",
    "Double",
    "DOUBLE",
    "Integer",
    "Boolean",
    "ZRK",
    "NSImageZRK",
    "Application",
    "application",
    "ConsoleApplication",
    "Window",
    "Hidden",
    "count as Integer",
    "Refresh()",
    "Refresh( )",
    "Resize(w as Integer, h as Integer)",
    "showHelp",
    "badgeLabel as string",
    "a)b)c",
    " leading",
    "%s%d%n%%",
    "NSApplicationPresentationFullScreen = 1024",
    "validRequestor(sendType as String, returnType as String) as Boolean",
};

inline constexpr uint32_t kFlagWords[] = {
    0x0,   0x2,   0x4,   0x6,     0x8,     0x10,    0x20,    0x26,       0x40,  0x80,
    0x200, 0x202, 0x204, 0x208,   0x210,   0x280,   0x308,   0x30C,      0x318, 0x400,
    0x404, 0x708, 0x70C, 0x40000, 0x40004, 0x40200, 0x40308, 0xFFFFFFFF,
};

inline constexpr uint64_t kManyCounts[] = {999, 1000, 1001, 3999, 4000, 4001, 9999, 10000, 10001, 12000};
inline constexpr uint64_t kStrayCounts[] = {
    1,          2,          1000,       1001,        4000,
    4001,       10000,      10001,      65536,       65537,
    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF,
    ~0ull,
};
inline constexpr uint64_t kOversizeCounts[] = {65537, 0x80000000, 0xFFFFFFFF, 0x100000000, ~0ull};
inline constexpr uint32_t kRecordVersions[] = {15, 13, 12, 11, 10, 9, 14, 16, 0};
inline constexpr uint64_t kDataSizes[] = {0, 4, 8, 15, 16, 17, 32, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFF0, ~0ull};
inline constexpr int32_t kOffsets[] = {
    0, 4, 6, 8, 12, 16, -4, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
inline constexpr uint64_t kSystemUse[] = {0, 1};

enum class RecordKind : uint8_t { kClass, kExtension, kModule };

inline constexpr size_t kMostListed = 1024;
inline constexpr size_t kMostOpaque = 64;

// The entry point the decoded records name; the registration never calls it.
inline void FuzzEntryPoint() {}

// Owns everything the decoded records point to, for the length of one run.
class RecordArena {
  public:
    const char* Text(std::string text) { return texts_.emplace_back(std::move(text)).c_str(); }

    template <typename T>
    T* Array(size_t count) {
        auto block = std::make_unique<T[]>(count);
        T* array = block.get();
        blocks_.push_back(
            std::shared_ptr<void>(block.release(), [](void* p) { delete[] static_cast<T*>(p); }));
        return array;
    }

    // Bytes no one reads, for the host-format arrays.
    const void* Opaque(size_t bytes) { return Array<uint64_t>(bytes / 8 + 1); }

  private:
    std::deque<std::string> texts_;
    std::vector<std::shared_ptr<void>> blocks_;
};

struct DecodedRecord {
    RecordKind kind;
    ClassDefinition* classRecord = nullptr;  // class or extension
    ModuleDefinition* moduleRecord = nullptr;
};

class RecordDecoder {
  public:
    RecordDecoder(ByteReader& in, RecordArena& arena) : in_(in), arena_(arena) {}

    DecodedRecord Record() {
        DecodedRecord record{static_cast<RecordKind>(in_.U8() % 3)};
        if (record.kind == RecordKind::kModule) {
            record.moduleRecord = Module();
        } else {
            record.classRecord = Class();
        }
        return record;
    }

    // `walks`: how many records share the text, as for arrays.
    const char* TextField(uint64_t walks = 1) {
        switch (in_.U8() % 5) {
            case 0:
                return nullptr;
            case 1:
                return kTextPool[in_.U8() % std::size(kTextPool)];
            case 2:
                return arena_.Text(AsCText(in_.Bytes(in_.U8())));
            case 3:
                return arena_.Text(AsCText(in_.Bytes(TextBudgeted(in_.U16(), walks))));
            default: {
                const size_t length = TextBudgeted(in_.U16(), walks);
                char c = static_cast<char>(in_.U8());
                if (c == '\0') c = 'a';
                return arena_.Text(std::string(length, c));
            }
        }
    }

  private:
    EntryPoint Entry() {
        switch (in_.U8() % 3) {
            case 0:
                return {};
            case 1:
                return kStandardAccessor;
            default:
                return EntryPoint(&FuzzEntryPoint);
        }
    }

    // Reads an array of T: `element` fills one element. `walks` says how often the array will be
    // walked (its owner's count), so that nested arrays stay within the budget.
    template <typename T, typename Element>
    void Array(T*& array, uint64_t& count, Element element, uint64_t walks = 1) {
        const uint8_t mode = in_.U8() % 6;
        array = nullptr;
        count = 0;
        switch (mode) {
            case 0:
                return;
            case 1: {
                const size_t n = Budgeted(1 + in_.U16() % kMostListed, walks);
                array = arena_.Array<T>(n);
                for (size_t i = 0; i < n; ++i) element(array[i], walks);
                count = n;
                return;
            }
            case 2: {
                // The boundaries from the table; any other selector is a small count.
                const uint8_t selector = in_.U8();
                const uint64_t wanted = selector < std::size(kManyCounts)
                                            ? kManyCounts[selector]
                                            : 1 + selector - std::size(kManyCounts);
                const size_t n = Budgeted(static_cast<size_t>(wanted), walks);
                const size_t kinds = 1 + in_.U8() % 4;
                array = arena_.Array<T>(n);
                for (size_t i = 0; i < kinds && i < n; ++i) element(array[i], n * walks);
                for (size_t i = kinds; i < n; ++i) array[i] = array[i % kinds];
                count = n;
                return;
            }
            case 3:
                count = in_.Choice(kStrayCounts);
                if (count == 0) count = 1;
                return;
            case 4:
                array = arena_.Array<T>(1);
                element(array[0], walks);
                return;
            default:
                array = arena_.Array<T>(1);
                element(array[0], walks);
                count = in_.Choice(kOversizeCounts);
                if (count <= 65536) count = 65537;
                return;
        }
    }

    // The same modes over host-format blocks, which only the pair rule looks at.
    void OpaqueArray(const void*& array, uint64_t& count) {
        const uint8_t mode = in_.U8() % 6;
        array = nullptr;
        count = 0;
        switch (mode) {
            case 0:
                return;
            case 1:
            case 2:
                count = 1 + in_.U16() % kMostOpaque;
                array = arena_.Opaque(count * 64);
                return;
            case 3:
                count = in_.Choice(kStrayCounts);
                if (count == 0) count = 1;
                return;
            case 4:
                array = arena_.Opaque(64);
                return;
            default:
                array = arena_.Opaque(64);
                count = in_.Choice(kOversizeCounts);
                if (count <= 65536) count = 65537;
                return;
        }
    }

    // Every element visit costs one unit of a budget shared by the whole input.
    // Each visit also formats the owner's name into its lines, so a long name makes visits dearer.
    size_t Budgeted(size_t wanted, uint64_t walks) {
        walks = std::max<uint64_t>(walks, 1) * ownerCost_;
        const uint64_t affordable = budget_ / walks;
        const size_t n = static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(wanted, affordable)));
        const uint64_t cost = n * walks;
        budget_ = cost >= budget_ ? 0 : budget_ - cost;
        return n;
    }

    // Long texts cost their length for every record that shows them: the host reads each one.
    size_t TextBudgeted(size_t wanted, uint64_t walks) {
        const uint64_t affordable = textBudget_ / std::max<uint64_t>(walks, 1);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(wanted, affordable));
        textBudget_ -= n * std::max<uint64_t>(walks, 1);
        return n;
    }

    void Attributes(AttributeDefinition*& attributes, uint64_t& count, uint64_t walks) {
        Array(
            attributes, count,
            [&](AttributeDefinition& a, uint64_t shared) {
                a.name = TextField(shared);
                a.value = TextField(shared);
            },
            walks);
    }

    void Methods(MethodDefinition*& methods, uint64_t& count) {
        Array(methods, count, [&](MethodDefinition& m, uint64_t walks) {
            m.function = Entry();
            m.setter = Entry();
            m.declaration = TextField(walks);
            m.flags = in_.Choice(kFlagWords);
            Attributes(m.attributes, m.attributeCount, walks);
        });
    }

    void Properties(PropertyDefinition*& properties, uint64_t& count) {
        static const uint64_t kEditor = 0;
        Array(properties, count, [&](PropertyDefinition& p, uint64_t walks) {
            p.name = TextField(walks);
            p.type = TextField(walks);
            p.flags = in_.Choice(kFlagWords);
            p.getter = Entry();
            p.setter = Entry();
            p.offset = in_.Choice(kOffsets);
            const uint8_t extras = in_.U8();
            if ((extras & 1) != 0) p.editor = &kEditor;
            OpaqueArray(p.enumEntries, p.enumCount);
            Attributes(p.attributes, p.attributeCount, walks);
        });
    }

    void Events(EventDefinition*& events, uint64_t& count) {
        Array(events, count, [&](EventDefinition& e, uint64_t walks) {
            e.declaration = TextField(walks);
            Attributes(e.attributes, e.attributeCount, walks);
        });
    }

    void Constants(ConstantDefinition*& constants, uint64_t& count) {
        Array(constants, count, [&](ConstantDefinition& c, uint64_t walks) {
            c.declaration = TextField(walks);
            Attributes(c.attributes, c.attributeCount, walks);
        });
    }

    void Delegates(DelegateDefinition*& delegates, uint64_t& count) {
        Array(delegates, count, [&](DelegateDefinition& d, uint64_t walks) {
            d.declaration = TextField(walks);
            d.flags = in_.Choice(kFlagWords);
            Attributes(d.attributes, d.attributeCount, walks);
        });
    }

    void Enums(EnumDefinition*& enums, uint64_t& count) {
        Array(enums, count, [&](EnumDefinition& e, uint64_t) { e.flags = in_.Choice(kFlagWords); });
    }

    static uint64_t OwnerCost(const char* name) {
        return 1 + (name == nullptr ? 0 : std::strlen(name) / 256);
    }

    ClassDefinition* Class() {
        ClassDefinition* c = arena_.Array<ClassDefinition>(1);
        c->version = in_.Choice(kRecordVersions);
        c->name = TextField();
        ownerCost_ = OwnerCost(c->name);
        c->superName = TextField();
        c->dataSize = in_.Choice(kDataSizes);
        c->forSystemUse = in_.Choice(kSystemUse);
        c->constructor = Entry();
        c->destructor = Entry();
        c->flags = in_.Choice(kFlagWords);
        Properties(c->properties, c->propertyCount);
        Methods(c->methods, c->methodCount);
        Events(c->events, c->eventCount);
        OpaqueArray(c->eventInstances, c->eventInstanceCount);
        Attributes(c->attributes, c->attributeCount, 1);
        Constants(c->constants, c->constantCount);
        Properties(c->sharedProperties, c->sharedPropertyCount);
        Methods(c->sharedMethods, c->sharedMethodCount);
        Delegates(c->delegates, c->delegateCount);
        Enums(c->enums, c->enumCount);
        return c;
    }

    ModuleDefinition* Module() {
        ModuleDefinition* m = arena_.Array<ModuleDefinition>(1);
        m->version = in_.Choice(kRecordVersions);
        m->name = TextField();
        ownerCost_ = OwnerCost(m->name);
        m->flags = in_.Choice(kFlagWords);
        Methods(m->methods, m->methodCount);
        Constants(m->constants, m->constantCount);
        Properties(m->properties, m->propertyCount);
        OpaqueArray(m->structures, m->structureCount);
        Enums(m->enums, m->enumCount);
        Attributes(m->attributes, m->attributeCount, 1);
        Delegates(m->delegates, m->delegateCount);
        return m;
    }

    ByteReader& in_;
    RecordArena& arena_;
    uint64_t budget_ = 25000;
    uint64_t textBudget_ = 1 << 16;
    uint64_t ownerCost_ = 1;
};

// Writes records in the decoder's spelling. Texts go inline, counts as listed arrays; a table
// whose pointer and count disagree is written as the stray or empty form that keeps its count.
class RecordEncoder {
  public:
    explicit RecordEncoder(ByteWriter& out) : out_(out) {}

    void Class(const ClassDefinition& c, RecordKind kind) {
        out_.U8(static_cast<uint8_t>(kind));
        Choice(kRecordVersions, c.version);
        Text(c.name);
        Text(c.superName);
        Choice(kDataSizes, c.dataSize);
        Choice(kSystemUse, c.forSystemUse);
        Entry(c.constructor);
        Entry(c.destructor);
        Choice(kFlagWords, c.flags);
        Properties(c.properties, c.propertyCount);
        Methods(c.methods, c.methodCount);
        Events(c.events, c.eventCount);
        Opaque(c.eventInstances, c.eventInstanceCount);
        Attributes(c.attributes, c.attributeCount);
        Constants(c.constants, c.constantCount);
        Properties(c.sharedProperties, c.sharedPropertyCount);
        Methods(c.sharedMethods, c.sharedMethodCount);
        Delegates(c.delegates, c.delegateCount);
        Enums(c.enums, c.enumCount);
    }

    void Module(const ModuleDefinition& m) {
        out_.U8(static_cast<uint8_t>(RecordKind::kModule));
        Choice(kRecordVersions, m.version);
        Text(m.name);
        Choice(kFlagWords, m.flags);
        Methods(m.methods, m.methodCount);
        Constants(m.constants, m.constantCount);
        Properties(m.properties, m.propertyCount);
        Opaque(m.structures, m.structureCount);
        Enums(m.enums, m.enumCount);
        Attributes(m.attributes, m.attributeCount);
        Delegates(m.delegates, m.delegateCount);
    }

    void Text(const char* text) {
        if (text == nullptr) {
            out_.U8(0);
            return;
        }
        const std::string_view view(text);
        if (view.size() < 256) {
            out_.U8(2).U8(static_cast<uint8_t>(view.size())).Bytes(view);
        } else {
            out_.U8(3)
                .U16(static_cast<uint16_t>(std::min<size_t>(view.size(), 0xFFFF)))
                .Bytes(view.substr(0, 0xFFFF));
        }
    }

  private:
    template <typename T, size_t N>
    void Choice(const T (&table)[N], T value) {
        for (size_t i = 0; i < N; ++i) {
            if (table[i] == value) {
                out_.U8(static_cast<uint8_t>(i));
                return;
            }
        }
        out_.U8(0xFF);
        for (size_t i = 0; i < sizeof value; ++i) out_.U8(reinterpret_cast<const uint8_t*>(&value)[i]);
    }

    void Entry(const EntryPoint& entry) { out_.U8(entry.IsNull() ? 0 : IsStandardAccessor(entry) ? 1 : 2); }

    // Listed when it can be; otherwise the form of the same inconsistency.
    template <typename T, typename Element>
    void Array(const T* array, uint64_t count, Element element) {
        if (array == nullptr && count == 0) {
            out_.U8(0);
        } else if (array == nullptr) {
            out_.U8(3);
            Choice(kStrayCounts, count);
        } else if (count == 0) {
            out_.U8(4);
            element(array[0]);
        } else if (count > 65536) {
            out_.U8(5);
            element(array[0]);
            Choice(kOversizeCounts, count);
        } else {
            // Longer tables are written shortened to what a listed array holds.
            const uint64_t listed = std::min<uint64_t>(count, kMostListed);
            out_.U8(1).U16(static_cast<uint16_t>(listed - 1));
            for (uint64_t i = 0; i < listed; ++i) element(array[i]);
        }
    }

    void Opaque(const void* array, uint64_t count) {
        if (array == nullptr && count == 0) {
            out_.U8(0);
        } else if (array == nullptr) {
            out_.U8(3);
            Choice(kStrayCounts, count);
        } else if (count == 0) {
            out_.U8(4);
        } else {
            out_.U8(1).U16(static_cast<uint16_t>((count - 1) % kMostOpaque));
        }
    }

    void Attributes(const AttributeDefinition* attributes, uint64_t count) {
        Array(attributes, count, [&](const AttributeDefinition& a) {
            Text(a.name);
            Text(a.value);
        });
    }

    void Methods(const MethodDefinition* methods, uint64_t count) {
        Array(methods, count, [&](const MethodDefinition& m) {
            Entry(m.function);
            Entry(m.setter);
            Text(m.declaration);
            Choice(kFlagWords, m.flags);
            Attributes(m.attributes, m.attributeCount);
        });
    }

    void Properties(const PropertyDefinition* properties, uint64_t count) {
        Array(properties, count, [&](const PropertyDefinition& p) {
            Text(p.name);
            Text(p.type);
            Choice(kFlagWords, p.flags);
            Entry(p.getter);
            Entry(p.setter);
            Choice(kOffsets, p.offset);
            out_.U8(p.editor != nullptr ? 1 : 0);
            Opaque(p.enumEntries, p.enumCount);
            Attributes(p.attributes, p.attributeCount);
        });
    }

    void Events(const EventDefinition* events, uint64_t count) {
        Array(events, count, [&](const EventDefinition& e) {
            Text(e.declaration);
            Attributes(e.attributes, e.attributeCount);
        });
    }

    void Constants(const ConstantDefinition* constants, uint64_t count) {
        Array(constants, count, [&](const ConstantDefinition& c) {
            Text(c.declaration);
            Attributes(c.attributes, c.attributeCount);
        });
    }

    void Delegates(const DelegateDefinition* delegates, uint64_t count) {
        Array(delegates, count, [&](const DelegateDefinition& d) {
            Text(d.declaration);
            Choice(kFlagWords, d.flags);
            Attributes(d.attributes, d.attributeCount);
        });
    }

    void Enums(const EnumDefinition* enums, uint64_t count) {
        Array(enums, count, [&](const EnumDefinition& e) { Choice(kFlagWords, e.flags); });
    }

    ByteWriter& out_;
};

}  // namespace zrk::fuzz
