// User code acting on the host model: instances of the registered classes, their properties and
// methods, shared members and the methods added to the host's own classes.
//
// Calling conventions, as the host calls each kind of member (the instance or the extended object
// first, then the declared parameters in order):
//   class constructor and destructor, "Constructor", "Destructor"  fn(instance)
//   instance property, read / assign                               fn(instance, param) -> value /
//                                                                  fn(instance, param, value)
//   "name as type" method, read                                    fn(instance) -> value
//   the setter of a method pair, assign                            fn(instance, parameters..., value)
//   instance method                                                fn(instance, parameters...)
//   shared or module property, read / assign                       fn() -> value / fn(value)
//   shared or module method, and a module method pair's setter     fn(parameters...[, value])
//   class extension method, module method with "extends"          fn(object, parameters...)
// `param` is the property record's 32-bit field at offset 48, the one the standard accessor takes
// as the field's offset. Each intrinsic type goes by value in its own width; String, Variant and
// objects as references (a value where a Variant goes boxed in a variant of the host's, as the
// language boxes it); a ByRef parameter as a pointer to the value, which user code sees again
// after the call.
#include "simhost/model/user_code.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "simhost/model/host_model.h"
#include "simhost/model/native_call.h"
#include "simhost/text/text_format.h"

namespace simhost {

using zrk::ClassDefinition;
using zrk::MethodDefinition;
using zrk::ModuleDefinition;
using zrk::PropertyDefinition;

namespace {

// The integer types: their width, the values user code may pass (from `low`, which is at most 0,
// to `high`), and how a field of the type is read (extended to 64 bits as the type is signed).
struct IntegerType {
    NativeType type;
    size_t width;
    int64_t low;
    uint64_t high;
    uint64_t (*load)(const unsigned char* field);
};

template <typename T>
uint64_t Load(const unsigned char* field) {
    T value{};
    std::memcpy(&value, field, sizeof value);
    return static_cast<uint64_t>(
        static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value));
}

template <typename T>
constexpr IntegerType Integer(NativeType type, int64_t low = std::numeric_limits<T>::min()) {
    return {type, sizeof(T), low, std::numeric_limits<T>::max(), &Load<T>};
}

constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr IntegerType kIntegerTypes[] = {
    Integer<int8_t>(NativeType::kInt8),
    Integer<uint8_t>(NativeType::kUInt8),
    Integer<int16_t>(NativeType::kInt16),
    Integer<uint16_t>(NativeType::kUInt16),
    Integer<int32_t>(NativeType::kInt32),
    Integer<uint32_t>(NativeType::kUInt32),
    Integer<uint32_t>(NativeType::kColor),
    Integer<int64_t>(NativeType::kInt64),
    Integer<uint64_t>(NativeType::kUInt64),
    // A Ptr is any address, written signed or not.
    Integer<uint64_t>(NativeType::kPtr, kLowest),
};

const IntegerType* IntegerTypeOf(NativeType type) {
    for (const IntegerType& row : kIntegerTypes) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

size_t WidthOf(NativeType type) {
    if (const IntegerType* integer = IntegerTypeOf(type)) return integer->width;
    switch (type) {
        case NativeType::kNone:
            return 0;
        case NativeType::kBoolean:
            return 1;
        case NativeType::kSingle:
            return 4;
        default:
            return 8;
    }
}

NativeType NativeTypeOfProperty(const PropertyDefinition& property) {
    return NativeTypeOf(property.type ? property.type : "");
}

// The handlers the plug-in calls for user code's events: one function per event id, up to this
// many events in a run. Each takes the instance and five words, which covers every event whose
// parameters travel in general registers (the plug-in's call passes fewer, and the rest are never
// read, as a caller removes its own arguments).
constexpr size_t kHandledEvents = 64;
constexpr size_t kHandlerWords = 5;

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A member named by its whole declaration, or by its name when only one member bears it.
template <typename Row, typename Name>
const Row* FindByName(const Row* rows, uint64_t count, std::string_view member, Name nameOf,
                      const std::string& owner) {
    if (rows == nullptr) return nullptr;
    const Row* byName = nullptr;
    int named = 0;
    for (uint64_t i = 0; i < count; ++i) {
        auto [declaration, name] = nameOf(rows[i]);
        if (declaration != nullptr && EqualsIgnoringCase(declaration, member)) return &rows[i];
        if (EqualsIgnoringCase(name, member)) {
            byName = &rows[i];
            ++named;
        }
    }
    if (named > 1) {
        throw UsageError(owner + " has " + std::to_string(named) + " members named " + Quoted(member) +
                         "; name one by its declaration");
    }
    return byName;
}

const MethodDefinition* FindMethod(Host::Model& model, const MethodDefinition* methods, uint64_t count,
                                   std::string_view member, const std::string& owner) {
    return FindByName(
        methods, count, member,
        [&](const MethodDefinition& m) {
            return std::pair<const char*, std::string_view>(
                m.declaration, m.declaration ? std::string_view(model.Parsed(m.declaration).name) : "");
        },
        owner);
}

const PropertyDefinition* FindProperty(const PropertyDefinition* properties, uint64_t count,
                                       std::string_view name, const std::string& owner) {
    return FindByName(
        properties, count, name,
        [](const PropertyDefinition& p) {
            return std::pair<const char*, std::string_view>(nullptr, p.name ? p.name : "");
        },
        owner);
}

// A property user code declared on the instance, by name as the language matches it, or null.
DeclaredProperty* FindDeclared(ObjectRecord& object, std::string_view name) {
    for (DeclaredProperty& property : object.declaredProperties) {
        if (EqualsIgnoringCase(property.name, name)) return &property;
    }
    return nullptr;
}

// Whether a by-name entry point of `types` and `reference` reads or assigns a property declared
// `declared`: its type travels as one of them, and a String goes only through the String entries,
// which a property of any other reference type is not for.
bool ByNameFits(std::string_view declared, const std::vector<NativeType>& types, ByNameReference reference) {
    NativeType type = NativeTypeOf(declared);
    if (std::find(types.begin(), types.end(), type) == types.end()) return false;
    return type != NativeType::kReference ||
           EqualsIgnoringCase(declared, "String") == (reference == ByNameReference::kString);
}

}  // namespace

// Finding members and calling into the plug-in, for UserCode and for the entry points that set a
// property of a plug-in class instance.
struct MemberCalls {
    Host& host;
    Host::Model& model;

