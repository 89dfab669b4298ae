// The entry points the host offers (the seventeen the library uses, and the other registration
// entry points), and the resolver that hands them out.
//
// Each entry point records its call (arguments as stable text, the result after " -> "), checks
// what the host relies on, and updates the model. Breaches go to faults() and the entry answers as
// a forgiving host would, so one scenario shows every fault instead of stopping at the first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "simhost/model/entry_calls.h"
#include "simhost/model/host_model.h"
#include "simhost/model/other_records.h"
#include "simhost/model/record_checks.h"
#include "simhost/model/record_copy.h"
#include "simhost/model/registration_entries.h"
#include "simhost/model/runtime_entries.h"
#include "simhost/text/text_encoding.h"
#include "simhost/text/text_format.h"

namespace zrkhost::model {

using namespace zrkhost::text;

// Answers a plug-in's calls as the host would, keeping a transcript and a list of faults as it
// goes. Control enters through Resolve, which turns a name into the address of a static function,
// or null; the plug-in then calls that function directly. The functions share the active host:
// they find it, take its lock, record the call with Begin before they change the model, and add an
// outcome with Result where there is one. Registration records are copied, checked, written to and
// then filed, in that order. Strings and objects handed back by the plug-in are looked up in the
// model before their records are used.
void RememberRecord(const void* record);

namespace {

std::string QuoteData(const void* data, uint32_t count) {
    return data == nullptr ? "null" : QuoteBytes(std::string_view(static_cast<const char*>(data), count));
}

const char* BooleanText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The functions are static because the plug-in holds their bare addresses: no object travels with
// a call, so the host has to be found anew each time.
struct EntryPoints : EntryCalls {
    static double REALGetRBVersion() {
        Host& host = Current("REALGetRBVersion");
        HostLock lock(host);
        double version = host.settings_.hostVersion.value_or(0.0);
        Result(host, Begin(host, "REALGetRBVersion", ""), FormatDouble(version));
        return version;
    }

    static void RegisterPluginVersion(int32_t sdkVersion) {
        Host& host = Current("RegisterPluginVersion");
        HostLock lock(host);
        Begin(host, "RegisterPluginVersion", std::to_string(sdkVersion));
        if (host.reportedSdkVersion_) {
            host.Fault("RegisterPluginVersion: reported again (" + std::to_string(sdkVersion) + " after " +
                       std::to_string(*host.reportedSdkVersion_) + ")");
        }
        if (!host.registrations_.empty()) host.Fault("RegisterPluginVersion: reported after a registration");
        // A repeated report is stored as well, so after 1 and 2 a report of 3 is faulted as "3
        // after 2".
        host.reportedSdkVersion_ = sdkVersion;
    }

    static zrk::HostBoolean REALinRuntime() {
        Host& host = Current("REALinRuntime");
        HostLock lock(host);
        Result(host, Begin(host, "REALinRuntime", ""), BooleanText(host.settings_.inRuntime));
        return host.settings_.inRuntime ? 1 : 0;
    }

