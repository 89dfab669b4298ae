// The host's inner state: the strings, objects and arrays it handed out, who holds them, and the
// helpers that the entry points, the record checks and the user-code side share. Internal to
// simhost; tests see it through Host's accessors.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/record_copy.h"
#include "simhost/model/structure_layout.h"
#include "simhost/text/declaration.h"

namespace zrkhost::model {

// A property user code declared on an instance, as a subclass of user code's own would declare it
// (UserCode::DeclareProperty): its name and type as declared, and its value, whose reference the
// host holds.
struct DeclaredProperty {
    std::string name;
    std::string type;
    Value value;
};

struct ObjectRecord {
    ObjectInfo info;
    std::unique_ptr<unsigned char[]> block;   // Settings::dataOffset bytes of header, then the data area
    const RecordCopy* pluginClass = nullptr;  // null for the host's own classes
    bool isException = false;
    bool destroyed = false;
    void* message = nullptr;  // "Message" of an exception: a string the host holds
    int64_t errorNumber = 0;  // "ErrorNumber" of an exception
    std::string variant;      // a Variant's type and value ("Integer 5"); empty for other objects
    const RecordCopy* classRef = nullptr;  // the class a class reference stands for
    std::vector<DeclaredProperty> declaredProperties;
};

// Which references a property-by-name entry point takes: REALGetPropValueString and
// REALSetPropValueString a String, the Object ones any other (an object, a Variant, an array).
enum class ByNameReference { kString, kObject };

struct Host::Model {
    explicit Model(Host& owner);

    Host& host;
    std::map<const void*, std::unique_ptr<StringInfo>> strings;
    std::map<const void*, std::unique_ptr<ObjectRecord>> objects;
    std::map<const void*, std::unique_ptr<ArrayInfo>> arrays;
    std::set<std::string> exceptionClasses;
    std::map<std::string, void*> applicationObjects;  // the host's own object per application class
    int nextStringId = 1;
    int nextObjectId = 1;
    int nextArrayId = 1;

    // The name a call text or fault gives an address: "nil", "string#1", "RuntimeException#2",
    // "array#1", or "unknown 0x..." for an address the host never handed out.
    std::string NameOf(const void* address) const;

    StringInfo* NewString(std::string bytes, std::optional<Encoding> encoding, bool libraryOwned);
    ObjectRecord* NewObject(const std::string& className, size_t dataSize);
    ArrayInfo* NewArray(int32_t elementKind, int64_t bound);
    StringInfo* FindString(const void* address);
    ObjectRecord* FindObject(const void* address);
    ArrayInfo* FindArray(const void* address);

    // A new instance of a registered plug-in class, its constructors run; null if no such class.
    ObjectRecord* Instantiate(std::string_view className, bool libraryOwned);
    // What the host read of the registered class of that name (the latest registration), or null.
    const RecordCopy* FindClass(std::string_view className) const;

    // References the plug-in owns: taken over by user code when a member returns one.
    void TakeOverResult(const std::string& member, void* reference);
    std::vector<std::string> Leaks() const;

    // The host's own holds on a string, object or array it keeps (in a property, as a raised
    // exception); nil and unknown addresses are ignored.
    void Hold(void* reference);
    void Unhold(void* reference);

    // REALSetPropValueString and REALSetPropValueInteger: "Message" and "ErrorNumber" of an
    // exception, or a property of a plug-in class instance (its class's, or one user code declared
    // on it). False when there is no such property of that type.
    bool SetStringProperty(ObjectRecord& object, std::string_view property, HostString value);
    bool SetIntegerProperty(ObjectRecord& object, std::string_view property, int64_t value);
    // Any property of a plug-in class instance by name (its class's, or one user code declared on
    // it), as user code reads or assigns it, when its declared type travels as one of `types` (a
    // reference as `reference` says); nullopt or false when there is none. A reference read is
    // the host's: the caller decides whether the plug-in gets one.
    std::optional<Value> GetPropertyByName(ObjectRecord& object, std::string_view property,
                                           const std::vector<text::NativeType>& types,
                                           ByNameReference reference = ByNameReference::kObject);
    bool SetPropertyByName(ObjectRecord& object, std::string_view property,
                           const std::vector<text::NativeType>& types, const Value& value,
                           ByNameReference reference = ByNameReference::kObject);

    // Every event of a registered class, by its id less one (the id the host wrote into the
    // record), and the handlers user code implements: per instance and event name (lower case),
    // the value the handler returns.
    struct EventSlot {
        const RecordCopy* owner;
        const EventCopy* event;
    };
    std::vector<EventSlot> events;
    std::map<std::pair<const void*, std::string>, Value> handlers;
    // The function the plug-in calls for event `id` of `instance`, or null when user code does not
    // handle it there.
    void* EventHandler(const void* instance, uint64_t id);

    // The host's class reference for a registered class, made on first use and kept by the host.
    ObjectRecord* ClassReference(const RecordCopy& definition);
    std::map<const RecordCopy*, void*> classReferences;

    // The parsed form of a declaration that user code calls through, kept per text of the records
    // the host read, which stay as they were read.
    const text::Declaration& Parsed(const std::string& declaration);
    std::map<const std::string*, text::Declaration> parsedDeclarations;

    // The host's own object of one of its application classes ("Application"), made on first use.
    ObjectRecord& ApplicationObject(std::string_view className);

    // What user code's arrays of structures hold (UserCode::NewStructureArray), per array: its
    // structure, the elements' bytes one after another, and each element as the call texts show
    // it ("(3, 4)"). Nothing writes into them after they are made.
    struct StructureElements {
        StructureLayout layout;
        std::vector<unsigned char> bytes;
        std::vector<std::string> shown;
    };
    std::map<const void*, StructureElements> structureArrays;
};

// The host's lock, held by every entry point and every user-code operation; a thread may take it
// again while it holds it (the plug-in calls back into the host from a member).
class HostLock {
  public:
    explicit HostLock(const Host& host);
    ~HostLock();
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

  private:
    const Host& host_;
};

// Around a call into the plug-in: when the lock is held once only (the call comes from user code
// itself, not from inside an entry point), it is let go until the call returns, so that members run
// on several threads at once as on a real host.
class HostUnlockedDuringCall {
  public:
    explicit HostUnlockedDuringCall(const Host& host);
    ~HostUnlockedDuringCall();
    HostUnlockedDuringCall(const HostUnlockedDuringCall&) = delete;
    HostUnlockedDuringCall& operator=(const HostUnlockedDuringCall&) = delete;

  private:
    const Host& host_;
    bool released_;
};

// Wraps every call from the host into the plug-in: when the host captures standard error, the
// plug-in's debug lines are collected around the call.
class PluginCallScope {
  public:
    explicit PluginCallScope(Host& host);
    ~PluginCallScope();
    PluginCallScope(const PluginCallScope&) = delete;
    PluginCallScope& operator=(const PluginCallScope&) = delete;

  private:
    Host& host_;
    struct Capture;
    std::unique_ptr<Capture> capture_;
};

}  // namespace zrkhost::model