    // The variants user code's values were boxed in (Boxed): the host holds each for the one
    // operation, and lets it go when the operation ends.
    std::vector<void*> boxed;

    explicit MemberCalls(Host& h) : host(h), model(*h.model_) {}
    ~MemberCalls() {
        for (void* variant : boxed) model.Unhold(variant);
    }
    MemberCalls(const MemberCalls&) = delete;
    MemberCalls& operator=(const MemberCalls&) = delete;

    ObjectRecord& Instance(HostObject instance) {
        ObjectRecord* record = instance != nullptr ? model.FindObject(instance) : nullptr;
        if (record == nullptr || record->pluginClass == nullptr) {
            throw UsageError(model.NameOf(instance) + " is not an instance of a registered class");
        }
        if (record->destroyed) throw UsageError(model.NameOf(instance) + " was destroyed");
        return *record;
    }

    const ClassDefinition& Class(std::string_view className) {
        const ClassDefinition* found = model.FindClass(className);
        if (found == nullptr) throw UsageError("no registered class " + Quoted(className));
        return *found;
    }

    // What user code reaches without an instance: a class's shared members, or a module's members.
    struct Shared {
        const PropertyDefinition* properties = nullptr;
        uint64_t propertyCount = 0;
        const MethodDefinition* methods = nullptr;
        uint64_t methodCount = 0;
        std::string owner;
    };
    Shared SharedMembers(std::string_view name) {
        if (const ClassDefinition* c = model.FindClass(name)) {
            return {c->sharedProperties, c->sharedPropertyCount, c->sharedMethods, c->sharedMethodCount,
                    c->name};
        }
        const auto& registrations = host.registrations_;
        for (auto r = registrations.rbegin(); r != registrations.rend(); ++r) {
            if (r->kind != RegistrationKind::kModule || !EqualsIgnoringCase(r->name, name)) continue;
            const auto* m = static_cast<const ModuleDefinition*>(r->record);
            return {m->properties, m->propertyCount, m->methods, m->methodCount, r->name};
        }
        throw UsageError("no registered class or module " + Quoted(name));
    }

    // A value as user code names it, for a message: the String "x", the Integer 3, Nil.
    std::string InWords(const Value& value) {
        if (const bool* b = std::get_if<bool>(&value))
            return std::string("the Boolean ") + (*b ? "True" : "False");
        if (const int64_t* i = std::get_if<int64_t>(&value)) return "the Integer " + std::to_string(*i);
        if (const uint64_t* u = std::get_if<uint64_t>(&value)) return "the UInt64 " + std::to_string(*u);
        if (const Currency* c = std::get_if<Currency>(&value))
            return "the Currency " + FormatCurrency(c->tenThousandths);
        if (const double* d = std::get_if<double>(&value)) return "the Double " + FormatDouble(*d);
        if (!std::holds_alternative<Reference>(value)) return "nothing";
        void* address = std::get<Reference>(value).address;
        if (address == nullptr) return "Nil";
        if (const StringInfo* s = model.FindString(address))
            return "the String " + QuoteBytes(s->value.bytes);
        if (auto structures = model.structureArrays.find(address); structures != model.structureArrays.end())
            return "an array of " + structures->second.layout.name;
        if (model.FindArray(address) != nullptr) return "an array";
        return model.NameOf(address);
    }

    // A type as a message names it, with its article: "an Integer", "a UInt8", "an NSEventZRK"
    // (`declared` names a reference type as the declaration does).
    static std::string WithArticle(NativeType type, std::string_view declared) {
        std::string name = declared.empty() || type != NativeType::kReference ? NativeTypeLabel(type)
                                                                              : std::string(declared);
        if (!name.empty())
            name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
        // "an NSEventZRK": a capital read as its letter's name may begin with a vowel sound.
        bool letter = name.size() > 1 && std::isupper(static_cast<unsigned char>(name[1])) &&
                      std::string_view("FHLMNRSX").find(name.front()) != std::string_view::npos;
        // "a UInt8": its U is read "you".
        bool you = name.starts_with("UInt");
        bool vowel = letter || (!you && !name.empty() &&
                                std::string_view("AEIOUaeiou").find(name.front()) != std::string_view::npos);
        return (vowel ? "an " : "a ") + name;
    }

    // User code's value as the declared type travels; `declared` names that type as the declaration does.
    NativeArgument Argument(const Value& value, NativeType type, const std::string& what,
                            std::string_view declared = {}) {
        NativeArgument argument;
        auto wrong = [&]() {
            return UsageError(what + " takes " + WithArticle(type, declared) + ", not " + InWords(value));
        };
        if (const IntegerType* integer = IntegerTypeOf(type)) {
            const int64_t* number = std::get_if<int64_t>(&value);
            const uint64_t* above = std::get_if<uint64_t>(&value);  // beyond Int64, so never negative
            if (number == nullptr && above == nullptr) throw wrong();
            bool fits = number != nullptr
                            ? *number >= integer->low &&
                                  (*number < 0 || static_cast<uint64_t>(*number) <= integer->high)
                            : *above <= integer->high;
            if (!fits) {
                throw UsageError(what + " takes " + WithArticle(type, {}) + ", and " +
                                 (number != nullptr ? std::to_string(*number) : std::to_string(*above)) +
                                 " is out of its range");
            }
            argument.word = number != nullptr ? static_cast<uint64_t>(*number) : *above;
            return argument;
        }
        switch (type) {
            case NativeType::kBoolean:
                if (!std::holds_alternative<bool>(value)) throw wrong();
                argument.word = std::get<bool>(value) ? 1 : 0;
                break;
            case NativeType::kSingle:
                if (!std::holds_alternative<double>(value)) throw wrong();
                argument.kind = NativeArgument::Kind::kSingle;
                argument.single = static_cast<float>(std::get<double>(value));
                break;
            case NativeType::kDouble:
                if (!std::holds_alternative<double>(value)) throw wrong();
                argument.kind = NativeArgument::Kind::kDouble;
                argument.value = std::get<double>(value);
                break;
            case NativeType::kCurrency:
                argument.word = static_cast<uint64_t>(CurrencyOf(value, what, wrong));
                break;
            case NativeType::kReference: {
                const Value passed = EqualsIgnoringCase(declared, "Variant") ? Boxed(value) : value;
                if (!std::holds_alternative<Reference>(passed)) throw wrong();
                void* address = std::get<Reference>(passed).address;
                if (!declared.empty() && !TakesStructures(declared, address)) throw wrong();
                if (address != nullptr && model.NameOf(address).starts_with("unknown")) {
                    throw UsageError(what + ": " + model.NameOf(address) + " is nothing the host made");
                }
                argument.word = reinterpret_cast<uintptr_t>(address);
                break;
            }
            default:
                throw UsageError(what + ": parameters of type " + NativeTypeLabel(type) +
                                 " are not supported");
        }
        return argument;
    }

