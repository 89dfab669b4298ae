// User code acting on the host model: instances of the registered classes, their properties and
// methods, shared members and the methods added to the host's own classes.
//
// Calling conventions, as this host fixes them for each kind of member (the instance or the
// extended object first, then the declared parameters in order):
//   class constructor and destructor, "Constructor", "Destructor"  fn(instance)
//   instance property or "name as type" method, read               fn(instance) -> value
//   instance property or getter/setter pair, assign                fn(instance, value)
//   instance method                                                fn(instance, parameters...)
//   shared property, read / assign                                 fn() -> value / fn(value)
//   shared method                                                  fn(parameters...)
//   class extension method, module method with "extends"          fn(object, parameters...)
#include "simhost/model/user_code.h"

#include <cctype>
#include <cstring>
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

size_t WidthOf(ValueType type) {
    switch (type) {
        case ValueType::kBoolean:
            return 1;
        case ValueType::kInt32:
        case ValueType::kSingle:
            return 4;
        case ValueType::kNone:
            return 0;
        default:
            return 8;
    }
}

// An integer field narrower than Integer: it travels as an Int32 but keeps its own width and sign
// in the data area, so that an unsigned field reads back as the value stored, not sign-extended.
struct NarrowInteger {
    std::string_view type;
    size_t width;
    bool isSigned;
};
constexpr NarrowInteger kNarrowIntegers[] = {
    {"Int8", 1, true},    {"UInt8", 1, false}, {"Int16", 2, true},
    {"UInt16", 2, false}, {"Int32", 4, true},  {"UInt32", 4, false},
};

const NarrowInteger* NarrowIntegerOf(const char* typeName) {
    std::string_view name = typeName != nullptr ? typeName : "";
    for (const NarrowInteger& row : kNarrowIntegers) {
        if (EqualsIgnoringCase(name, row.type)) return &row;
    }
    return nullptr;
}

// The bytes a field of the declared type takes in the data area.
size_t FieldWidth(const char* typeName, ValueType type) {
    const NarrowInteger* narrow = NarrowIntegerOf(typeName);
    return narrow != nullptr ? narrow->width : WidthOf(type);
}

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

}  // namespace

// Finding members and calling into the plug-in, for UserCode and for the entry points that set a
// property of a plug-in class instance.
struct MemberCalls {
    Host& host;
    Host::Model& model;

