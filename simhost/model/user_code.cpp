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
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "simhost/model/host_model.h"
#include "simhost/model/native_call.h"
#include "simhost/model/record_copy.h"
#include "simhost/model/structure_layout.h"
#include "simhost/text/result.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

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
uint64_t IntegerAt(const unsigned char* field) {
    T value{};
    std::memcpy(&value, field, sizeof value);
    return static_cast<uint64_t>(
        static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value));
}

template <typename T>
constexpr IntegerType Integer(NativeType type, int64_t low = std::numeric_limits<T>::min()) {
    return {type, sizeof(T), low, std::numeric_limits<T>::max(), &IntegerAt<T>};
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

NativeType NativeTypeOfProperty(const PropertyCopy& property) {
    return NativeTypeOf(property.type.value_or(""));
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

// A member named by its whole declaration, or by its name when only one member bears it; null when
// none does.
template <typename Row, typename Name>
Result<const Row*> FindByName(const Row* rows, uint64_t count, std::string_view member, Name nameOf,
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
        return Refused(owner + " has " + std::to_string(named) + " members named " + Quoted(member) +
                       "; name one by its declaration");
    }
    return byName;
}

Result<const MethodCopy*> FindMethod(Host::Model& model, const std::vector<MethodCopy>& methods,
                                     std::string_view member, const std::string& owner) {
    return FindByName(
        methods.data(), methods.size(), member,
        [&](const MethodCopy& m) {
            return std::pair<const char*, std::string_view>(
                m.declaration ? m.declaration->c_str() : nullptr,
                m.declaration ? std::string_view(model.Parsed(*m.declaration).name) : "");
        },
        owner);
}

Result<const PropertyCopy*> FindProperty(const std::vector<PropertyCopy>& properties, std::string_view name,
                                         const std::string& owner) {
    return FindByName(
        properties.data(), properties.size(), name,
        [](const PropertyCopy& p) {
            return std::pair<const char*, std::string_view>(nullptr, p.name ? std::string_view(*p.name) : "");
        },
        owner);
}

// The property the plug-in names through an entry point; a name two properties share names none,
// as user code could not reach either by it.
const PropertyCopy* PropertyNamed(const RecordCopy& c, std::string_view name) {
    Result<const PropertyCopy*> found = FindProperty(c.properties.elements, name, Shown(c.name));
    return found ? *found : nullptr;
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

    // Never null.
    Result<ObjectRecord*> Instance(HostObject instance) {
        ObjectRecord* record = instance != nullptr ? model.FindObject(instance) : nullptr;
        if (record == nullptr || record->pluginClass == nullptr) {
            return Refused(model.NameOf(instance) + " is not an instance of a registered class");
        }
        if (record->destroyed) return Refused(model.NameOf(instance) + " was destroyed");
        return record;
    }

    // Never null.
    Result<const RecordCopy*> Class(std::string_view className) {
        const RecordCopy* found = model.FindClass(className);
        if (found == nullptr) return Refused("no registered class " + Quoted(className));
        return found;
    }

    // What user code reaches without an instance: a class's shared members, or a module's members.
    struct Shared {
        const std::vector<PropertyCopy>& properties;
        const std::vector<MethodCopy>& methods;
        std::string owner;
    };
    Result<Shared> SharedMembers(std::string_view name) {
        if (const RecordCopy* c = model.FindClass(name))
            return Shared{c->sharedProperties.elements, c->sharedMethods.elements, Shown(c->name)};
        const auto& registrations = host.registrations_;
        for (auto r = registrations.rbegin(); r != registrations.rend(); ++r) {
            if (r->kind != RegistrationKind::kModule || !EqualsIgnoringCase(r->name, name)) continue;
            return Shared{r->copy->properties.elements, r->copy->methods.elements, r->name};
        }
        return Refused("no registered class or module " + Quoted(name));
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
    Result<NativeArgument> Argument(const Value& value, NativeType type, const std::string& what,
                                    std::string_view declared = {}) {
        NativeArgument argument;
        auto wrong = [&]() {
            return Refused(what + " takes " + WithArticle(type, declared) + ", not " + InWords(value));
        };
        if (const IntegerType* integer = IntegerTypeOf(type)) {
            const int64_t* number = std::get_if<int64_t>(&value);
            const uint64_t* above = std::get_if<uint64_t>(&value);  // beyond Int64, so never negative
            if (number == nullptr && above == nullptr) return wrong();
            bool fits = number != nullptr
                            ? *number >= integer->low &&
                                  (*number < 0 || static_cast<uint64_t>(*number) <= integer->high)
                            : *above <= integer->high;
            if (!fits) {
                return Refused(what + " takes " + WithArticle(type, {}) + ", and " +
                               (number != nullptr ? std::to_string(*number) : std::to_string(*above)) +
                               " is out of its range");
            }
            argument.word = number != nullptr ? static_cast<uint64_t>(*number) : *above;
            return argument;
        }
        switch (type) {
            case NativeType::kBoolean:
                if (!std::holds_alternative<bool>(value)) return wrong();
                argument.word = std::get<bool>(value) ? 1 : 0;
                break;
            case NativeType::kSingle:
                if (!std::holds_alternative<double>(value)) return wrong();
                argument.kind = NativeArgument::Kind::kSingle;
                argument.single = static_cast<float>(std::get<double>(value));
                break;
            case NativeType::kDouble:
                if (!std::holds_alternative<double>(value)) return wrong();
                argument.kind = NativeArgument::Kind::kDouble;
                argument.value = std::get<double>(value);
                break;
            case NativeType::kCurrency: {
                Result<int64_t> tenThousandths = CurrencyOf(value, what, wrong);
                if (!tenThousandths) return tenThousandths.error();
                argument.word = static_cast<uint64_t>(*tenThousandths);
                break;
            }
            case NativeType::kReference: {
                const Value passed = EqualsIgnoringCase(declared, "Variant") ? Boxed(value) : value;
                if (!std::holds_alternative<Reference>(passed)) return wrong();
                void* address = std::get<Reference>(passed).address;
                if (!declared.empty() && !TakesStructures(declared, address)) return wrong();
                if (address != nullptr && model.NameOf(address).starts_with("unknown")) {
                    return Refused(what + ": " + model.NameOf(address) + " is nothing the host made");
                }
                argument.word = reinterpret_cast<uintptr_t>(address);
                break;
            }
            default:
                return Refused(what + ": parameters of type " + NativeTypeLabel(type) + " are not supported");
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
    static Result<int64_t> CurrencyOf(const Value& value, const std::string& what, Wrong wrong) {
        if (const Currency* c = std::get_if<Currency>(&value)) return c->tenThousandths;
        double units = 0.0;
        if (const int64_t* i = std::get_if<int64_t>(&value)) {
            units = static_cast<double>(*i);
        } else if (const uint64_t* u = std::get_if<uint64_t>(&value)) {
            units = static_cast<double>(*u);
        } else if (const double* d = std::get_if<double>(&value)) {
            units = *d;
        } else {
            return wrong();
        }
        std::optional<int64_t> tenThousandths = CurrencyOfUnits(units);
        if (!tenThousandths) return Refused(what + ": a Currency cannot hold " + FormatDouble(units));
        return *tenThousandths;
    }

    // The property record's `param` for its getter and setter.
    static NativeArgument Param(const PropertyCopy& property) {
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
    // handed from the plug-in to user code. The host's own calls pass no more than the instance, the
    // property's `param` and the value; what user code adds goes through CallWithArguments.
    Value Call(const zrk::EntryPoint& entry, const std::vector<NativeArgument>& arguments, NativeType result,
               const std::string& what) {
        if (entry.IsNull() || zrk::IsStandardAccessor(entry)) {
            host.Fault(what + ": no entry point to call");
            return {};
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

    // Call, with arguments user code gave: refused when they are more than a native call passes.
    Result<Value> CallWithArguments(const zrk::EntryPoint& entry,
                                    const std::vector<NativeArgument>& arguments, NativeType result,
                                    const std::string& what) {
        bool callable = !entry.IsNull() && !zrk::IsStandardAccessor(entry);
        if (callable && arguments.size() > kMostNativeArguments)
            return Refused(what + ": more than " + std::to_string(kMostNativeArguments) + " arguments");
        return Call(entry, arguments, result, what);
    }

    // The standard accessor: the field at `offset` of the data area, of the declared width.
    unsigned char* Field(ObjectRecord& object, const PropertyCopy& property, NativeType type,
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
    Value ValueAt(NativeType type, const unsigned char* at, const std::string& what, bool handedOver) {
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

    Value ReadField(ObjectRecord& object, const PropertyCopy& property, const std::string& what) {
        NativeType type = NativeTypeOfProperty(property);
        return ValueAt(type, Field(object, property, type, what), what, false);
    }

    Result<void> WriteField(ObjectRecord& object, const PropertyCopy& property, const Value& value,
                            const std::string& what) {
        NativeType type = NativeTypeOfProperty(property);
        Result<NativeArgument> argument = Argument(value, type, what, property.type.value_or(""));
        if (!argument) return argument.error();
        unsigned char* field = Field(object, property, type, what);
        if (field == nullptr) return {};
        if (type == NativeType::kReference) {
            void* previous = nullptr;
            std::memcpy(&previous, field, sizeof previous);
            model.Hold(reinterpret_cast<void*>(static_cast<uintptr_t>(argument->word)));
            model.Unhold(previous);
        }
        Store(type, *argument, field);
        return {};
    }

    // The declared parameters from `skip` on, given `args`: each as its type travels, a ByRef one
    // as the address of a slot in `slots` that holds the value.
    Result<void> Arguments(const Declaration& declaration, size_t skip, const std::vector<Value>& args,
                           const std::string& what, const char* text, std::vector<NativeArgument>& out,
                           std::vector<uint64_t>& slots) {
        size_t expected = declaration.parameters.size() - skip;
        if (args.size() != expected) {
            return Refused(what + " takes " + std::to_string(expected) +
                           (expected == 1 ? " argument" : " arguments") + ", not " +
                           std::to_string(args.size()) + ": " + text);
        }
        slots.assign(args.size(), 0);
        for (size_t i = 0; i < args.size(); ++i) {
            const Parameter& parameter = declaration.parameters[skip + i];
            NativeType type = NativeTypeOf(parameter.type);
            Result<NativeArgument> argument =
                Argument(args[i], type, what + " parameter " + parameter.name, parameter.type);
            if (!argument) return argument.error();
            if (parameter.byRef) {
                Store(type, *argument, reinterpret_cast<unsigned char*>(&slots[i]));
                *argument = Word(&slots[i]);
            }
            out.push_back(*argument);
        }
        return {};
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
            Value now = ValueAt(type, slot, what, false);
            // A variant the host boxed the argument in is still the host's.
            if (type == NativeType::kReference && now != args[i] && !WasBoxed(now))
                now = ValueAt(type, slot, what, true);
            host.Note("byref " + parameter.name + " = " + host.Describe(now));
        }
    }

    // Reads a property or a "name as type" method; `instance` null for shared members.
    Result<Value> Read(ObjectRecord* instance, const std::vector<PropertyCopy>& properties,
                       const std::vector<MethodCopy>& methods, const std::string& owner,
                       std::string_view name) {
        std::string what = owner + "." + std::string(name);
        std::vector<NativeArgument> self;
        if (instance != nullptr) self.push_back(Word(instance->block.get()));
        Result<const PropertyCopy*> property = FindProperty(properties, name, owner);
        if (!property) return property.error();
        if (const PropertyCopy* p = *property) {
            if (zrk::IsStandardAccessor(p->getter)) {
                if (instance == nullptr) {
                    host.Fault(what + ": a shared property cannot use the standard accessor");
                    return Value{};
                }
                return ReadField(*instance, *p, what);
            }
            if (instance != nullptr) self.push_back(Param(*p));
            return Call(p->getter, self, NativeTypeOfProperty(*p), what);
        }
        Result<const MethodCopy*> method = FindMethod(model, methods, name, owner);
        if (!method) return method.error();
        if (const MethodCopy* m = *method) {
            const Declaration& declaration = model.Parsed(*m->declaration);
            if (!declaration.parameters.empty() || declaration.resultType.empty()) {
                return Refused(what + " is a method, not a property: " + *m->declaration);
            }
            return Call(m->function, self, NativeTypeOf(declaration.resultType), what);
        }
        return Refused(owner + " has no property " + Quoted(name));
    }

    // Assigns a property, or a method pair through its setter with `args` before the value.
    Result<void> Assign(ObjectRecord* instance, const std::vector<PropertyCopy>& properties,
                        const std::vector<MethodCopy>& methods, const std::string& owner,
                        std::string_view name, const Value& value, const std::vector<Value>& args = {}) {
        std::string what = owner + "." + std::string(name);
        std::vector<NativeArgument> arguments;
        if (instance != nullptr) arguments.push_back(Word(instance->block.get()));
        Result<const PropertyCopy*> property = FindProperty(properties, name, owner);
        if (!property) return property.error();
        if (const PropertyCopy* p = *property) {
            if (!args.empty()) return Refused(what + " is a property: it takes no arguments");
            if (p->setter.IsNull()) return Refused(what + " is read-only");
            if (zrk::IsStandardAccessor(p->setter)) {
                if (instance == nullptr) {
                    host.Fault(what + ": a shared property cannot use the standard accessor");
                    return {};
                }
                return WriteField(*instance, *p, value, what);
            }
            if (instance != nullptr) arguments.push_back(Param(*p));
            Result<NativeArgument> assigned =
                Argument(value, NativeTypeOfProperty(*p), what, p->type.value_or(""));
            if (!assigned) return assigned.error();
            arguments.push_back(*assigned);
            Call(p->setter, arguments, NativeType::kNone, what);
            return {};
        }
        Result<const MethodCopy*> method = FindMethod(model, methods, name, owner);
        if (!method) return method.error();
        if (*method == nullptr) return Refused(owner + " has no property " + Quoted(name));
        return AssignPair(**method, std::move(arguments), value, args, what);
    }

    // A method pair through its setter: its declared parameters from `args`, then the value.
    Result<void> AssignPair(const MethodCopy& m, std::vector<NativeArgument> arguments, const Value& value,
                            const std::vector<Value>& args, const std::string& what) {
        const Declaration& declaration = model.Parsed(*m.declaration);
        if (m.setter.IsNull() || declaration.resultType.empty()) return Refused(what + " cannot be assigned");
        std::vector<uint64_t> slots;
        if (Result<void> given =
                Arguments(declaration, 0, args, what, m.declaration->c_str(), arguments, slots);
            !given)
            return given;
        Result<NativeArgument> assigned =
            Argument(value, NativeTypeOf(declaration.resultType), what, declaration.resultType);
        if (!assigned) return assigned.error();
        arguments.push_back(*assigned);
        Result<Value> called = CallWithArguments(m.setter, arguments, NativeType::kNone, what);
        if (!called) return called.error();
        ShowByRef(declaration, 0, args, slots, what);
        return {};
    }

    // A method with its declared parameters after `leading` (the instance or extended object);
    // `skip` declared parameters are already covered by `leading`.
    Result<Value> Invoke(const MethodCopy& method, std::vector<NativeArgument> leading, size_t skip,
                         const std::vector<Value>& args, const std::string& owner) {
        const Declaration& declaration = model.Parsed(*method.declaration);
        std::string what = owner + "." + declaration.name;
        std::vector<uint64_t> slots;
        if (Result<void> given =
                Arguments(declaration, skip, args, what, method.declaration->c_str(), leading, slots);
            !given)
            return given.error();
        Result<Value> result =
            CallWithArguments(method.function, leading, NativeTypeOf(declaration.resultType), what);
        if (result) ShowByRef(declaration, skip, args, slots, what);
        return result;
    }

    // A call of user code's handler for event `id`: its arguments shown in a note, the value user
    // code gave returned in the event's type; a reference returned is the plug-in's, as any
    // function's result is.
    uint64_t Handled(uint64_t id, void* instance, const uint64_t (&words)[kHandlerWords]) {
        const Host::Model::EventSlot& slot = model.events[id - 1];
        const Declaration& declaration = model.Parsed(*slot.event->declaration);
        std::string what = Shown(slot.owner->name) + "." + declaration.name;
        auto found = model.handlers.find({instance, Lower(declaration.name)});
        std::string shown;
        for (size_t i = 0; i < declaration.parameters.size() && i < kHandlerWords; ++i) {
            NativeType type = NativeTypeOf(declaration.parameters[i].type);
            unsigned char bytes[8];
            std::memcpy(bytes, &words[i], sizeof bytes);  // the low bytes: the parameter's width
            shown += (i == 0 ? "" : ", ") + host.Describe(ValueAt(type, bytes, what, false));
        }
        Value returns = found != model.handlers.end() ? found->second : Value{};
        host.Note("event " + model.NameOf(instance) + "." + declaration.name + "(" + shown + ")" +
                  (std::holds_alternative<std::monostate>(returns) ? "" : " -> " + host.Describe(returns)));
        if (std::holds_alternative<std::monostate>(returns)) return 0;
        // Handle refused a value the result cannot hold, so this one fits.
        Result<NativeArgument> result =
            Argument(returns, NativeTypeOf(declaration.resultType), what + " result");
        if (!result) return 0;
        if (void* reference =
                std::holds_alternative<Reference>(returns) ? std::get<Reference>(returns).address : nullptr) {
            if (StringInfo* s = model.FindString(reference)) ++s->libraryReferences;
            if (ObjectRecord* o = model.FindObject(reference)) ++o->info.libraryReferences;
        }
        return result->word;
    }

    // The class constructor and a parameterless "Constructor" method, as a creation runs them.
    void Construct(ObjectRecord& object) {
        const RecordCopy& c = *object.pluginClass;
        std::vector<NativeArgument> self{Word(object.block.get())};
        if (!c.constructor.IsNull())
            Call(c.constructor, self, NativeType::kNone, object.info.className + " constructor");
        if (const MethodCopy* m = ParameterlessMethod(c, "Constructor")) {
            Call(m->function, self, NativeType::kNone, object.info.className + ".Constructor");
        }
    }

    const MethodCopy* ParameterlessMethod(const RecordCopy& c, std::string_view name) {
        for (const MethodCopy& m : c.methods.elements) {
            if (!m.declaration) continue;
            const Declaration& declaration = model.Parsed(*m.declaration);
            if (EqualsIgnoringCase(declaration.name, name) && declaration.parameters.empty()) return &m;
        }
        return nullptr;
    }

    // Writes one field of a structure element at `at` and gives it as the call texts show it.
    Result<std::string> StoreField(const StructureField& field, const UserCode::FieldValue& given,
                                   unsigned char* at, const std::string& what) {
        const std::string* text = std::get_if<std::string>(&given);
        if (field.native == NativeType::kNone) {  // a String * N
            if (text == nullptr)
                return Refused(what + " takes a " + field.type + ", not " + InWords(std::get<Value>(given)));
            if (text->size() > field.size) {
                return Refused(what + " is a " + field.type + ": " + QuoteBytes(*text) + " has " +
                               std::to_string(text->size()) + " bytes");
            }
            std::memcpy(at, text->data(), text->size());
            return QuoteBytes(*text);
        }
        if (text != nullptr)
            return Refused(what + " takes " + WithArticle(field.native, {}) + ", not the String " +
                           QuoteBytes(*text));
        Result<NativeArgument> argument = Argument(std::get<Value>(given), field.native, what);
        if (!argument) return argument.error();
        Store(field.native, *argument, at);
        return host.Describe(ValueAt(field.native, at, what, false));
    }

    // Assigns a property user code declared: the value as its type holds it (boxed where a Variant
    // goes), a reference held by the host for the instance.
    Result<void> AssignDeclared(DeclaredProperty& property, const Value& value, const std::string& what) {
        NativeType type = NativeTypeOf(property.type);
        Result<NativeArgument> argument = Argument(value, type, what, property.type);
        if (!argument) return argument.error();
        uint64_t slot = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(&slot);
        Store(type, *argument, bytes);
        Value held = ValueAt(type, bytes, what, false);
        if (type == NativeType::kReference) {
            model.Hold(std::get<Reference>(held).address);
            model.Unhold(std::get<Reference>(property.value).address);
        }
        property.value = held;
        return {};
    }
};

ObjectRecord* Host::Model::Instantiate(std::string_view className, bool libraryOwned) {
    const RecordCopy* c = FindClass(className);
    if (c == nullptr) return nullptr;
    ObjectRecord* object = NewObject(Shown(c->name), c->dataSize);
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
    const RecordCopy& c = *object.pluginClass;
    const PropertyCopy* p = PropertyNamed(c, property);
    if (p == nullptr) {
        const DeclaredProperty* declared = FindDeclared(object, property);
        if (declared == nullptr || !ByNameFits(declared->type, types, reference)) return std::nullopt;
        return declared->value;
    }
    if (!ByNameFits(p->type.value_or(""), types, reference)) return std::nullopt;
    MemberCalls calls(host);
    if (zrk::IsStandardAccessor(p->getter))
        return calls.ReadField(object, *p, Shown(c.name) + "." + Shown(p->name));
    // A getter's reference result is handed to the host, which keeps it as user code would.
    Result<Value> read = calls.Read(&object, c.properties.elements, {}, Shown(c.name), property);
    if (!read) return std::nullopt;
    return *read;
}

bool Host::Model::SetPropertyByName(ObjectRecord& object, std::string_view property,
                                    const std::vector<NativeType>& types, const Value& value,
                                    ByNameReference reference) {
    if (object.pluginClass == nullptr || object.destroyed) return false;
    const RecordCopy& c = *object.pluginClass;
    const PropertyCopy* p = PropertyNamed(c, property);
    DeclaredProperty* declared = p == nullptr ? FindDeclared(object, property) : nullptr;
    if (p != nullptr ? p->setter.IsNull() || !ByNameFits(p->type.value_or(""), types, reference)
                     : declared == nullptr || !ByNameFits(declared->type, types, reference))
        return false;
    MemberCalls calls(host);
    // False for a value beyond the property's type.
    if (declared != nullptr)
        return calls.AssignDeclared(*declared, value, Shown(c.name) + "." + declared->name).ok();
    return calls.Assign(&object, c.properties.elements, {}, Shown(c.name), property, value).ok();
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
    if (!slot.event->declaration) return nullptr;
    auto found = handlers.find({instance, Lower(Parsed(*slot.event->declaration).name)});
    return found == handlers.end() ? nullptr : reinterpret_cast<void*>(kHandlers[id - 1]);
}

namespace {

// Whether user code can give a handler for `declaration` that returns `returns`: the handlers take
// their parameters and give their result in general registers.
Result<void> HandlerFits(MemberCalls& calls, const Declaration& declaration, const char* text,
                         const std::string& what, const Value& returns) {
    if (declaration.parameters.size() > kHandlerWords)
        return Refused(what + ": a handler here takes at most " + std::to_string(kHandlerWords) +
                       " parameters");
    for (const Parameter& parameter : declaration.parameters) {
        NativeType type = NativeTypeOf(parameter.type);
        if (type == NativeType::kSingle || type == NativeType::kDouble)
            return Refused(what + ": a handler here takes no " + NativeTypeLabel(type) + " parameter");
    }
    NativeType result = NativeTypeOf(declaration.resultType);
    if (result == NativeType::kSingle || result == NativeType::kDouble)
        return Refused(what + ": a handler here returns no " + NativeTypeLabel(result));
    bool none = std::holds_alternative<std::monostate>(returns);
    if (result == NativeType::kNone && !none) return Refused(what + " returns nothing: " + text);
    if (result == NativeType::kNone) return {};
    if (none)
        return Refused(what + " returns a " + NativeTypeLabel(result) + ": write handle " + declaration.name +
                       " returns VALUE");
    // Refused now rather than in the call.
    Result<NativeArgument> fits = calls.Argument(returns, result, what + " result");
    if (!fits) return fits.error();
    return {};
}

// A method added to `extendedClass`, through a class extension or a module method whose first
// parameter extends it; `skip` is 1 for the latter, whose first parameter is the object.
struct ExtensionMethod {
    const MethodCopy* method = nullptr;
    size_t skip = 0;
    std::string owner;
};

Result<ExtensionMethod> FindExtensionMethod(Host::Model& model,
                                            const std::vector<Registration>& registrations,
                                            std::string_view extendedClass, std::string_view member) {
    ExtensionMethod found;
    int matches = 0;
    for (const Registration& r : registrations) {
        if (r.kind == RegistrationKind::kExtension && EqualsIgnoringCase(r.name, extendedClass)) {
            Result<const MethodCopy*> m = FindMethod(model, r.copy->methods.elements, member, r.name);
            if (!m) return m.error();
            if (*m == nullptr) continue;
            found = {*m, 0, r.name};
            ++matches;
        } else if (r.kind == RegistrationKind::kModule) {
            for (const MethodCopy& m : r.copy->methods.elements) {
                if (!m.declaration) continue;
                const Declaration& declaration = model.Parsed(*m.declaration);
                if (declaration.parameters.empty() || !declaration.parameters[0].extends ||
                    !EqualsIgnoringCase(declaration.parameters[0].type, extendedClass)) {
                    continue;
                }
                if (!EqualsIgnoringCase(declaration.name, member) &&
                    !EqualsIgnoringCase(*m.declaration, member))
                    continue;
                found = {&m, 1, r.name};
                ++matches;
            }
        }
    }
    if (matches == 0)
        return Refused(std::string(extendedClass) + " has no extension method " + Quoted(member));
    if (matches > 1) {
        return Refused(std::string(extendedClass) + " has " + std::to_string(matches) +
                       " extension methods " + Quoted(member) + "; name one by its declaration");
    }
    return found;
}

}  // namespace

Result<void> UserCode::Handle(HostObject instance, std::string_view event, const Value& returns) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ObjectRecord*> object = calls.Instance(instance);
    if (!object) return object.error();
    const RecordCopy& c = *(*object)->pluginClass;
    for (const EventCopy& e : c.events.elements) {
        if (!e.declaration) continue;
        const Declaration& declaration = calls.model.Parsed(*e.declaration);
        if (!EqualsIgnoringCase(declaration.name, event)) continue;
        std::string what = Shown(c.name) + "." + declaration.name;
        if (Result<void> fits = HandlerFits(calls, declaration, e.declaration->c_str(), what, returns); !fits)
            return fits;
        calls.model.Hold(std::holds_alternative<Reference>(returns) ? std::get<Reference>(returns).address
                                                                    : nullptr);
        calls.model.handlers[{instance, Lower(declaration.name)}] = returns;
        return {};
    }
    return Refused(Shown(c.name) + " has no event " + Quoted(event));
}

Result<HostObject> UserCode::CreateInstance(std::string_view className) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    if (Result<const RecordCopy*> c = calls.Class(className); !c) return c.error();
    return static_cast<HostObject>(
        static_cast<void*>(calls.model.Instantiate(className, false)->block.get()));
}

Result<void> UserCode::DestroyInstance(HostObject instance) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ObjectRecord*> found = calls.Instance(instance);
    if (!found) return found.error();
    ObjectRecord& object = **found;
    const RecordCopy& c = *object.pluginClass;
    // A "Destructor" method is left to user code (CallMethod), as the host runs only the record's.
    std::vector<NativeArgument> self{MemberCalls::Word(instance)};
    if (!c.destructor.IsNull())
        calls.Call(c.destructor, self, NativeType::kNone, object.info.className + " destructor");
    // The host lets go of what the instance's fields held.
    for (const PropertyCopy& p : c.properties.elements) {
        if (!zrk::IsStandardAccessor(p.setter) || TypeOf(p.type.value_or("")) != ValueType::kReference)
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
    return {};
}

Result<Value> UserCode::GetProperty(HostObject instance, std::string_view name) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ObjectRecord*> object = calls.Instance(instance);
    if (!object) return object.error();
    const RecordCopy& c = *(*object)->pluginClass;
    if (const DeclaredProperty* declared = FindDeclared(**object, name)) return declared->value;
    return calls.Read(*object, c.properties.elements, c.methods.elements, Shown(c.name), name);
}

Result<void> UserCode::SetProperty(HostObject instance, std::string_view name, const Value& value,
                                   const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ObjectRecord*> object = calls.Instance(instance);
    if (!object) return object.error();
    const RecordCopy& c = *(*object)->pluginClass;
    if (DeclaredProperty* declared = FindDeclared(**object, name)) {
        std::string what = Shown(c.name) + "." + declared->name;
        if (!args.empty()) return Refused(what + " is a property: it takes no arguments");
        return calls.AssignDeclared(*declared, value, what);
    }
    return calls.Assign(*object, c.properties.elements, c.methods.elements, Shown(c.name), name, value, args);
}

Result<Value> UserCode::GetSharedProperty(std::string_view className, std::string_view name) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<MemberCalls::Shared> shared = calls.SharedMembers(className);
    if (!shared) return shared.error();
    return calls.Read(nullptr, shared->properties, shared->methods, shared->owner, name);
}

Result<void> UserCode::SetSharedProperty(std::string_view className, std::string_view name,
                                         const Value& value, const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<MemberCalls::Shared> shared = calls.SharedMembers(className);
    if (!shared) return shared.error();
    return calls.Assign(nullptr, shared->properties, shared->methods, shared->owner, name, value, args);
}

Result<Value> UserCode::CallMethod(HostObject instance, std::string_view member,
                                   const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ObjectRecord*> object = calls.Instance(instance);
    if (!object) return object.error();
    const RecordCopy& c = *(*object)->pluginClass;
    Result<const MethodCopy*> m = FindMethod(calls.model, c.methods.elements, member, Shown(c.name));
    if (!m) return m.error();
    if (*m == nullptr) return Refused(Shown(c.name) + " has no method " + Quoted(member));
    return calls.Invoke(**m, {MemberCalls::Word(instance)}, 0, args, Shown(c.name));
}

Result<Value> UserCode::CallSharedMethod(std::string_view className, std::string_view member,
                                         const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<MemberCalls::Shared> shared = calls.SharedMembers(className);
    if (!shared) return shared.error();
    Result<const MethodCopy*> m = FindMethod(calls.model, shared->methods, member, shared->owner);
    if (!m) return m.error();
    if (*m == nullptr) return Refused(shared->owner + " has no shared method " + Quoted(member));
    return calls.Invoke(**m, {}, 0, args, shared->owner);
}

Result<Value> UserCode::CallExtensionMethod(std::string_view extendedClass, std::string_view member,
                                            const std::vector<Value>& args) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ExtensionMethod> found =
        FindExtensionMethod(calls.model, host_.registrations(), extendedClass, member);
    if (!found) return found.error();
    ObjectRecord& object = calls.model.ApplicationObject(extendedClass);
    return calls.Invoke(*found->method, {MemberCalls::Word(object.block.get())}, found->skip, args,
                        found->owner);
}

Result<void> UserCode::DeclareProperty(HostObject instance, std::string_view declaration) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<ObjectRecord*> found = calls.Instance(instance);
    if (!found) return found.error();
    ObjectRecord& object = **found;
    const RecordCopy& c = *object.pluginClass;
    Declaration parsed = ParseDeclaration(declaration);
    if (!DeclarationFault(declaration).empty() || declaration.find('(') != std::string_view::npos ||
        parsed.resultType.empty()) {
        return Refused("a property is declared as Name as Type, not " + Quoted(declaration));
    }
    // User code's subclass cannot declare again what its class or it has: the language refuses it
    // (a name two of the class's members share too).
    Result<const PropertyCopy*> property = FindProperty(c.properties.elements, parsed.name, Shown(c.name));
    Result<const MethodCopy*> method =
        FindMethod(calls.model, c.methods.elements, parsed.name, Shown(c.name));
    if (!property || *property != nullptr || !method || *method != nullptr ||
        FindDeclared(object, parsed.name) != nullptr) {
        return Refused(object.info.className + " has a member " + Quoted(parsed.name) + " already");
    }
    // The empty value of the type: what a field of zeros holds.
    const unsigned char zeros[8] = {};
    NativeType type = NativeTypeOf(parsed.resultType);
    object.declaredProperties.push_back(
        {parsed.name, parsed.resultType,
         calls.ValueAt(type, zeros, Shown(c.name) + "." + parsed.name, false)});
    return {};
}

Result<HostArray> UserCode::NewStructureArray(std::string_view structure,
                                              const std::vector<std::vector<FieldValue>>& elements) {
    // The bytes are the elements' own: bounded, whatever size the plug-in's fields add up to.
    constexpr size_t kMostArrayBytes = size_t{1} << 26;
    HostLock lock(host_);
    MemberCalls calls(host_);
    Result<StructureLayout> laidOut = LayOutStructure(host_, structure);
    if (!laidOut) return laidOut.error();
    Host::Model::StructureElements stored{std::move(*laidOut), {}, {}};
    const StructureLayout& layout = stored.layout;
    if (layout.size != 0 && elements.size() > kMostArrayBytes / layout.size) {
        return Refused("an array of " + std::to_string(elements.size()) + " " + layout.name +
                       " is more than the " + std::to_string(kMostArrayBytes) + " bytes the host holds");
    }
    stored.bytes.assign(layout.size * elements.size(), 0);
    for (size_t e = 0; e < elements.size(); ++e) {
        const std::vector<FieldValue>& fields = elements[e];
        if (fields.size() != layout.fields.size()) {
            return Refused(layout.name + " has " + std::to_string(layout.fields.size()) + " fields, not " +
                           std::to_string(fields.size()) + " (element " + std::to_string(e) + ")");
        }
        std::string shown;
        for (size_t i = 0; i < fields.size(); ++i) {
            const StructureField& field = layout.fields[i];
            Result<std::string> written =
                calls.StoreField(field, fields[i], stored.bytes.data() + e * layout.size + field.offset,
                                 layout.name + "." + field.name);
            if (!written) return written.error();
            shown += (i == 0 ? "" : ", ") + *written;
        }
        stored.shown.push_back("(" + shown + ")");
    }
    ArrayInfo* array = calls.model.NewArray(0, static_cast<int64_t>(elements.size()) - 1);
    array->libraryReferences = 0;
    array->hostHolds = 1;
    calls.model.structureArrays.emplace(array, std::move(stored));
    return reinterpret_cast<HostArray>(array);
}

Result<bool> UserCode::HasDeclaredProperty(HostObject instance, std::string_view name) {
    HostLock lock(host_);
    Result<ObjectRecord*> object = MemberCalls(host_).Instance(instance);
    if (!object) return object.error();
    return FindDeclared(**object, name) != nullptr;
}

HostString UserCode::NewString(std::string_view bytes, Encoding encoding) {
    HostLock lock(host_);
    return reinterpret_cast<HostString>(
        MemberCalls(host_).model.NewString(std::string(bytes), encoding, false));
}

}  // namespace zrkhost::model