    // A value where a Variant goes, boxed as the language boxes it: a Boolean, an Integer (a
    // UInt64 above Int64's range), a Double or a Currency in a new variant of that type, a string
    // in a String variant that holds it; an object or nil goes as it is. The member gets a
    // reference it does not own: the host's, until the operation ends.
    Value Boxed(const Value& value) {
        std::string boxedAs;
        if (const bool* b = std::get_if<bool>(&value)) {
            boxedAs = std::string("Boolean ") + (*b ? "true" : "false");
        } else if (const int64_t* i = std::get_if<int64_t>(&value)) {
            boxedAs = "Integer " + std::to_string(*i);
        } else if (const uint64_t* u = std::get_if<uint64_t>(&value)) {
            boxedAs = "UInt64 " + std::to_string(*u);
        } else if (const double* d = std::get_if<double>(&value)) {
            boxedAs = "Double " + FormatDouble(*d);
        } else if (const Currency* c = std::get_if<Currency>(&value)) {
            boxedAs = "Currency " + FormatCurrency(c->tenThousandths);
        } else if (const Reference* r = std::get_if<Reference>(&value)) {
            const StringInfo* string = model.FindString(r->address);
            if (string == nullptr) return value;
            model.Hold(r->address);
            boxedAs = "String " + QuoteBytes(string->value.bytes);
        } else {
            return value;
        }
        ObjectRecord* variant = model.NewObject("Variant", 0);
        variant->variant = std::move(boxedAs);
        variant->info.hostHolds = 1;
        boxed.push_back(variant->block.get());
        return Reference{variant->block.get()};
    }
    // Whether a parameter of the declared type takes what is at `address`: an array of a structure
    // only where the declaration names an array of it (a module's structure by its own name too).
    bool TakesStructures(std::string_view declared, const void* address) const {
        auto structures = model.structureArrays.find(address);
        if (structures == model.structureArrays.end()) return true;
        if (!declared.ends_with("()")) return false;
        declared.remove_suffix(2);
        const std::string& name = structures->second.layout.name;
        size_t dot = name.rfind('.');
        return EqualsIgnoringCase(declared, name) ||
               (dot != std::string::npos &&
                EqualsIgnoringCase(declared, std::string_view(name).substr(dot + 1)));
    }

    bool WasBoxed(const Value& value) const {
        const Reference* r = std::get_if<Reference>(&value);
        return r != nullptr && std::find(boxed.begin(), boxed.end(), r->address) != boxed.end();
    }

    // A Currency from user code's Currency, Integer (whole units) or Double (rounded to the
    // ten-thousandth).
    template <typename Wrong>
    static int64_t CurrencyOf(const Value& value, const std::string& what, Wrong wrong) {
        if (const Currency* c = std::get_if<Currency>(&value)) return c->tenThousandths;
        double units = 0.0;
        if (const int64_t* i = std::get_if<int64_t>(&value)) {
            units = static_cast<double>(*i);
        } else if (const uint64_t* u = std::get_if<uint64_t>(&value)) {
            units = static_cast<double>(*u);
        } else if (const double* d = std::get_if<double>(&value)) {
            units = *d;
        } else {
            throw wrong();
        }
        std::optional<int64_t> tenThousandths = CurrencyOfUnits(units);
        if (!tenThousandths) throw UsageError(what + ": a Currency cannot hold " + FormatDouble(units));
        return *tenThousandths;
    }

    // The property record's `param` for its getter and setter.
    static NativeArgument Param(const PropertyDefinition& property) {
        NativeArgument argument;
        argument.word = static_cast<uint64_t>(static_cast<int64_t>(property.offset));
        return argument;
    }