    explicit MemberCalls(Host& h) : host(h), model(*h.model_) {}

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
        if (const double* d = std::get_if<double>(&value)) return "the Double " + FormatDouble(*d);
        if (!std::holds_alternative<Reference>(value)) return "nothing";
        void* address = std::get<Reference>(value).address;
        if (address == nullptr) return "Nil";
        if (const StringInfo* s = model.FindString(address))
            return "the String " + QuoteBytes(s->value.bytes);
        if (model.FindArray(address) != nullptr) return "an array";
        return model.NameOf(address);
    }

    // User code's value as the declared type travels; `declared` names that type as the declaration does.
    NativeArgument Argument(const Value& value, ValueType type, const std::string& what,
                            std::string_view declared = {}) {
        NativeArgument argument;
        auto wrong = [&]() {
            std::string name =
                declared.empty() || type != ValueType::kReference ? TypeLabel(type) : std::string(declared);
            if (!name.empty())
                name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
            // "an NSEventZRK": a capital read as its letter's name may begin with a vowel sound.
            bool letter = name.size() > 1 && std::isupper(static_cast<unsigned char>(name[1])) &&
                          std::string_view("FHLMNRSX").find(name.front()) != std::string_view::npos;
            bool vowel = letter || (!name.empty() && std::string_view("AEIOUaeiou").find(name.front()) !=
                                                         std::string_view::npos);
            return UsageError(what + " takes " + (vowel ? "an " : "a ") + name + ", not " + InWords(value));
        };
        switch (type) {
            case ValueType::kBoolean:
                if (!std::holds_alternative<bool>(value)) throw wrong();
                argument.word = std::get<bool>(value) ? 1 : 0;
                break;
            case ValueType::kInteger:
            case ValueType::kInt32:
                if (!std::holds_alternative<int64_t>(value)) throw wrong();
                argument.word = static_cast<uint64_t>(std::get<int64_t>(value));
                break;
            case ValueType::kDouble:
                if (!std::holds_alternative<double>(value)) throw wrong();
                argument.real = true;
                argument.value = std::get<double>(value);
                break;
            case ValueType::kReference: {
                if (!std::holds_alternative<Reference>(value)) throw wrong();
                void* address = std::get<Reference>(value).address;
                if (address != nullptr && model.NameOf(address).starts_with("unknown")) {
                    throw UsageError(what + ": " + model.NameOf(address) + " is nothing the host made");
                }
                argument.word = reinterpret_cast<uintptr_t>(address);
                break;
            }
            case ValueType::kSingle:
            case ValueType::kNone:
                throw UsageError(what + ": parameters of type " + TypeLabel(type) + " are not supported");
        }
        return argument;
    }

    static NativeArgument Word(const void* address) {
        NativeArgument argument;
        argument.word = reinterpret_cast<uintptr_t>(address);
        return argument;
    }

    // Calls into the plug-in and turns the result into a Value; a reference the member returns is
    // handed from the plug-in to user code.
    Value Call(const zrk::EntryPoint& entry, const std::vector<NativeArgument>& arguments, ValueType result,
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
        switch (result) {
            case ValueType::kNone:
                return {};
            case ValueType::kBoolean:
                return (raw.word & 0xFF) != 0;
            case ValueType::kInteger:
            case ValueType::kInt32:
                return static_cast<int64_t>(raw.word);
            case ValueType::kDouble:
            case ValueType::kSingle:
                return raw.value;
            case ValueType::kReference: {
                void* address = reinterpret_cast<void*>(static_cast<uintptr_t>(raw.word));
                model.TakeOverResult(what, address);
                return Reference{address};
            }
        }
        return {};
    }

    // The standard accessor: the field at `offset` of the data area, of the declared width.
    unsigned char* Field(ObjectRecord& object, const PropertyDefinition& property, ValueType type,
                         const std::string& what) {
        size_t width = FieldWidth(property.type, type);
        if (property.offset < 0 || static_cast<uint64_t>(property.offset) + width > object.info.dataSize) {
            host.Fault(what + ": field of " + std::to_string(width) + " bytes at offset " +
                       std::to_string(property.offset) + " lies outside the data area of " +
                       std::to_string(object.info.dataSize) + " bytes");
            return nullptr;
        }
        return object.info.data + property.offset;
    }

    Value ReadField(ObjectRecord& object, const PropertyDefinition& property, const std::string& what) {
        ValueType type = TypeOf(property.type ? property.type : "");
        unsigned char* field = Field(object, property, type, what);
        switch (type) {
            case ValueType::kBoolean:
                return field != nullptr && *field != 0;
            case ValueType::kInteger: {
                int64_t v = 0;
                if (field) std::memcpy(&v, field, sizeof v);
                return v;
            }
            case ValueType::kInt32: {
                const NarrowInteger* narrow = NarrowIntegerOf(property.type);
                if (field == nullptr || narrow == nullptr) {
                    int32_t v = 0;
                    if (field) std::memcpy(&v, field, sizeof v);
                    return int64_t{v};
                }
                uint64_t bits = 0;
                std::memcpy(&bits, field, narrow->width);  // little-endian: the low bytes
                const unsigned shift = 64 - 8 * static_cast<unsigned>(narrow->width);
                if (narrow->isSigned) return static_cast<int64_t>(bits << shift) >> shift;
                return static_cast<int64_t>(bits);
            }
            case ValueType::kDouble: {
                double v = 0;
                if (field) std::memcpy(&v, field, sizeof v);
                return v;
            }
            case ValueType::kSingle: {
                float v = 0;
                if (field) std::memcpy(&v, field, sizeof v);
                return double{v};
            }
            case ValueType::kReference: {
                void* v = nullptr;
                if (field) std::memcpy(&v, field, sizeof v);
                return Reference{v};
            }
            case ValueType::kNone:
                break;
        }
        return {};
    }

    void WriteField(ObjectRecord& object, const PropertyDefinition& property, const Value& value,
                    const std::string& what) {
        ValueType type = TypeOf(property.type ? property.type : "");
        if (type == ValueType::kSingle) throw UsageError(what + ": Single is not supported");
        NativeArgument argument = Argument(value, type, what, property.type ? property.type : "");
        unsigned char* field = Field(object, property, type, what);
        if (field == nullptr) return;
        if (type == ValueType::kReference) {
            void* previous = nullptr;
            std::memcpy(&previous, field, sizeof previous);
            model.Hold(reinterpret_cast<void*>(static_cast<uintptr_t>(argument.word)));
            model.Unhold(previous);
        }
        if (argument.real) {
            std::memcpy(field, &argument.value, sizeof argument.value);
        } else {
            std::memcpy(field, &argument.word,
                        FieldWidth(property.type, type));  // little-endian: the low bytes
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
            return Call(p->getter, self, TypeOf(p->type ? p->type : ""), what);
        }
        if (const MethodDefinition* m = FindMethod(model, methods, methodCount, name, owner)) {
            const Declaration& declaration = model.Parsed(m->declaration);
            if (!declaration.parameters.empty() || declaration.resultType.empty()) {
                throw UsageError(what + " is a method, not a property: " + m->declaration);
            }
            return Call(m->function, self, TypeOf(declaration.resultType), what);
        }
        throw UsageError(owner + " has no property " + Quoted(name));
    }

    void Assign(ObjectRecord* instance, const PropertyDefinition* properties, uint64_t propertyCount,
                const MethodDefinition* methods, uint64_t methodCount, const std::string& owner,
                std::string_view name, const Value& value) {
        std::string what = owner + "." + std::string(name);
        std::vector<NativeArgument> arguments;
        if (instance != nullptr) arguments.push_back(Word(instance->block.get()));
        if (const PropertyDefinition* p = FindProperty(properties, propertyCount, name, owner)) {
            if (p->setter.IsNull()) throw UsageError(what + " is read-only");
            if (zrk::IsStandardAccessor(p->setter)) {
                if (instance == nullptr) {
                    host.Fault(what + ": a shared property cannot use the standard accessor");
                    return;
                }
                WriteField(*instance, *p, value, what);
                return;
            }
            arguments.push_back(Argument(value, TypeOf(p->type ? p->type : ""), what));
            Call(p->setter, arguments, ValueType::kNone, what);
            return;
        }
        if (const MethodDefinition* m = FindMethod(model, methods, methodCount, name, owner)) {
            const Declaration& declaration = model.Parsed(m->declaration);
            if (m->setter.IsNull() || !declaration.parameters.empty())
                throw UsageError(what + " cannot be assigned");
            arguments.push_back(Argument(value, TypeOf(declaration.resultType), what));
            Call(m->setter, arguments, ValueType::kNone, what);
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
        size_t expected = declaration.parameters.size() - skip;
        if (args.size() != expected) {
            throw UsageError(what + " takes " + std::to_string(expected) +
                             (expected == 1 ? " argument" : " arguments") + ", not " +
                             std::to_string(args.size()) + ": " + method.declaration);
        }
        for (size_t i = 0; i < args.size(); ++i) {
            const Parameter& parameter = declaration.parameters[skip + i];
            leading.push_back(Argument(args[i], TypeOf(parameter.type), what + " parameter " + parameter.name,
                                       parameter.type));
        }
        return Call(method.function, leading, TypeOf(declaration.resultType), what);
    }

    // The class constructor and a parameterless "Constructor" method, as a creation runs them.
    void Construct(ObjectRecord& object) {
        const ClassDefinition& c = *object.pluginClass;
        std::vector<NativeArgument> self{Word(object.block.get())};
        if (!c.constructor.IsNull())
            Call(c.constructor, self, ValueType::kNone, object.info.className + " constructor");
        if (const MethodDefinition* m = ParameterlessMethod(c, "Constructor")) {
            Call(m->function, self, ValueType::kNone, object.info.className + ".Constructor");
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
    if (object.pluginClass == nullptr) return false;
    const ClassDefinition& c = *object.pluginClass;
    const PropertyDefinition* p = FindProperty(c.properties, c.propertyCount, property, c.name);
    if (p == nullptr || p->setter.IsNull() || TypeOf(p->type ? p->type : "") != ValueType::kReference)
        return false;
    MemberCalls(host).Assign(&object, c.properties, c.propertyCount, nullptr, 0, c.name, property,
                             Reference{value});
    return true;
}

bool Host::Model::SetIntegerProperty(ObjectRecord& object, std::string_view property, int64_t value) {
    if (object.isException) {
        if (!EqualsIgnoringCase(property, "ErrorNumber")) return false;
        object.errorNumber = value;
        return true;
    }
    if (object.pluginClass == nullptr) return false;
    const ClassDefinition& c = *object.pluginClass;
    const PropertyDefinition* p = FindProperty(c.properties, c.propertyCount, property, c.name);
    ValueType type = p != nullptr ? TypeOf(p->type ? p->type : "") : ValueType::kNone;
    if (p == nullptr || p->setter.IsNull() || (type != ValueType::kInteger && type != ValueType::kInt32))
        return false;
    MemberCalls(host).Assign(&object, c.properties, c.propertyCount, nullptr, 0, c.name, property, value);
    return true;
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
        calls.Call(c.destructor, self, ValueType::kNone, object.info.className + " destructor");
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
    object.destroyed = true;
    object.info.hostHolds = 0;
}

Value UserCode::GetProperty(HostObject instance, std::string_view name) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    return calls.Read(&object, c.properties, c.propertyCount, c.methods, c.methodCount, c.name, name);
}

void UserCode::SetProperty(HostObject instance, std::string_view name, const Value& value) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    ObjectRecord& object = calls.Instance(instance);
    const ClassDefinition& c = *object.pluginClass;
    calls.Assign(&object, c.properties, c.propertyCount, c.methods, c.methodCount, c.name, name, value);
}

Value UserCode::GetSharedProperty(std::string_view className, std::string_view name) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    MemberCalls::Shared shared = calls.SharedMembers(className);
    return calls.Read(nullptr, shared.properties, shared.propertyCount, shared.methods, shared.methodCount,
                      shared.owner, name);
}

void UserCode::SetSharedProperty(std::string_view className, std::string_view name, const Value& value) {
    HostLock lock(host_);
    MemberCalls calls(host_);
    MemberCalls::Shared shared = calls.SharedMembers(className);
    calls.Assign(nullptr, shared.properties, shared.propertyCount, shared.methods, shared.methodCount,
                 shared.owner, name, value);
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

HostString UserCode::NewString(std::string_view bytes, Encoding encoding) {
    HostLock lock(host_);
    return reinterpret_cast<HostString>(
        MemberCalls(host_).model.NewString(std::string(bytes), encoding, false));
}

}  // namespace simhost