    // The host writes into the plug-in's own records as it accepts them, after checking them: into a
    // class record's forSystemUse where an instance's data area lies, into each event record's an
    // id by which the plug-in names the event later. A record in read-only memory ends the run here,
    // as it would in the IDE. `copy` learns what was written, as the record now reads.
    static void Accept(Host& host, RegistrationKind kind, const void* record, RecordCopy& copy) {
        // Module records get no writes. A class extension gets event ids below but no data offset,
        // which is for kClass alone.
        if (kind == RegistrationKind::kModule) return;
        auto* bytes = static_cast<unsigned char*>(const_cast<void*>(record));
        if (kind == RegistrationKind::kClass) {
            WriteWord(bytes + offsetof(zrk::ClassDefinition, forSystemUse), host.settings_.dataOffset);
            copy.forSystemUse = host.settings_.dataOffset;
        }
        // The id is the event's place in the model's list, from 1: GetEventInstance finds the class
        // and the event by it.
        auto* events = static_cast<unsigned char*>(const_cast<void*>(copy.events.address));
        // The pushed pointers lead into the copy itself, so it must stay at its address, its
        // element list unchanged, while the model's list is in use; the shared_ptr that Register
        // files keeps it there. The id is the list's size after the push: with 3 events there
        // already, a record's two events get 4 and 5.
        for (uint64_t i = 0; i < copy.events.elements.size(); ++i) {
            host.model_->events.push_back({&copy, &copy.events.elements[i]});
            WriteWord(
                events + i * sizeof(zrk::EventDefinition) + offsetof(zrk::EventDefinition, forSystemUse),
                host.model_->events.size());
        }
    }
    // Writes eight bytes whatever the field, so `at` must have that much room; memcpy asks for no
    // alignment.
    static void WriteWord(unsigned char* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

    // Class names are one namespace for the host, in any case.
    static bool IsRegisteredClass(const Host& host, const std::string& name) {
        // Extensions are filed in the same list but passed over here, so an extension and a class
        // may share a name without a fault.
        for (const Registration& r : host.registrations_) {
            if (r.kind == RegistrationKind::kClass && EqualsIgnoringCase(r.name, name)) return true;
        }
        return false;
    }

    // The common path of the three entry points below. A record with faults is still accepted and
    // filed, since noting a fault does not end the call; a null record is the one case that
    // returns early, with nothing filed.
    static void Register(const char* entry, RegistrationKind kind, const void* record) {
        Host& host = Current(entry);
        HostLock lock(host);
        if (record == nullptr) {
            Begin(host, entry, "null");
            host.Fault(std::string(entry) + ": null record");
            return;
        }
        // Taken before Accept writes, so the checks see the fields as the plug-in passed them. The
        // copy is on the heap, so its address survives the move of the pointer into
        // registrations_, which the event list relies on.
        auto copy = std::make_shared<RecordCopy>(ReadRecord(kind, record));
        const std::string name = Shown(copy->name);
        Begin(host, entry, name);
        for (std::string& fault :
             CheckRecord(kind, *copy, host.expectedSdkVersion(), std::string(entry) + " " + name))
            host.Fault(std::move(fault));
        // A class without a name is no second class: nothing names it.
        if (kind == RegistrationKind::kClass && copy->name && IsRegisteredClass(host, name))
            host.Fault(std::string(entry) + " " + name + ": the class is registered already");
        Accept(host, kind, record, *copy);
        host.registrations_.push_back({kind, record, name, std::move(copy)});
        RememberRecord(record);
    }

    static void PluginRegisterClass(zrk::ClassDefinition* definition) {
        Register("PluginRegisterClass", RegistrationKind::kClass, definition);
    }
    static void PluginRegisterClassExtension(zrk::ClassDefinition* definition) {
        Register("PluginRegisterClassExtension", RegistrationKind::kExtension, definition);
    }
    static void PluginRegisterModule(zrk::ModuleDefinition* definition) {
        Register("PluginRegisterModule", RegistrationKind::kModule, definition);
    }

    // Any other registration: the call is recorded and the record kept, read and checked as far as
    // its known layout goes. One function per entry point, so that the record is filed under its name.
    template <size_t Row>
    static void RegisterOther(const void* record) {
        const OtherRegistrationEntry& row = kOtherRegistrationEntries[Row];
        Host& host = Current(row.entry);
        HostLock lock(host);
        OtherRegistration registration{.entry = row.entry, .record = record};
        // Stays empty for a null record and for one that ReadOtherRecord does not read. Then no
        // checks run, but the call is filed all the same.
        std::optional<OtherRecordCopy> copy;
        if (record != nullptr) copy = ReadOtherRecord(row.layout, record);
        if (copy) {
            registration.read = true;
            registration.version = copy->Version();
            registration.name = copy->Name();
        }
        Begin(host, row.entry,
              record == nullptr   ? "null"
              : registration.name ? *registration.name
                                  : "(unread record)");
        if (record == nullptr) {
            host.Fault(std::string(row.entry) + ": null record");
            // Unlike in Register, a null record is filed here, so the list still shows that the
            // entry point was called.
            host.otherRegistrations_.push_back(std::move(registration));
            return;
        }
        if (copy) {
            for (std::string& fault :
                 CheckOtherRecord(*copy, host.expectedSdkVersion(),
                                  std::string(row.entry) + " " + registration.name.value_or("(null)")))
                host.Fault(std::move(fault));
        }
        // Written after the copy was taken and checked, so the copy keeps the field as the plug-in
        // passed it. Records of other layouts are not written to.
        if (row.layout == OtherLayout::kControl) {
            WriteWord(static_cast<unsigned char*>(const_cast<void*>(record)) +
                          offsetof(ControlRecord, forSystemUse),
                      host.settings_.dataOffset);
        }
        if (copy) registration.copy = std::make_shared<const OtherRecordCopy>(std::move(*copy));
        host.otherRegistrations_.push_back(std::move(registration));
        RememberRecord(record);
    }

    template <size_t... Rows>
    static void* OtherAddress(std::string_view name, std::index_sequence<Rows...>) {
        using Fn = void (*)(const void*);
        // The pack expands to one function per row, in table order, so kFunctions[i] belongs to
        // kOtherRegistrationEntries[i]. Address must pass a sequence as long as the table: a
        // shorter one would leave the last rows unanswered.
        constexpr Fn kFunctions[] = {&RegisterOther<Rows>...};
        for (size_t i = 0; i < sizeof...(Rows); ++i) {
            if (name == kOtherRegistrationEntries[i].entry) return reinterpret_cast<void*>(kFunctions[i]);
        }
        return nullptr;
    }

    // Both builders copy the bytes during the call; the caller owns the new string.
    static HostString Build(Host& host, size_t call, const void* data, uint32_t byteCount,
                            std::optional<Encoding> encoding) {
        // The hook runs after the call is recorded and before a string is made. If it throws,
        // "threw" becomes the call's result and the exception goes on to the caller of the entry
        // point.
        if (host.settings_.onBuildString) {
            try {
                host.settings_.onBuildString();
            } catch (...) {
                Result(host, call, "threw");
                throw;
            }
        }
        // Null data is accepted with a count of zero and gives an empty string.
        // REALBuildString(null, 4) gets a fault and a nil answer, and its transcript arguments end
        // up as "null, 4 -> nil".
        if (data == nullptr && byteCount != 0) {
            host.Fault(host.calls_[call].entry + ": null data with " + std::to_string(byteCount) + " bytes");
            Result(host, call, "nil");
            return nullptr;
        }
        std::string bytes =
            data == nullptr ? std::string() : std::string(static_cast<const char*>(data), byteCount);
        StringInfo* string = host.model_->NewString(std::move(bytes), encoding, true);
        Result(host, call, host.model_->NameOf(string));
        return reinterpret_cast<HostString>(string);
    }
    static HostString REALBuildString(const void* data, uint32_t byteCount) {
        Host& host = Current("REALBuildString");
        HostLock lock(host);
        size_t call =
            Begin(host, "REALBuildString", QuoteData(data, byteCount) + ", " + std::to_string(byteCount));
        return Build(host, call, data, byteCount, std::nullopt);
    }
    static HostString REALBuildStringWithEncoding(const void* data, uint32_t byteCount, Encoding encoding) {
        Host& host = Current("REALBuildStringWithEncoding");
        HostLock lock(host);
        size_t call = Begin(
            host, "REALBuildStringWithEncoding",
            QuoteData(data, byteCount) + ", " + std::to_string(byteCount) + ", " + HexEncoding(encoding));
        return Build(host, call, data, byteCount, encoding);
    }

    // A string argument the host must know; null after a fault otherwise.
    static StringInfo* KnownString(Host& host, const char* entry, HostString string) {
        if (string == nullptr) {
            host.Fault(std::string(entry) + ": nil string");
            return nullptr;
        }
        StringInfo* info = host.model_->FindString(string);
        if (info == nullptr)
            host.Fault(std::string(entry) + ": " + host.model_->NameOf(string) + " is not a string");
        return info;
    }

    static void REALSetStringEncoding(HostString string, Encoding encoding) {
        Host& host = Current("REALSetStringEncoding");
        HostLock lock(host);
        Begin(host, "REALSetStringEncoding", host.model_->NameOf(string) + ", " + HexEncoding(encoding));
        // Changes just the label: the bytes stay as they are, whereas REALConvertString makes a
        // new string from converted bytes.
        if (StringInfo* info = KnownString(host, "REALSetStringEncoding", string))
            info->value.encoding = encoding;
    }

    static HostString REALConvertString(HostString string, Encoding encoding) {
        Host& host = Current("REALConvertString");
        HostLock lock(host);
        size_t call =
            Begin(host, "REALConvertString", host.model_->NameOf(string) + ", " + HexEncoding(encoding));
        // Converting nil gives nil: the library passes nil on and must cope with the answer.
        StringInfo* source = string == nullptr ? nullptr : KnownString(host, "REALConvertString", string);
        // Reached for nil, without a fault, and for an unknown handle, whose fault KnownString has
        // already noted.
        if (source == nullptr) {
            Result(host, call, "nil");
            return nullptr;
        }
        // The source is left as it was, references included, so converting a string does not count
        // as unlocking it.
        StringInfo* converted = host.model_->NewString(
            ConvertText(source->value.bytes, source->value.encoding, encoding), encoding, true);
        Result(host, call, host.model_->NameOf(converted));
        return reinterpret_cast<HostString>(converted);
    }

    // Takes one of the plug-in's references; a reference it does not hold is a release too many.
    static void Release(Host& host, const char* entry, void* reference, int& libraryReferences) {
        // The count belongs to the caller's record and is taken by reference, so strings and
        // objects share this rule. From 1, the first release leaves 0 and the second is a fault;
        // the count is not taken below 0, so a third is a fault too.
        if (libraryReferences > 0) {
            --libraryReferences;
            return;
        }
        host.Fault(std::string(entry) + ": " + host.model_->NameOf(reference) + " released twice");
    }

    static void REALUnlockString(HostString string) {
        Host& host = Current("REALUnlockString");
        HostLock lock(host);
        Begin(host, "REALUnlockString", host.model_->NameOf(string));
        // Unlocking nil does nothing: plug-ins' finalizers unlock whatever a field holds, nil or not.
        if (string == nullptr) return;
        if (StringInfo* info = KnownString(host, "REALUnlockString", string)) {
            Release(host, "REALUnlockString", string, info->libraryReferences);
        }
    }

    static HostObject PluginNewInstance(const char* className) {
        Host& host = Current("PluginNewInstance");
        HostLock lock(host);
        size_t call = Begin(host, "PluginNewInstance", QuoteText(className));
        ObjectRecord* made = nullptr;
        if (className == nullptr) {
            host.Fault("PluginNewInstance: null class name");
        } else if (host.model_->exceptionClasses.contains(className)) {
            // An exception class is made directly, with one reference for the plug-in that
            // REALUnlockObject takes back. Other names go to Instantiate, whose null answer
            // becomes a nil object below.
            made = host.model_->NewObject(className, 0);
            made->isException = true;
            made->info.libraryReferences = 1;
        } else {
            made = host.model_->Instantiate(className, true);
        }
        // The plug-in gets the address of the object's block, not of its ObjectRecord, so a handle
        // coming back must go through FindObject to reach the record.
        void* object = made != nullptr ? made->block.get() : nullptr;
        Result(host, call, host.model_->NameOf(object));
        return static_cast<HostObject>(object);
    }

    static zrk::HostBoolean REALSetPropValueString(HostObject object, const char* property,
                                                   HostString value) {
        Host& host = Current("REALSetPropValueString");
        HostLock lock(host);
        size_t call = Begin(
            host, "REALSetPropValueString",
            host.model_->NameOf(object) + ", " + QuoteText(property) + ", " + host.model_->NameOf(value));
        bool set = false;
        ObjectRecord* record = KnownObject(host, "REALSetPropValueString", object);
        // The value is tested even when the object was bad, so a call with both unknown yields two
        // faults. A nil value goes on to SetStringProperty, and a null property name answers false
        // without a fault.
        if (value != nullptr && host.model_->FindString(value) == nullptr) {
            host.Fault("REALSetPropValueString: " + host.model_->NameOf(value) + " is not a string");
        } else if (record != nullptr && property != nullptr) {
            set = host.model_->SetStringProperty(*record, property, value);
        }
        Result(host, call, BooleanText(set));
        return set ? 1 : 0;
    }

    static zrk::HostBoolean REALSetPropValueInteger(HostObject object, const char* property, int64_t value) {
        Host& host = Current("REALSetPropValueInteger");
        HostLock lock(host);
        size_t call =
            Begin(host, "REALSetPropValueInteger",
                  host.model_->NameOf(object) + ", " + QuoteText(property) + ", " + std::to_string(value));
        bool set = false;
        ObjectRecord* record = KnownObject(host, "REALSetPropValueInteger", object);
        if (record != nullptr && property != nullptr)
            set = host.model_->SetIntegerProperty(*record, property, value);
        Result(host, call, BooleanText(set));
        return set ? 1 : 0;
    }

    static void RuntimeRaiseException(HostObject exception) {
        Host& host = Current("RuntimeRaiseException");
        HostLock lock(host);
        Begin(host, "RuntimeRaiseException", host.model_->NameOf(exception));
        ObjectRecord* record = KnownObject(host, "RuntimeRaiseException", exception);
        if (record == nullptr) return;
        if (!record->isException) {
            host.Fault("RuntimeRaiseException: " + host.model_->NameOf(exception) + " is not an exception");
            return;
        }
        // The host keeps the raised instance for user code, beside the plug-in's own reference.
        ++record->info.hostHolds;
        // The details are copied out, so raised_ can be read without the exception object. A
        // message the model does not know as a string is left unset. The function then returns
        // normally: nothing is thrown into the plug-in, which must unwind by itself.
        RaisedException raised;
        raised.className = record->info.className;
        if (const StringInfo* message = host.model_->FindString(record->message))
            raised.message = message->value;
        raised.errorNumber = record->errorNumber;
        host.raised_.push_back(std::move(raised));
    }

    static void REALUnlockObject(HostObject object) {
        Host& host = Current("REALUnlockObject");
        HostLock lock(host);
        Begin(host, "REALUnlockObject", host.model_->NameOf(object));
        if (object == nullptr) return;
        // Asks the model directly, since KnownObject would also fault an object that was
        // destroyed; here the references still held decide.
        ObjectRecord* record = object != nullptr ? host.model_->FindObject(object) : nullptr;
        if (record == nullptr) {
            host.Fault("REALUnlockObject: " + host.model_->NameOf(object) + " is not an object");
            return;
        }
        Release(host, "REALUnlockObject", object, record->info.libraryReferences);
    }

    static HostArray RuntimeArrayCreateSingleDimBoundedArray(int32_t elementKind, int64_t bound) {
        Host& host = Current("RuntimeArrayCreateSingleDimBoundedArray");
        HostLock lock(host);
        size_t call = Begin(host, "RuntimeArrayCreateSingleDimBoundedArray",
                            std::to_string(elementKind) + ", " + std::to_string(bound));
        // A bound of -1 passes and -2 is refused. The test follows Begin, so a refused call is in
        // the transcript too, with "nil" as its result.
        if (bound < -1) {
            host.Fault("RuntimeArrayCreateSingleDimBoundedArray: bound " + std::to_string(bound) +
                       " is below -1");
            Result(host, call, "nil");
            return nullptr;
        }
        ArrayInfo* array = host.model_->NewArray(elementKind, bound);
        Result(host, call, host.model_->NameOf(array));
        return reinterpret_cast<HostArray>(array);
    }

    static void* Address(std::string_view name) {
// The static_cast to the entry's own Fn type makes the compiler compare each function with the
// signature the plug-in calls it by; reinterpret_cast alone would accept a mismatch.
#define ZRK_OFFER(entry, raw, wrapped, params, args, missing) \
    if (name == #entry) return reinterpret_cast<void*>(static_cast<zrk::entry##Fn>(&EntryPoints::entry));
        ZRK_LAZY_HOST_ENTRIES(ZRK_OFFER)
#undef ZRK_OFFER
        if (name == zrk::kREALGetRBVersionName) {
            return reinterpret_cast<void*>(
                static_cast<zrk::REALGetRBVersionFn>(&EntryPoints::REALGetRBVersion));
        }
        if (name == zrk::kRegisterPluginVersionName) {
            return reinterpret_cast<void*>(
                static_cast<zrk::RegisterPluginVersionFn>(&EntryPoints::RegisterPluginVersion));
        }
        if (void* runtime = RuntimeEntryAddress(name)) return runtime;
        return OtherAddress(name, std::make_index_sequence<std::size(kOtherRegistrationEntries)>());
    }

    static void* Resolve(const char* name) {
        Host* host = Host::Current();
        // Without a host the answer is null, where the entry points would stop the process through
        // Current. Such an ask is neither logged nor counted.
        if (host == nullptr || name == nullptr) return nullptr;
        HostLock lock(*host);
        host->asks_.emplace_back(name);
        int ask = ++host->askCounts_[name];
        void* answer = Answer(host->settings_, name, ask);
        // Runs with the lock held and after the answer is settled, so the hook learns the outcome
        // but does not change it.
        if (host->settings_.onAsk) host->settings_.onAsk(name, answer != nullptr);
        return answer;
    }

    static void* Answer(const Settings& settings, const char* name, int ask) {
        if (settings.withheld.contains(name)) return nullptr;
        // Asks are counted from 1 for each name. With a value of 3 here, the first two asks get
        // null and the third goes on to the tests below. A withheld name never gets this far.
        if (auto from = settings.answerFromAsk.find(name);
            from != settings.answerFromAsk.end() && ask < from->second) {
            return nullptr;
        }
        // Without a hostVersion the host has no REALGetRBVersion to offer, rather than one that
        // reports 0.
        if (!settings.hostVersion && std::strcmp(name, zrk::kREALGetRBVersionName) == 0) return nullptr;
        return Address(name);
    }
};

void* Host::Resolve(const char* name) {
    return EntryPoints::Resolve(name);
}

bool Host::Offers(std::string_view name) {
    // Goes straight to Address, so settings that withhold or delay a name play no part, no ask is
    // counted and no host need be active.
    return EntryPoints::Address(name) != nullptr;
}

std::vector<std::string> Host::OfferedNames() {
    // Address tests these two names by hand, outside the entry list, so they are put in by hand
    // here; a name added there in the same way has to be added here as well.
    std::vector<std::string> names{zrk::kREALGetRBVersionName, zrk::kRegisterPluginVersionName};
    for (const char* name : zrk::kHostEntryNames) names.emplace_back(name);
    for (const OtherRegistrationEntry& row : kOtherRegistrationEntries) names.emplace_back(row.entry);
    for (std::string& name : RuntimeEntryNames()) names.push_back(std::move(name));
    return names;
}

}  // namespace zrkhost::model