    // The value of `type` a result register or a field holds, `word` already extended from its width.
    Value ValueOf(NativeType type, uint64_t word, double real, const std::string& what, bool handedOver) {
        switch (type) {
            case NativeType::kNone:
                return {};
            case NativeType::kBoolean:
                return (word & 0xFF) != 0;
            case NativeType::kSingle:
            case NativeType::kDouble:
                return real;
            case NativeType::kCurrency:
                return Currency{static_cast<int64_t>(word)};
            case NativeType::kReference: {
                void* address = reinterpret_cast<void*>(static_cast<uintptr_t>(word));
                if (handedOver) model.TakeOverResult(what, address);
                return Reference{address};
            }
            case NativeType::kUInt64:
                if (word > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return word;
                return static_cast<int64_t>(word);
            default:
                return static_cast<int64_t>(word);
        }
    }

    static NativeArgument Word(const void* address) {
        NativeArgument argument;
        argument.word = reinterpret_cast<uintptr_t>(address);
        return argument;
    }

    // Calls into the plug-in and turns the result into a Value; a reference the member returns is
    // handed from the plug-in to user code.
    Value Call(const zrk::EntryPoint& entry, const std::vector<NativeArgument>& arguments, NativeType result,
               const std::string& what) {
        if (entry.IsNull() || zrk::IsStandardAccessor(entry)) {
            host.Fault(what + ": no entry point to call");
            return {};
        }
        if (arguments.size() > kMostNativeArguments) {
            throw UsageError(what + ": more than " + std::to_string(kMostNativeArguments) + " arguments");
        }
        NativeResult raw;
        {
            // Lines written during the call are this member's, also those captured as it ends.
            std::string outer = std::exchange(host.member_, what);
            struct Restore {
                Host& host;
                std::string outer;
                ~Restore() { host.member_ = std::move(outer); }
            } restore{host, std::move(outer)};
            PluginCallScope scope(host);
            HostUnlockedDuringCall unlocked(host);
            raw = CallNative(entry.Bits(), arguments, result);
        }
        return ValueOf(result, raw.word, raw.value, what, true);
    }

    // The standard accessor: the field at `offset` of the data area, of the declared width.
    unsigned char* Field(ObjectRecord& object, const PropertyDefinition& property, NativeType type,
                         const std::string& what) {
        size_t width = WidthOf(type);
        if (property.offset < 0 || static_cast<uint64_t>(property.offset) + width > object.info.dataSize) {
            host.Fault(what + ": field of " + std::to_string(width) + " bytes at offset " +
                       std::to_string(property.offset) + " lies outside the data area of " +
                       std::to_string(object.info.dataSize) + " bytes");
            return nullptr;
        }
        return object.info.data + property.offset;
    }

    // A value of `type` stored at `at` (a field, or the slot of a ByRef argument).
    Value Load(NativeType type, const unsigned char* at, const std::string& what, bool handedOver) {
        uint64_t word = 0;
        double real = 0.0;
        if (at != nullptr) {
            if (const IntegerType* integer = IntegerTypeOf(type)) {
                word = integer->load(at);
            } else if (type == NativeType::kSingle) {
                float single = 0.0F;
                std::memcpy(&single, at, sizeof single);
                real = single;
            } else if (type == NativeType::kDouble) {
                std::memcpy(&real, at, sizeof real);
            } else {
                std::memcpy(&word, at, WidthOf(type));
            }
        }
        return ValueOf(type, word, real, what, handedOver);
    }

    // Stores an argument as a value of `type` at `at`: the width's low bytes (little-endian).
    static void Store(NativeType type, const NativeArgument& argument, unsigned char* at) {
        switch (argument.kind) {
            case NativeArgument::Kind::kSingle:
                std::memcpy(at, &argument.single, sizeof argument.single);
                break;
            case NativeArgument::Kind::kDouble:
                std::memcpy(at, &argument.value, sizeof argument.value);
                break;
            case NativeArgument::Kind::kWord:
                std::memcpy(at, &argument.word, WidthOf(type));
                break;
        }
    }

    Value ReadField(ObjectRecord& object, const PropertyDefinition& property, const std::string& what) {
        NativeType type = NativeTypeOfProperty(property);
        return Load(type, Field(object, property, type, what), what, false);
    }

    void WriteField(ObjectRecord& object, const PropertyDefinition& property, const Value& value,
                    const std::string& what) {
        NativeType type = NativeTypeOfProperty(property);
        NativeArgument argument = Argument(value, type, what, property.type ? property.type : "");
        unsigned char* field = Field(object, property, type, what);
        if (field == nullptr) return;
        if (type == NativeType::kReference) {
            void* previous = nullptr;
            std::memcpy(&previous, field, sizeof previous);
            model.Hold(reinterpret_cast<void*>(static_cast<uintptr_t>(argument.word)));
            model.Unhold(previous);
        }
        Store(type, argument, field);
    }

    // The declared parameters from `skip` on, given `args`: each as its type travels, a ByRef one
    // as the address of a slot in `slots` that holds the value.
    void Arguments(const Declaration& declaration, size_t skip, const std::vector<Value>& args,
                   const std::string& what, const char* text, std::vector<NativeArgument>& out,
                   std::vector<uint64_t>& slots) {
        size_t expected = declaration.parameters.size() - skip;
        if (args.size() != expected) {
            throw UsageError(what + " takes " + std::to_string(expected) +
                             (expected == 1 ? " argument" : " arguments") + ", not " +
                             std::to_string(args.size()) + ": " + text);
        }
        slots.assign(args.size(), 0);
        for (size_t i = 0; i < args.size(); ++i) {
            const Parameter& parameter = declaration.parameters[skip + i];
            NativeType type = NativeTypeOf(parameter.type);
            NativeArgument argument =
                Argument(args[i], type, what + " parameter " + parameter.name, parameter.type);
            if (parameter.byRef) {
                Store(type, argument, reinterpret_cast<unsigned char*>(&slots[i]));
                argument = Word(&slots[i]);
            }
            out.push_back(argument);
        }
    }

    // After the call: each ByRef argument as the member left it, shown to user code. A reference
    // the member put there is handed over as a result is.
    void ShowByRef(const Declaration& declaration, size_t skip, const std::vector<Value>& args,
                   const std::vector<uint64_t>& slots, const std::string& what) {
        for (size_t i = 0; i < args.size(); ++i) {
            const Parameter& parameter = declaration.parameters[skip + i];
            if (!parameter.byRef) continue;
            NativeType type = NativeTypeOf(parameter.type);
            const auto* slot = reinterpret_cast<const unsigned char*>(&slots[i]);
            Value now = Load(type, slot, what, false);
            // A variant the host boxed the argument in is still the host's.
            if (type == NativeType::kReference && now != args[i] && !WasBoxed(now))
                now = Load(type, slot, what, true);
            host.Note("byref " + parameter.name + " = " + host.Describe(now));
        }
    }

    // Reads a property or a "name as type" method; `instance` null for shared members.
    Value Read(ObjectRecord* instance, const PropertyDefinition* properties, uint64_t propertyCount,
               const MethodDefinition* methods, uint64_t methodCount, const std::string& owner,
               std::string_view name) {
        std::string what = owner + "." + std::string(name);
        std::vector<NativeArgument> self;
        if (instance != nullptr) self.push_back(Word(instance->block.get()));
        if (const PropertyDefinition* p = FindProperty(properties, propertyCount, name, owner)) {
            if (zrk::IsStandardAccessor(p->getter)) {
                if (instance == nullptr) {
                    host.Fault(what + ": a shared property cannot use the standard accessor");
                    return {};
                }
                return ReadField(*instance, *p, what);
            }
            if (instance != nullptr) self.push_back(Param(*p));
            return Call(p->getter, self, NativeTypeOfProperty(*p), what);
        }
        if (const MethodDefinition* m = FindMethod(model, methods, methodCount, name, owner)) {
            const Declaration& declaration = model.Parsed(m->declaration);
            if (!declaration.parameters.empty() || declaration.resultType.empty()) {
                throw UsageError(what + " is a method, not a property: " + m->declaration);
            }
            return Call(m->function, self, NativeTypeOf(declaration.resultType), what);
        }
        throw UsageError(owner + " has no property " + Quoted(name));
    }

    // Assigns a property, or a method pair through its setter with `args` before the value.
    void Assign(ObjectRecord* instance, const PropertyDefinition* properties, uint64_t propertyCount,
                const MethodDefinition* methods, uint64_t methodCount, const std::string& owner,
                std::string_view name, const Value& value, const std::vector<Value>& args = {}) {
        std::string what = owner + "." + std::string(name);
        std::vector<NativeArgument> arguments;
        if (instance != nullptr) arguments.push_back(Word(instance->block.get()));
        if (const PropertyDefinition* p = FindProperty(properties, propertyCount, name, owner)) {
            if (!args.empty()) throw UsageError(what + " is a property: it takes no arguments");
            if (p->setter.IsNull()) throw UsageError(what + " is read-only");
            if (zrk::IsStandardAccessor(p->setter)) {
                if (instance == nullptr) {
                    host.Fault(what + ": a shared property cannot use the standard accessor");
                    return;
                }
                WriteField(*instance, *p, value, what);
                return;
            }
            if (instance != nullptr) arguments.push_back(Param(*p));
            arguments.push_back(Argument(value, NativeTypeOfProperty(*p), what, p->type ? p->type : ""));
            Call(p->setter, arguments, NativeType::kNone, what);
            return;
        }
        if (const MethodDefinition* m = FindMethod(model, methods, methodCount, name, owner)) {
            const Declaration& declaration = model.Parsed(m->declaration);
            if (m->setter.IsNull() || declaration.resultType.empty())
                throw UsageError(what + " cannot be assigned");
            std::vector<uint64_t> slots;
            Arguments(declaration, 0, args, what, m->declaration, arguments, slots);
            arguments.push_back(
                Argument(value, NativeTypeOf(declaration.resultType), what, declaration.resultType));
            Call(m->setter, arguments, NativeType::kNone, what);
            ShowByRef(declaration, 0, args, slots, what);
            return;
        }
        throw UsageError(owner + " has no property " + Quoted(name));
    }

    // A method with its declared parameters after `leading` (the instance or extended object);
    // `skip` declared parameters are already covered by `leading`.
    Value Invoke(const MethodDefinition& method, std::vector<NativeArgument> leading, size_t skip,
                 const std::vector<Value>& args, const std::string& owner) {
        const Declaration& declaration = model.Parsed(method.declaration);
        std::string what = owner + "." + declaration.name;
        std::vector<uint64_t> slots;
        Arguments(declaration, skip, args, what, method.declaration, leading, slots);
        Value result = Call(method.function, leading, NativeTypeOf(declaration.resultType), what);
        ShowByRef(declaration, skip, args, slots, what);
        return result;
    }

    // A call of user code's handler for event `id`: its arguments shown in a note, the value user
    // code gave returned in the event's type; a reference returned is the plug-in's, as any
    // function's result is.
    uint64_t Handled(uint64_t id, void* instance, const uint64_t (&words)[kHandlerWords]) {
        const Host::Model::EventSlot& slot = model.events[id - 1];
        const Declaration& declaration = model.Parsed(slot.event->declaration);
        std::string what = std::string(slot.owner->name) + "." + declaration.name;
        auto found = model.handlers.find({instance, Lower(declaration.name)});
        std::string shown;
        for (size_t i = 0; i < declaration.parameters.size() && i < kHandlerWords; ++i) {
            NativeType type = NativeTypeOf(declaration.parameters[i].type);
            unsigned char bytes[8];
            std::memcpy(bytes, &words[i], sizeof bytes);  // the low bytes: the parameter's width
            shown += (i == 0 ? "" : ", ") + host.Describe(Load(type, bytes, what, false));
        }
        Value returns = found != model.handlers.end() ? found->second : Value{};
        host.Note("event " + model.NameOf(instance) + "." + declaration.name + "(" + shown + ")" +
                  (std::holds_alternative<std::monostate>(returns) ? "" : " -> " + host.Describe(returns)));
        if (std::holds_alternative<std::monostate>(returns)) return 0;
        NativeArgument result = Argument(returns, NativeTypeOf(declaration.resultType), what + " result");
        if (void* reference =
                std::holds_alternative<Reference>(returns) ? std::get<Reference>(returns).address : nullptr) {
            if (StringInfo* s = model.FindString(reference)) ++s->libraryReferences;
            if (ObjectRecord* o = model.FindObject(reference)) ++o->info.libraryReferences;
        }
        return result.word;
    }

    // The class constructor and a parameterless "Constructor" method, as a creation runs them.
    void Construct(ObjectRecord& object) {
        const ClassDefinition& c = *object.pluginClass;
        std::vector<NativeArgument> self{Word(object.block.get())};
        if (!c.constructor.IsNull())
            Call(c.constructor, self, NativeType::kNone, object.info.className + " constructor");
        if (const MethodDefinition* m = ParameterlessMethod(c, "Constructor")) {
            Call(m->function, self, NativeType::kNone, object.info.className + ".Constructor");
        }
    }

    const MethodDefinition* ParameterlessMethod(const ClassDefinition& c, std::string_view name) {
        for (uint64_t i = 0; c.methods != nullptr && i < c.methodCount; ++i) {
            const char* text = c.methods[i].declaration;
            if (text == nullptr) continue;
            const Declaration& declaration = model.Parsed(text);
            if (EqualsIgnoringCase(declaration.name, name) && declaration.parameters.empty())
                return &c.methods[i];
        }
        return nullptr;
    }

    // Writes one field of a structure element at `at` and gives it as the call texts show it.
    std::string StoreField(const StructureField& field, const UserCode::FieldValue& given, unsigned char* at,
                           const std::string& what) {
        const std::string* text = std::get_if<std::string>(&given);
        if (field.native == NativeType::kNone) {  // a String * N
            if (text == nullptr)
                throw UsageError(what + " takes a " + field.type + ", not " +
                                 InWords(std::get<Value>(given)));
            if (text->size() > field.size) {
                throw UsageError(what + " is a " + field.type + ": " + QuoteBytes(*text) + " has " +
                                 std::to_string(text->size()) + " bytes");
            }
            std::memcpy(at, text->data(), text->size());
            return QuoteBytes(*text);
        }
        if (text != nullptr)
            throw UsageError(what + " takes " + WithArticle(field.native, {}) + ", not the String " +
                             QuoteBytes(*text));
        Store(field.native, Argument(std::get<Value>(given), field.native, what), at);
        return host.Describe(Load(field.native, at, what, false));
    }

    // Assigns a property user code declared: the value as its type holds it (boxed where a Variant
    // goes), a reference held by the host for the instance.
    void AssignDeclared(DeclaredProperty& property, const Value& value, const std::string& what) {
        NativeType type = NativeTypeOf(property.type);
        NativeArgument argument = Argument(value, type, what, property.type);
        uint64_t slot = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(&slot);
        Store(type, argument, bytes);
        Value held = Load(type, bytes, what, false);
        if (type == NativeType::kReference) {
            model.Hold(std::get<Reference>(held).address);
            model.Unhold(std::get<Reference>(property.value).address);
        }
        property.value = held;
    }
};

ObjectRecord* Host::Model::Instantiate(std::string_view className, bool libraryOwned) {
    const ClassDefinition* c = FindClass(className);
    if (c == nullptr) return nullptr;
    ObjectRecord* object = NewObject(c->name, c->dataSize);
    object->pluginClass = c;
    (libraryOwned ? object->info.libraryReferences : object->info.hostHolds) = 1;
    MemberCalls(host).Construct(*object);
    return object;
}

bool Host::Model::SetStringProperty(ObjectRecord& object, std::string_view property, HostString value) {
    if (object.isException) {
        if (!EqualsIgnoringCase(property, "Message")) return false;
        Hold(value);
        Unhold(object.message);
        object.message = value;
        return true;
    }
    return SetPropertyByName(object, property, {NativeType::kReference}, Reference{value},
                             ByNameReference::kString);
}

bool Host::Model::SetIntegerProperty(ObjectRecord& object, std::string_view property, int64_t value) {
    if (object.isException) {
        if (!EqualsIgnoringCase(property, "ErrorNumber")) return false;
        object.errorNumber = value;
        return true;
    }
    // Any integer property, in range of its type.
    return SetPropertyByName(
        object, property,
        {NativeType::kInt8, NativeType::kUInt8, NativeType::kInt16, NativeType::kUInt16, NativeType::kInt32,
         NativeType::kUInt32, NativeType::kColor, NativeType::kInt64, NativeType::kUInt64, NativeType::kPtr},
        value);
}

std::optional<Value> Host::Model::GetPropertyByName(ObjectRecord& object, std::string_view property,
                                                    const std::vector<NativeType>& types,
                                                    ByNameReference reference) {
    if (object.pluginClass == nullptr || object.destroyed) return std::nullopt;
    const ClassDefinition& c = *object.pluginClass;
    const PropertyDefinition* p = FindProperty(c.properties, c.propertyCount, property, c.name);
    if (p == nullptr) {
        const DeclaredProperty* declared = FindDeclared(object, property);
        if (declared == nullptr || !ByNameFits(declared->type, types, reference)) return std::nullopt;
        return declared->value;
    }
    if (!ByNameFits(p->type ? p->type : "", types, reference)) return std::nullopt;
    MemberCalls calls(host);
    if (zrk::IsStandardAccessor(p->getter))
        return calls.ReadField(object, *p, c.name + std::string(".") + p->name);
    // A getter's reference result is handed to the host, which keeps it as user code would.
    return calls.Read(&object, c.properties, c.propertyCount, nullptr, 0, c.name, property);
}

bool Host::Model::SetPropertyByName(ObjectRecord& object, std::string_view property,
                                    const std::vector<NativeType>& types, const Value& value,
                                    ByNameReference reference) {
    if (object.pluginClass == nullptr || object.destroyed) return false;
    const ClassDefinition& c = *object.pluginClass;
    const PropertyDefinition* p = FindProperty(c.properties, c.propertyCount, property, c.name);
    DeclaredProperty* declared = p == nullptr ? FindDeclared(object, property) : nullptr;
    if (p != nullptr ? p->setter.IsNull() || !ByNameFits(p->type ? p->type : "", types, reference)
                     : declared == nullptr || !ByNameFits(declared->type, types, reference))
        return false;
    try {
        MemberCalls calls(host);
        if (declared != nullptr) {
            calls.AssignDeclared(*declared, value, c.name + std::string(".") + declared->name);
        } else {
            calls.Assign(&object, c.properties, c.propertyCount, nullptr, 0, c.name, property, value);
        }
    } catch (const UsageError&) {
        return false;  // a value beyond the property's type
    }
    return true;
}

namespace {

uint64_t RunHandler(uint64_t id, void* instance, const uint64_t (&words)[kHandlerWords]);

template <size_t Id>
uint64_t Handler(void* instance, uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e) {
    return RunHandler(Id + 1, instance, {a, b, c, d, e});
}

template <size_t... Ids>
constexpr auto HandlerTable(std::index_sequence<Ids...>) {
    using Fn = uint64_t (*)(void*, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);
    return std::array<Fn, sizeof...(Ids)>{&Handler<Ids>...};
}
constexpr auto kHandlers = HandlerTable(std::make_index_sequence<kHandledEvents>());

uint64_t RunHandler(uint64_t id, void* instance, const uint64_t (&words)[kHandlerWords]) {
    Host* current = Host::Current();
    if (current == nullptr) return 0;
    HostLock lock(*current);
    return MemberCalls(*current).Handled(id, instance, words);
}

}  // namespace

void* Host::Model::EventHandler(const void* instance, uint64_t id) {
    if (id == 0 || id > events.size() || id > kHandledEvents) return nullptr;
    const EventSlot& slot = events[id - 1];
    if (slot.event->declaration == nullptr) return nullptr;
    auto found = handlers.find({instance, Lower(Parsed(slot.event->declaration).name)});
    return found == handlers.end() ? nullptr : reinterpret_cast<void*>(kHandlers[id - 1]);
}

void UserCode::Handle(HostObject instance, std::string_view event, const Value& returns) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    for (uint64_t i = 0; c.events != nullptr && i < c.eventCount; ++i) {
        if (c.events[i].declaration == nullptr) continue;
        const Declaration& declaration = calls.model.Parsed(c.events[i].declaration);
        if (!EqualsIgnoringCase(declaration.name, event)) continue;
        std::string what = c.name + std::string(".") + declaration.name;
        if (declaration.parameters.size() > kHandlerWords)
            throw UsageError(what + ": a handler here takes at most " + std::to_string(kHandlerWords) +
                             " parameters");
        for (const Parameter& parameter : declaration.parameters) {
            NativeType type = NativeTypeOf(parameter.type);
            if (type == NativeType::kSingle || type == NativeType::kDouble)
                throw UsageError(what + ": a handler here takes no " + NativeTypeLabel(type) + " parameter");
        }
        NativeType result = NativeTypeOf(declaration.resultType);
        if (result == NativeType::kSingle || result == NativeType::kDouble)
            throw UsageError(what + ": a handler here returns no " + NativeTypeLabel(result));
        if (result == NativeType::kNone && !std::holds_alternative<std::monostate>(returns))
            throw UsageError(what + " returns nothing: " + c.events[i].declaration);
        if (result != NativeType::kNone) {
            if (std::holds_alternative<std::monostate>(returns))
                throw UsageError(what + " returns a " + NativeTypeLabel(result) + ": write handle " +
                                 declaration.name + " returns VALUE");
            calls.Argument(returns, result, what + " result");  // refused now rather than in the call
        }
        calls.model.Hold(std::holds_alternative<Reference>(returns) ? std::get<Reference>(returns).address
                                                                    : nullptr);
        calls.model.handlers[{instance, Lower(declaration.name)}] = returns;
        return;
    }
    throw UsageError(std::string(c.name) + " has no event " + Quoted(event));
}

HostObject UserCode::CreateInstance(std::string_view className) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    calls.Class(className);
    return static_cast<HostObject>(
        static_cast<void*>(calls.model.Instantiate(className, false)->block.get()));
}

