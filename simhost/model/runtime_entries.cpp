// The runtime entry points (simhost/model/runtime_entries.h). Like the others, each records its
// call with its arguments as stable text and the result after " -> ", answers as a forgiving host
// would after a fault, and hands out references the plug-in then owns, unless its row says other.
#include "simhost/model/runtime_entries.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <type_traits>

#include "simhost/model/entry_calls.h"
#include "simhost/model/host_model.h"
#include "simhost/model/record_copy.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

using zrk::HostBoolean;

namespace {

// The host's encoding value for a string built without one.
constexpr zrk::Encoding kNoEncoding = 0xFFFF;

// A declaration as the host compares two: without blanks, in any case.
std::string PrototypeKey(std::string_view text) {
    // Each byte goes through unsigned char because std::isspace and std::tolower are undefined for
    // negative values. "LenB( s as string ) as integer" becomes "lenb(sasstring)asinteger", so
    // spacing and case never decide a match, but a different parameter name does.
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

// The functions a plug-in calls by address, with the helpers they share. An entry finds its host
// with Current, takes the HostLock, opens its record with Begin and closes it with Result, using
// the call number Begin gave. Entries that return nothing mostly leave the record without a
// result. Faults are raised between the two, so a bad argument is reported and the entry still
// returns something the plug-in can go on with.
struct RuntimeEntries : EntryCalls {
    static std::string NameOf(Host& host, const void* address) { return host.model_->NameOf(address); }

    // A string the host made; null after a fault otherwise (nil faults too).
    static StringInfo* KnownString(Host& host, const char* entry, zrk::HostString string) {
        // Nil skips the lookup but takes the same fault as an unknown address. Entries for which
        // nil is a proper argument (REALLockString, LenB, Show, StringToVariant) therefore test
        // for it before they call this.
        StringInfo* info = string != nullptr ? host.model_->FindString(string) : nullptr;
        if (info == nullptr)
            host.Fault(std::string(entry) + ": " + NameOf(host, string) + " is not a string");
        return info;
    }

    // --- strings ---------------------------------------------------------------------------------

    // The bytes stay where the model keeps the string, which outlives every reference to it.
    static const char* StringGetCString(zrk::HostString string) {
        Host& host = Current("StringGetCString");
        HostLock lock(host);
        size_t call = Begin(host, "StringGetCString", NameOf(host, string));
        StringInfo* info = KnownString(host, "StringGetCString", string);
        Result(host, call, info != nullptr ? QuoteBytes(info->value.bytes) : "null");
        // The pointer leads into the model's own std::string, so changing those bytes later would
        // leave the plug-in with a dangling pointer. A reader that stops at the first zero byte
        // may see less than LenB counts.
        return info != nullptr ? info->value.bytes.c_str() : nullptr;
    }

    static void REALLockString(zrk::HostString string) {
        Host& host = Current("REALLockString");
        HostLock lock(host);
        Begin(host, "REALLockString", NameOf(host, string));
        // Locking nil is recorded but is no fault, and there is nothing to count.
        if (string == nullptr) return;
        // libraryReferences counts the references the plug-in owns, so a lock adds one that the
        // plug-in has to give back.
        if (StringInfo* info = KnownString(host, "REALLockString", string)) ++info->libraryReferences;
    }

    static zrk::Encoding REALGetStringEncoding(zrk::HostString string) {
        Host& host = Current("REALGetStringEncoding");
        HostLock lock(host);
        size_t call = Begin(host, "REALGetStringEncoding", NameOf(host, string));
        StringInfo* info = KnownString(host, "REALGetStringEncoding", string);
        // A string built without an encoding and an address that is no string both answer
        // kNoEncoding; only the fault raised by KnownString tells them apart. Nil counts as the
        // second case here, unlike in LenB.
        zrk::Encoding encoding = info != nullptr ? info->value.encoding.value_or(kNoEncoding) : kNoEncoding;
        Result(host, call, HexEncoding(encoding));
        return encoding;
    }

    // --- framework methods ---------------------------------------------------------------------

    static int64_t LenB(zrk::HostString string) {
        Host& host = Current("LenB");
        HostLock lock(host);
        size_t call = Begin(host, "LenB", NameOf(host, string));
        // The length is in bytes, not characters: an "é" held as UTF-8 counts 2. Nil has length 0
        // without a fault, and an unknown string answers 0 after one.
        int64_t length = 0;
        if (string != nullptr) {
            if (StringInfo* info = KnownString(host, "LenB", string))
                length = static_cast<int64_t>(info->value.bytes.size());
        }
        Result(host, call, std::to_string(length));
        return length;
    }

    // Both message box entries end here; the entry name is passed along so that the record and any
    // fault name the one the plug-in really called.
    static void Show(const char* entry, zrk::HostString string) {
        Host& host = Current(entry);
        HostLock lock(host);
        Begin(host, entry, NameOf(host, string));
        std::string text;
        if (string != nullptr) {
            if (StringInfo* info = KnownString(host, entry, string)) text = info->value.bytes;
        }
        // The note is written in every case, with an empty text for nil or an unknown string,
        // since user code would see a box either way.
        host.Note("msgbox " + QuoteBytes(text));
    }
    static void MsgBox(zrk::HostString string) { Show("MsgBox", string); }
    static void RuntimeMsgBox(zrk::HostString string) { Show("RuntimeMsgBox", string); }

    // Sixtieths of a second since the host started.
    static int64_t Ticks() {
        // The start is fixed when this line first runs, so the first call answers about 0 and
        // later calls count from there. A steady clock keeps the count from running backwards when
        // the system time is changed.
        static const auto kStart = std::chrono::steady_clock::now();
        Host& host = Current("Ticks");
        HostLock lock(host);
        size_t call = Begin(host, "Ticks", "");
        auto elapsed = std::chrono::steady_clock::now() - kStart;
        // Multiplying before dividing keeps the fraction of a second: 1500 ms gives 90000 / 1000 =
        // 90 ticks. The division rounds down, so 16 ms is still 0 ticks and 17 ms is 1.
        int64_t ticks = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 / 1000;
        Result(host, call, std::to_string(ticks));
        return ticks;
    }

    // A function the host hands out, by its name or, for a framework method, its declaration.
    struct Row {
        // In Table this is a bare name compared exactly; in FrameworkMethods it is a whole
        // declaration compared through PrototypeKey.
        const char* name;
        // The signature is lost in the cast to void*, so the caller has to cast back to exactly
        // the function's own type before calling it.
        void* address;
    };

    // These methods are reached only through LoadMethod, not by name through Table. Spacing and
    // case of a declaration are free, but parameter names and types must agree with what plug-ins
    // ask for.
    static const std::vector<Row>& FrameworkMethods() {
        static const std::vector<Row> kMethods = {
            {"LenB( s as string ) as integer", reinterpret_cast<void*>(&LenB)},
            {"MsgBox(s As String)", reinterpret_cast<void*>(&MsgBox)},
            {"Ticks() As Integer", reinterpret_cast<void*>(&Ticks)},
        };
        return kMethods;
    }

    // A framework method by its declaration; one the table lacks is shown to user code as asked.
    static void* LoadMethod(Host& host, const char* entry, size_t call, const char* prototype) {
        // The caller already holds the lock and has begun the record; this method only closes it
        // through the call number it is given. A null prototype matches nothing and is answered
        // like an unknown one.
        void* found = nullptr;
        if (prototype != nullptr) {
            // Both sides are reduced to the same key, so "lenb(s As String) As Integer" finds the
            // row written "LenB( s as string ) as integer".
            const std::string wanted = PrototypeKey(prototype);
            for (const Row& method : FrameworkMethods()) {
                // The loop runs on after a match, so if two rows had the same key the later one
                // would win.
                if (PrototypeKey(method.name) == wanted) found = method.address;
            }
        }
        Result(host, call, found != nullptr ? "offered" : "null");
        if (found == nullptr)
            host.Note("asked " + std::string(entry) + " " + QuoteText(prototype) + ": not offered");
        return found;
    }
    static void* REALLoadGlobalMethod(const char* module, const char* prototype) {
        Host& host = Current("REALLoadGlobalMethod");
        HostLock lock(host);
        // The module name is only recorded; the search covers the one table whatever module is
        // asked for.
        size_t call = Begin(host, "REALLoadGlobalMethod", QuoteText(module) + ", " + QuoteText(prototype));
        return LoadMethod(host, "REALLoadGlobalMethod", call, prototype);
    }
    static void* REALLoadObjectMethod(zrk::HostObject object, const char* prototype) {
        Host& host = Current("REALLoadObjectMethod");
        HostLock lock(host);
        size_t call = Begin(host, "REALLoadObjectMethod", NameOf(host, object) + ", " + QuoteText(prototype));
        // The check only raises a fault for an object the host doesn't know. Its result isn't
        // used, so the lookup goes on, and the address found is the plain function, not bound to
        // the object.
        if (object != nullptr) KnownObject(host, "REALLoadObjectMethod", object);
        return LoadMethod(host, "REALLoadObjectMethod", call, prototype);
    }

    // --- objects ---------------------------------------------------------------------------------

    static zrk::HostObject Made(Host& host, size_t call, ObjectRecord* made) {
        // The plug-in's handle for an object is the address of the record's block, the same
        // address FindObject later takes. No reference is counted here, so whoever made the record
        // has to have counted the plug-in's.
        void* object = made != nullptr ? made->block.get() : nullptr;
        Result(host, call, NameOf(host, object));
        return static_cast<zrk::HostObject>(object);
    }

    // A class reference is the host's own: it keeps each, and the plug-in never releases one.
    static void* pluginObjectType(const char* className) {
        Host& host = Current("pluginObjectType");
        HostLock lock(host);
        size_t call = Begin(host, "pluginObjectType", QuoteText(className));
        // Only a null name faults here. A name no registered class bears just answers null, so a
        // plug-in can ask whether a class exists.
        const RecordCopy* definition = className ? host.model_->FindClass(className) : nullptr;
        if (className == nullptr) host.Fault("pluginObjectType: null class name");
        ObjectRecord* reference = definition ? host.model_->ClassReference(*definition) : nullptr;
        void* address = reference != nullptr ? reference->block.get() : nullptr;
        Result(host, call, NameOf(host, address));
        return address;
    }

    static const RecordCopy* ClassOf(Host& host, const char* entry, void* classRef) {
        // A class reference is an object record like an instance, told apart by its classRef
        // field. An instance passed by mistake is found in the model but has no classRef, so it
        // faults like an unknown address.
        ObjectRecord* record = classRef != nullptr ? host.model_->FindObject(classRef) : nullptr;
        if (record == nullptr || record->classRef == nullptr) {
            host.Fault(std::string(entry) + ": " + NameOf(host, classRef) + " is not a class reference");
            return nullptr;
        }
        return record->classRef;
    }

    static zrk::HostObject CreateInstance(void* classRef) {
        Host& host = Current("CreateInstance");
        HostLock lock(host);
        size_t call = Begin(host, "CreateInstance", NameOf(host, classRef));
        const RecordCopy* definition = ClassOf(host, "CreateInstance", classRef);
        // Without a definition nothing is instantiated: ClassOf has already raised the fault, and
        // Made records the null answer.
        return Made(host, call,
                    definition ? host.model_->Instantiate(Shown(definition->name), true) : nullptr);
    }

    static zrk::HostObject PluginNewInstanceOfClass(const zrk::ClassDefinition* definition) {
        Host& host = Current("PluginNewInstanceOfClass");
        HostLock lock(host);
        const Registration* registered = nullptr;
        // The class is recognised by the address of the record the plug-in registered, not by its
        // contents. A second record with equal fields doesn't match, and the pointer is only
        // compared, never read, so a bad one does no harm here.
        for (const Registration& r : host.registrations_) {
            if (r.kind == RegistrationKind::kClass && r.record == definition) {
                registered = &r;
                break;
            }
        }
        // The record is begun only after the search because its argument is the registered name,
        // which an address alone wouldn't show.
        size_t call =
            Begin(host, "PluginNewInstanceOfClass", registered ? registered->name : "unregistered record");
        if (registered == nullptr) {
            host.Fault("PluginNewInstanceOfClass: a class record the plug-in never registered");
            return Made(host, call, nullptr);
        }
        return Made(host, call, host.model_->Instantiate(registered->name, true));
    }

    static void REALLockObject(zrk::HostObject object) {
        Host& host = Current("REALLockObject");
        HostLock lock(host);
        Begin(host, "REALLockObject", NameOf(host, object));
        if (object == nullptr) return;
        // An object the host doesn't know is faulted by KnownObject and left uncounted.
        if (ObjectRecord* record = KnownObject(host, "REALLockObject", object))
            ++record->info.libraryReferences;
    }

    static HostBoolean RuntimeObjectIsa(zrk::HostObject object, void* classRef) {
        Host& host = Current("RuntimeObjectIsa");
        HostLock lock(host);
        size_t call = Begin(host, "RuntimeObjectIsa", NameOf(host, object) + ", " + NameOf(host, classRef));
        // The class reference is checked before the object and regardless of it, so one call can
        // report both as faults. A null object raises none and simply answers false.
        const RecordCopy* wanted = ClassOf(host, "RuntimeObjectIsa", classRef);
        bool isa = false;
        ObjectRecord* record = object != nullptr ? KnownObject(host, "RuntimeObjectIsa", object) : nullptr;
        // The instance's class, then each superclass the plug-in registered. The plug-in's records
        // may name superclasses in a circle: no chain is longer than the classes registered.
        size_t steps = 0;
        // Each step moves to the superclass by name, and the walk ends at a class without one or
        // with one that isn't registered. With two registrations naming each other, steps lets the
        // body run for 0, 1 and 2, three times at most, and the answer is then false unless the
        // wanted class was met.
        for (const RecordCopy* c = record ? record->pluginClass : nullptr;
             c != nullptr && wanted && steps++ <= host.registrations_.size();
             c = c->superName ? host.model_->FindClass(*c->superName) : nullptr) {
            // The same copy matches at once; the comparison by name covers a class that exists in
            // two copies under one name.
            if (c == wanted || EqualsIgnoringCase(Shown(c->name), Shown(wanted->name))) {
                isa = true;
                break;
            }
        }
        Result(host, call, isa ? "true" : "false");
        return isa ? 1 : 0;
    }

    // --- properties by name ----------------------------------------------------------------------

    template <typename T>
    static std::string Text(T value) {
        // std::to_string would print a double with six fixed decimals and lose small values, so
        // floating-point values go through FormatDouble.
        if constexpr (std::is_floating_point_v<T>) {
            return FormatDouble(value);
        } else {
            return std::to_string(value);
        }
    }

    // REALGetPropValue...: the value of a plug-in class instance's property of one of `types` (its
    // class's, or one user code declared on it) into *out.
    template <typename T>
    static HostBoolean GetProperty(const char* entry, std::vector<NativeType> types, zrk::HostObject object,
                                   const char* property, T* out) {
        Host& host = Current(entry);
        HostLock lock(host);
        size_t call = Begin(host, entry, NameOf(host, object) + ", " + QuoteText(property));
        ObjectRecord* record = KnownObject(host, entry, object);
        // This is checked even when the object has already faulted, so that both mistakes appear
        // in the transcript. A null property name raises no fault here and only leads to false.
        if (out == nullptr) host.Fault(std::string(entry) + ": null out pointer");
        std::optional<Value> value;
        // A String is read only as one; the Object entry reads every other reference.
        constexpr ByNameReference kReference =
            std::is_same_v<T, zrk::HostString> ? ByNameReference::kString : ByNameReference::kObject;
        // The model is asked only when all three pointers can be used. If it has no value to give,
        // the entry answers false and *out is left as it was, so the plug-in must test the answer
        // before it reads *out.
        if (record != nullptr && property != nullptr && out != nullptr)
            value = host.model_->GetPropertyByName(*record, property, types, kReference);
        if (!value) {
            Result(host, call, "false");
            return 0;
        }
        std::string shown;
        if constexpr (std::is_pointer_v<T>) {
            // A value that isn't a Reference reads as nil instead of throwing from std::get. The
            // numeric branches fall back in the same way, to 0 or false.
            void* address =
                std::holds_alternative<Reference>(*value) ? std::get<Reference>(*value).address : nullptr;
            // The plug-in gets a reference of its own.
            if (StringInfo* s = host.model_->FindString(address)) ++s->libraryReferences;
            // The address can belong to a string or to an object, so both are looked up and the
            // one that is found gains the plug-in's reference. Without the count the plug-in's
            // later release would take away a reference it never had.
            if (ObjectRecord* o = host.model_->FindObject(address)) ++o->info.libraryReferences;
            *out = static_cast<T>(address);
            shown = NameOf(host, address);
        } else if constexpr (std::is_floating_point_v<T>) {
            *out = static_cast<T>(std::holds_alternative<double>(*value) ? std::get<double>(*value) : 0.0);
            shown = Text(*out);
        } else if constexpr (std::is_same_v<T, HostBoolean>) {
            *out = std::holds_alternative<bool>(*value) && std::get<bool>(*value) ? 1 : 0;
            // Booleans need a branch of their own ahead of the integers: the model keeps them as
            // bool, and the integer branch, which looks for int64_t, would read them all as 0.
            shown = *out != 0 ? "true" : "false";
        } else {
            *out = static_cast<T>(std::holds_alternative<int64_t>(*value) ? std::get<int64_t>(*value) : 0);
            // The model hands over integers as int64_t; *out has been narrowed to the caller's
            // width, and the text shows that narrowed value, the one the plug-in really got.
            shown = Text(static_cast<int64_t>(*out));
        }
        Result(host, call, "true, " + shown);
        return 1;
    }
    // In each of these wrappers the type of out picks T, and so how the value is written, while
    // the list says which native types the property may have. The two have to agree, as here
    // int64_t and kInt64.
    static HostBoolean REALGetPropValueInteger(zrk::HostObject o, const char* p, int64_t* out) {
        return GetProperty("REALGetPropValueInteger", {NativeType::kInt64}, o, p, out);
    }
    static HostBoolean REALGetPropValueInt(zrk::HostObject o, const char* p, int32_t* out) {
        return GetProperty("REALGetPropValueInt", {NativeType::kInt32}, o, p, out);
    }
    static HostBoolean REALGetPropValueInt8(zrk::HostObject o, const char* p, int8_t* out) {
        return GetProperty("REALGetPropValueInt8", {NativeType::kInt8}, o, p, out);
    }
    static HostBoolean REALGetPropValueBool(zrk::HostObject o, const char* p, HostBoolean* out) {
        return GetProperty("REALGetPropValueBool", {NativeType::kBoolean}, o, p, out);
    }
    static HostBoolean REALGetPropValueDouble(zrk::HostObject o, const char* p, double* out) {
        return GetProperty("REALGetPropValueDouble", {NativeType::kDouble}, o, p, out);
    }
    // The String and Object entries both ask for kReference; what separates them is T, from which
    // GetProperty derives the ByNameReference it passes to the model.
    static HostBoolean REALGetPropValueString(zrk::HostObject o, const char* p, zrk::HostString* out) {
        return GetProperty("REALGetPropValueString", {NativeType::kReference}, o, p, out);
    }
    static HostBoolean REALGetPropValueObject(zrk::HostObject o, const char* p, zrk::HostObject* out) {
        return GetProperty("REALGetPropValueObject", {NativeType::kReference}, o, p, out);
    }

    // REALSetPropValue...: assigns a plug-in class instance's property of one of `types` (its
    // class's, or one user code declared on it), as user code does.
    static HostBoolean SetProperty(const char* entry, std::vector<NativeType> types, zrk::HostObject object,
                                   const char* property, const Value& value, const std::string& shown) {
        Host& host = Current(entry);
        HostLock lock(host);
        // The caller supplies the value's text because Value alone can't tell, for example, a
        // colour from an integer.
        size_t call = Begin(host, entry, NameOf(host, object) + ", " + QuoteText(property) + ", " + shown);
        ObjectRecord* record = KnownObject(host, entry, object);
        // An unknown object or a null name stops the test before the model is called, so nothing
        // is assigned and the entry answers false.
        bool set = record != nullptr && property != nullptr &&
                   host.model_->SetPropertyByName(*record, property, types, value);
        Result(host, call, set ? "true" : "false");
        return set ? 1 : 0;
    }
    static HostBoolean REALSetPropValueInt(zrk::HostObject o, const char* p, int32_t value) {
        // Value carries integers as int64_t, so the argument is widened explicitly; the type list
        // still tells the model that the property is a 32-bit one.
        return SetProperty("REALSetPropValueInt", {NativeType::kInt32}, o, p, int64_t{value}, Text(value));
    }
    static HostBoolean REALSetPropValueBool(zrk::HostObject o, const char* p, HostBoolean value) {
        // Comparing with 0 makes a real bool, so any non-zero HostBoolean, 2 as well as 1, is
        // assigned and shown as true.
        return SetProperty("REALSetPropValueBool", {NativeType::kBoolean}, o, p, value != 0,
                           value != 0 ? "true" : "false");
    }
    static HostBoolean REALSetPropValueDouble(zrk::HostObject o, const char* p, double value) {
        return SetProperty("REALSetPropValueDouble", {NativeType::kDouble}, o, p, value, Text(value));
    }
    static HostBoolean REALSetPropValueObject(zrk::HostObject o, const char* p, zrk::HostObject value) {
        // The host is needed here already because NameOf makes the value's text before SetProperty
        // runs; SetProperty then finds the host again for itself.
        Host& host = Current("REALSetPropValueObject");
        return SetProperty("REALSetPropValueObject", {NativeType::kReference}, o, p, Reference{value},
                           NameOf(host, value));
    }
    static HostBoolean REALSetPropValueColor(zrk::HostObject o, const char* p, uint32_t value) {
        // An unsigned 32-bit colour fits int64_t without turning negative: 0xFF000000 is passed on
        // and shown as 4278190080.
        return SetProperty("REALSetPropValueColor", {NativeType::kColor}, o, p, int64_t{value}, Text(value));
    }

    // --- variants --------------------------------------------------------------------------------

    static zrk::HostObject Variant(const char* entry, const std::string& type, const std::string& value) {
        // All variant entries meet here. The object holds no typed value, only a text of type and
        // value: IntegerToVariant(42) records the argument "42" and keeps "Integer 42", while
        // Int32ToVariant(42) keeps "Int32 42".
        Host& host = Current(entry);
        HostLock lock(host);
        size_t call = Begin(host, entry, value);
        ObjectRecord* made = host.model_->NewObject("Variant", 0);
        made->variant = type + " " + value;
        // The new variant starts with one reference, the plug-in's, which it has to release.
        made->info.libraryReferences = 1;
        return Made(host, call, made);
    }
    static zrk::HostObject IntegerToVariant(int64_t v) {
        return Variant("IntegerToVariant", "Integer", Text(v));
    }
    static zrk::HostObject Int32ToVariant(int32_t v) { return Variant("Int32ToVariant", "Int32", Text(v)); }
    static zrk::HostObject UInt64ToVariant(uint64_t v) {
        return Variant("UInt64ToVariant", "UInt64", Text(v));
    }
    static zrk::HostObject DoubleToVariant(double v) { return Variant("DoubleToVariant", "Double", Text(v)); }
    static zrk::HostObject BooleanToVariant(HostBoolean v) {
        return Variant("BooleanToVariant", "Boolean", v != 0 ? "true" : "false");
    }
    static zrk::HostObject CurrencyToVariant(int64_t v) {
        return Variant("CurrencyToVariant", "Currency", FormatCurrency(v));
    }
    // The variant holds the string: the host takes a hold of its own.
    static zrk::HostObject StringToVariant(zrk::HostString string) {
        // The lock is held while Variant below takes it again on the same host, so HostLock must
        // stay re-entrant. It also means a fault for an unknown string is raised before the call
        // itself is recorded, because Begin runs only in Variant.
        Host& host = Current("StringToVariant");
        HostLock lock(host);
        // The text stays "nil" for a null string and also for one the host doesn't know; the
        // latter has its fault besides, and no hold is taken in either case.
        std::string text = "nil";
        if (string != nullptr) {
            if (StringInfo* info = KnownString(host, "StringToVariant", string)) {
                host.model_->Hold(string);
                text = QuoteBytes(info->value.bytes);
            }
        }
        return Variant("StringToVariant", "String", text);
    }

    // --- events ----------------------------------------------------------------------------------

    // The handler user code implements for event `id` of `instance` (the id the host wrote into
    // the event record), or null: the plug-in then goes on without it.
    static void* GetEventInstance(zrk::HostObject instance, uintptr_t id) {
        Host& host = Current("GetEventInstance");
        HostLock lock(host);
        size_t call = Begin(host, "GetEventInstance", NameOf(host, instance) + ", " + std::to_string(id));
        void* handler = nullptr;
        if (KnownObject(host, "GetEventInstance", instance) != nullptr) {
            // Event ids count from 1, so 0 is invalid and the size itself is the last valid id:
            // with three events, 1 to 3 pass and 4 faults. The id is checked only once the
            // instance is known.
            if (id == 0 || id > host.model_->events.size()) {
                host.Fault("GetEventInstance: " + std::to_string(id) + " is no event id the host wrote");
            } else {
                handler = host.model_->EventHandler(instance, id);
            }
        }
        // Null without a fault is the ordinary answer for an event that user code doesn't handle.
        Result(host, call, handler != nullptr ? "handler" : "null");
        return handler;
    }

    // --- arrays ----------------------------------------------------------------------------------

    static int64_t RuntimeUBound(zrk::HostArray array) {
        Host& host = Current("RuntimeUBound");
        HostLock lock(host);
        size_t call = Begin(host, "RuntimeUBound", NameOf(host, array));
        ArrayInfo* info = array != nullptr ? host.model_->FindArray(array) : nullptr;
        if (info == nullptr) host.Fault("RuntimeUBound: " + NameOf(host, array) + " is not an array");
        // The bound is the last index, not the count: three elements have bound 2. An address that
        // is no array answers -1, which a loop from 0 to the bound takes as nothing to read.
        int64_t bound = info != nullptr ? info->bound : -1;
        Result(host, call, std::to_string(bound));
        return bound;
    }

    // The host's arrays hold what their maker put there; the plug-in's own, made with a bound, hold
    // nil strings. An index beyond the bound, or an array of structures, is the plug-in's fault.
    static zrk::HostString RuntimeDirectReadStringArray(zrk::HostArray array, int64_t index) {
        Host& host = Current("RuntimeDirectReadStringArray");
        HostLock lock(host);
        size_t call =
            Begin(host, "RuntimeDirectReadStringArray", NameOf(host, array) + ", " + std::to_string(index));
        // The checks run from the array to the index, and the first that fails raises the only
        // fault, since info->bound can be read only once the array is known. The bound itself is a
        // valid index.
        ArrayInfo* info = array != nullptr ? host.model_->FindArray(array) : nullptr;
        if (info == nullptr) {
            host.Fault("RuntimeDirectReadStringArray: " + NameOf(host, array) + " is not an array");
        } else if (host.model_->structureArrays.contains(array)) {
            host.Fault("RuntimeDirectReadStringArray: " + NameOf(host, array) + " holds no strings");
        } else if (index < 0 || index > info->bound) {
            host.Fault("RuntimeDirectReadStringArray: index " + std::to_string(index) +
                       (index < 0 ? " is below the first index 0 of"
                                  : " is beyond the bound " + std::to_string(info->bound) + " of") +
                       " " + NameOf(host, array));
        }
        // Each path ends in nil; the checks above decide only whether a fault goes with it.
        Result(host, call, "nil");
        return nullptr;
    }

    // An element of user code's array of structures, its bytes (the structure's size, as the
    // host lays it out) copied into *out. Reading anything else, or outside the bound, is the
    // plug-in's fault, and nothing is written.
    static void RuntimeDirectReadStructureArray(zrk::HostArray array, int64_t index, void* out) {
        Host& host = Current("RuntimeDirectReadStructureArray");
        HostLock lock(host);
        const char* entry = "RuntimeDirectReadStructureArray";
        size_t call = Begin(host, entry, NameOf(host, array) + ", " + std::to_string(index));
        ArrayInfo* info = array != nullptr ? host.model_->FindArray(array) : nullptr;
        // The lookup is made before the array is checked, which is harmless: the iterator is read
        // only after the comparison with end().
        auto elements = host.model_->structureArrays.find(array);
        if (info == nullptr) {
            host.Fault(std::string(entry) + ": " + NameOf(host, array) + " is not an array");
        } else if (elements == host.model_->structureArrays.end()) {
            host.Fault(std::string(entry) + ": " + NameOf(host, array) + " holds no structures");
        } else if (index < 0 || index > info->bound) {
            host.Fault(std::string(entry) + ": index " + std::to_string(index) + " is outside " +
                       NameOf(host, array) + " (bound " + std::to_string(info->bound) + "): nothing written");
        } else if (out == nullptr) {
            host.Fault(std::string(entry) + ": null out pointer");
        } else {
            // Elements lie back to back, each layout.size bytes long, so element 2 of a 12-byte
            // structure starts at byte 24. The plug-in's buffer must have room for the whole size,
            // as nothing here can check it.
            const size_t size = elements->second.layout.size;
            // A structure without fields has size 0 and its byte store may be empty, with a null
            // data(); memcpy must not be given a null pointer even for 0 bytes.
            if (size != 0)
                std::memcpy(out, elements->second.bytes.data() + static_cast<size_t>(index) * size, size);
            // The texts in shown run parallel to the elements and need one for each index up to
            // the bound. Only a successful read gets a result; the fault paths leave the record
            // without one.
            Result(host, call, elements->second.shown[static_cast<size_t>(index)]);
        }
    }

    // An entry can be found by a plug-in only if it has a row here, under the exact name it asks
    // for. LenB, MsgBox and Ticks have none, because they are offered by declaration through
    // FrameworkMethods.
    static const std::vector<Row>& Table() {
        static const std::vector<Row> kRows = {
            {"StringGetCString", reinterpret_cast<void*>(&StringGetCString)},
            {"REALLockString", reinterpret_cast<void*>(&REALLockString)},
            {"REALGetStringEncoding", reinterpret_cast<void*>(&REALGetStringEncoding)},
            {"REALLoadGlobalMethod", reinterpret_cast<void*>(&REALLoadGlobalMethod)},
            {"REALLoadObjectMethod", reinterpret_cast<void*>(&REALLoadObjectMethod)},
            {"RuntimeMsgBox", reinterpret_cast<void*>(&RuntimeMsgBox)},
            {"pluginObjectType", reinterpret_cast<void*>(&pluginObjectType)},
            {"CreateInstance", reinterpret_cast<void*>(&CreateInstance)},
            {"PluginNewInstanceOfClass", reinterpret_cast<void*>(&PluginNewInstanceOfClass)},
            {"REALLockObject", reinterpret_cast<void*>(&REALLockObject)},
            {"RuntimeObjectIsa", reinterpret_cast<void*>(&RuntimeObjectIsa)},
            {"REALGetPropValueInteger", reinterpret_cast<void*>(&REALGetPropValueInteger)},
            {"REALGetPropValueInt", reinterpret_cast<void*>(&REALGetPropValueInt)},
            {"REALGetPropValueInt8", reinterpret_cast<void*>(&REALGetPropValueInt8)},
            {"REALGetPropValueBool", reinterpret_cast<void*>(&REALGetPropValueBool)},
            {"REALGetPropValueDouble", reinterpret_cast<void*>(&REALGetPropValueDouble)},
            {"REALGetPropValueString", reinterpret_cast<void*>(&REALGetPropValueString)},
            {"REALGetPropValueObject", reinterpret_cast<void*>(&REALGetPropValueObject)},
            {"REALSetPropValueInt", reinterpret_cast<void*>(&REALSetPropValueInt)},
            {"REALSetPropValueBool", reinterpret_cast<void*>(&REALSetPropValueBool)},
            {"REALSetPropValueDouble", reinterpret_cast<void*>(&REALSetPropValueDouble)},
            {"REALSetPropValueObject", reinterpret_cast<void*>(&REALSetPropValueObject)},
            {"REALSetPropValueColor", reinterpret_cast<void*>(&REALSetPropValueColor)},
            {"IntegerToVariant", reinterpret_cast<void*>(&IntegerToVariant)},
            {"Int32ToVariant", reinterpret_cast<void*>(&Int32ToVariant)},
            {"UInt64ToVariant", reinterpret_cast<void*>(&UInt64ToVariant)},
            {"DoubleToVariant", reinterpret_cast<void*>(&DoubleToVariant)},
            {"BooleanToVariant", reinterpret_cast<void*>(&BooleanToVariant)},
            {"StringToVariant", reinterpret_cast<void*>(&StringToVariant)},
            {"CurrencyToVariant", reinterpret_cast<void*>(&CurrencyToVariant)},
            {"GetEventInstance", reinterpret_cast<void*>(&GetEventInstance)},
            {"RuntimeUBound", reinterpret_cast<void*>(&RuntimeUBound)},
            {"RuntimeDirectReadStringArray", reinterpret_cast<void*>(&RuntimeDirectReadStringArray)},
            {"RuntimeDirectReadStructureArray", reinterpret_cast<void*>(&RuntimeDirectReadStructureArray)},
        };
        return kRows;
    }
};

void* RuntimeEntryAddress(std::string_view name) {
    // Names are compared exactly, case included, unlike framework declarations: "reallockstring"
    // finds nothing and gives null.
    for (const RuntimeEntries::Row& row : RuntimeEntries::Table()) {
        if (name == row.name) return row.address;
    }
    return nullptr;
}

std::vector<std::string> RuntimeEntryNames() {
    std::vector<std::string> names;
    // The names are copied into strings of the caller's own, so the list can be sorted or changed
    // without touching the table.
    for (const RuntimeEntries::Row& row : RuntimeEntries::Table()) names.emplace_back(row.name);
    return names;
}

}  // namespace zrkhost::model