void UserCode::DestroyInstance(HostObject instance) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    // A "Destructor" method is left to user code (CallMethod), as the host runs only the record's.
    std::vector<NativeArgument> self{MemberCalls::Word(instance)};
    if (!c.destructor.IsNull())
        calls.Call(c.destructor, self, NativeType::kNone, object.info.className + " destructor");
    // The host lets go of what the instance's fields held.
    for (uint64_t i = 0; c.properties != nullptr && i < c.propertyCount; ++i) {
        const PropertyDefinition& p = c.properties[i];
        if (!zrk::IsStandardAccessor(p.setter) || TypeOf(p.type ? p.type : "") != ValueType::kReference)
            continue;
        if (p.offset < 0 || static_cast<uint64_t>(p.offset) + sizeof(void*) > object.info.dataSize) continue;
        void* held = nullptr;
        std::memcpy(&held, object.info.data + p.offset, sizeof held);
        calls.model.Unhold(held);
    }
    for (const DeclaredProperty& declared : object.declaredProperties) {
        if (const Reference* held = std::get_if<Reference>(&declared.value))
            calls.model.Unhold(held->address);
    }
    object.destroyed = true;
    object.info.hostHolds = 0;
}

Value UserCode::GetProperty(HostObject instance, std::string_view name) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    if (const DeclaredProperty* declared = FindDeclared(object, name)) return declared->value;
    return calls.Read(&object, c.properties, c.propertyCount, c.methods, c.methodCount, c.name, name);
}

void UserCode::SetProperty(HostObject instance, std::string_view name, const Value& value,
                           const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    if (DeclaredProperty* declared = FindDeclared(object, name)) {
        std::string what = c.name + std::string(".") + declared->name;
        if (!args.empty()) throw UsageError(what + " is a property: it takes no arguments");
        calls.AssignDeclared(*declared, value, what);
        return;
    }
    calls.Assign(&object, c.properties, c.propertyCount, c.methods, c.methodCount, c.name, name, value, args);
}

Value UserCode::GetSharedProperty(std::string_view className, std::string_view name) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    MemberCalls::Shared shared = calls.SharedMembers(className);
    return calls.Read(nullptr, shared.properties, shared.propertyCount, shared.methods, shared.methodCount,
                      shared.owner, name);
}

void UserCode::SetSharedProperty(std::string_view className, std::string_view name, const Value& value,
                                 const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    MemberCalls::Shared shared = calls.SharedMembers(className);
    calls.Assign(nullptr, shared.properties, shared.propertyCount, shared.methods, shared.methodCount,
                 shared.owner, name, value, args);
}

Value UserCode::CallMethod(HostObject instance, std::string_view member, const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    const MethodDefinition* m = FindMethod(calls.model, c.methods, c.methodCount, member, c.name);
    if (m == nullptr) throw UsageError(std::string(c.name) + " has no method " + Quoted(member));
    return calls.Invoke(*m, {MemberCalls::Word(instance)}, 0, args, c.name);
}

Value UserCode::CallSharedMethod(std::string_view className, std::string_view member,
                                 const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    MemberCalls::Shared shared = calls.SharedMembers(className);
    const MethodDefinition* m =
        FindMethod(calls.model, shared.methods, shared.methodCount, member, shared.owner);
    if (m == nullptr) throw UsageError(shared.owner + " has no shared method " + Quoted(member));
    return calls.Invoke(*m, {}, 0, args, shared.owner);
}

Value UserCode::CallExtensionMethod(std::string_view extendedClass, std::string_view member,
                                    const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    const MethodDefinition* found = nullptr;
    size_t skip = 0;
    std::string owner;
    int matches = 0;
    for (const Registration& r : host_.registrations()) {
        if (r.kind == RegistrationKind::kExtension && EqualsIgnoringCase(r.name, extendedClass)) {
            const auto* c = static_cast<const ClassDefinition*>(r.record);
            if (const MethodDefinition* m =
                    FindMethod(calls.model, c->methods, c->methodCount, member, r.name)) {
                found = m, skip = 0, owner = r.name, ++matches;
            }
        } else if (r.kind == RegistrationKind::kModule) {
            const auto* module = static_cast<const ModuleDefinition*>(r.record);
            for (uint64_t i = 0; module->methods != nullptr && i < module->methodCount; ++i) {
                const MethodDefinition& m = module->methods[i];
                if (m.declaration == nullptr) continue;
                const Declaration& declaration = calls.model.Parsed(m.declaration);
                if (declaration.parameters.empty() || !declaration.parameters[0].extends ||
                    !EqualsIgnoringCase(declaration.parameters[0].type, extendedClass)) {
                    continue;
                }
                if (EqualsIgnoringCase(declaration.name, member) ||
                    EqualsIgnoringCase(m.declaration, member)) {
                    found = &m, skip = 1, owner = r.name, ++matches;
                }
            }
        }
    }
    if (matches == 0)
        throw UsageError(std::string(extendedClass) + " has no extension method " + Quoted(member));
    if (matches > 1) {
        throw UsageError(std::string(extendedClass) + " has " + std::to_string(matches) +
                         " extension methods " + Quoted(member) + "; name one by its declaration");
    }
    ObjectRecord& object = calls.model.ApplicationObject(extendedClass);
    return calls.Invoke(*found, {MemberCalls::Word(object.block.get())}, skip, args, owner);
}

void UserCode::DeclareProperty(HostObject instance, std::string_view declaration) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    Declaration parsed = ParseDeclaration(declaration);
    if (!DeclarationFault(declaration).empty() || declaration.find('(') != std::string_view::npos ||
        parsed.resultType.empty()) {
        throw UsageError("a property is declared as Name as Type, not " + Quoted(declaration));
    }
    // User code's subclass cannot declare again what its class or it has: the language refuses it.
    if (FindProperty(c.properties, c.propertyCount, parsed.name, c.name) != nullptr ||
        FindMethod(calls.model, c.methods, c.methodCount, parsed.name, c.name) != nullptr ||
        FindDeclared(object, parsed.name) != nullptr) {
        throw UsageError(object.info.className + " has a member " + Quoted(parsed.name) + " already");
    }
    // The empty value of the type: what a field of zeros holds.
    const unsigned char zeros[8] = {};
    NativeType type = NativeTypeOf(parsed.resultType);
    object.declaredProperties.push_back(
        {parsed.name, parsed.resultType,
         calls.Load(type, zeros, c.name + std::string(".") + parsed.name, false)});
}

HostArray UserCode::NewStructureArray(std::string_view structure,
                                      const std::vector<std::vector<FieldValue>>& elements) {
    // The bytes are the elements' own: bounded, whatever size the plug-in's fields add up to.
    constexpr size_t kMostArrayBytes = size_t{1} << 26;
    HostLock lock(host_);
    MemberCalls calls(host_);
    Host::Model::StructureElements stored{LayOutStructure(host_, structure), {}, {}};
    const StructureLayout& layout = stored.layout;
    if (layout.size != 0 && elements.size() > kMostArrayBytes / layout.size) {
        throw UsageError("an array of " + std::to_string(elements.size()) + " " + layout.name +
                         " is more than the " + std::to_string(kMostArrayBytes) + " bytes the host holds");
    }
    stored.bytes.assign(layout.size * elements.size(), 0);
    for (size_t e = 0; e < elements.size(); ++e) {
        const std::vector<FieldValue>& fields = elements[e];
        if (fields.size() != layout.fields.size()) {
            throw UsageError(layout.name + " has " + std::to_string(layout.fields.size()) + " fields, not " +
                             std::to_string(fields.size()) + " (element " + std::to_string(e) + ")");
        }
        std::string shown;
        for (size_t i = 0; i < fields.size(); ++i) {
            const StructureField& field = layout.fields[i];
            shown += (i == 0 ? "" : ", ") +
                     calls.StoreField(field, fields[i], stored.bytes.data() + e * layout.size + field.offset,
                                      layout.name + "." + field.name);
        }
        stored.shown.push_back("(" + shown + ")");
    }
    ArrayInfo* array = calls.model.NewArray(0, static_cast<int64_t>(elements.size()) - 1);
    array->libraryReferences = 0;
    array->hostHolds = 1;
    calls.model.structureArrays.emplace(array, std::move(stored));
    return reinterpret_cast<HostArray>(array);
}

bool UserCode::HasDeclaredProperty(HostObject instance, std::string_view name) {
    HostLock lock(host_);
    return FindDeclared(MemberCalls(host_).Instance(instance), name) != nullptr;
}

HostString UserCode::NewString(std::string_view bytes, Encoding encoding) {
    HostLock lock(host_);
    return reinterpret_cast<HostString>(
        MemberCalls(host_).model.NewString(std::string(bytes), encoding, false));
}

}  // namespace simhost
