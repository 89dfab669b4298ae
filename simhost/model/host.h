// simhost: the reference host that plays the Xojo host for tests and for people.
//
// It offers the seventeen entry points the library uses, every other registration entry point and
// the runtime SDK-built plug-ins ask for (simhost/model/runtime_entries.h) through a resolver,
// records every name asked for and every call the plug-in makes into it, models host strings,
// objects, exceptions and arrays with the references the plug-in owns, checks what a real host
// relies on (each breach is one text in faults()) and captures the debug lines. Compiled user code acts on it
// through UserCode (simhost/model/user_code.h). It shares only the interface headers with the library
// (records, entry point signatures, the platform seam) and never links the library's code.
//
// One Host is active at a time: the resolver and every entry point are plain C functions, so they
// reach the host through one process-wide pointer, set by the constructor.
//
// Like a real host it may be called from several threads at once: user code on each thread, and
// the plug-in's calls back into the entry points. One lock of the host serialises its own state;
// the outermost call from user code into a member lets it go while the member runs, so members
// run concurrently. The accessors that give references (calls(), raised(), debugLines(), ...) are
// for reading once the other threads are done. Debug lines captured from standard error are for
// one thread at a time (the descriptor is the process's); concurrent callers capture through the
// test plug-in's seam.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/entry_points.h"
#include "host/host_types.h"
#include "host/platform.h"
#include "registration/definitions.h"
#include "simhost/text/text_encoding.h"

namespace zrkhost::model {

using zrk::Encoding;
using zrk::HostArray;
using zrk::HostObject;
using zrk::HostString;

// Where the Xojo host keeps an instance's data area: this many bytes after the start of the
// instance object. A host says where it keeps it: it writes the offset into the forSystemUse of
// each class and control record it accepts.
inline constexpr size_t kDefaultDataOffset = 48;
// The offsets a host may be set up with: the bytes before the data are the host's header (zrkhost
// keeps its bookkeeping elsewhere), 0 is what a host that says nothing leaves in forSystemUse, and
// the data stays aligned for any field.
inline constexpr size_t kLeastDataOffset = 8;
inline constexpr size_t kMostDataOffset = 1024;
inline constexpr size_t kDataOffsetAlignment = 8;

// How the host is set up for one scenario.
struct Settings {
    std::optional<double> hostVersion = 2023.03;  // nullopt: the host has no REALGetRBVersion
    bool inRuntime = false;                       // the answer of REALinRuntime
    std::set<std::string> withheld{};             // entry point names the resolver answers null for
    std::map<std::string, int> answerFromAsk{};   // an entry answers only from its Nth ask on
    std::set<std::string> missingClasses{};       // exception classes the host does not know
    bool debug = false;                           // ZRKDEBUG=1 during the start-up (else unset)
    size_t dataOffset = kDefaultDataOffset;       // of an instance's data area in the object
    // Runs inside REALBuildString and REALBuildStringWithEncoding before they build; whatever it
    // throws passes into the plug-in, as a failing host allocation would.
    std::function<void()> onBuildString{};
    // Runs inside the resolver with each name asked for and whether it was answered, before the
    // answer goes back (zrkhost keeps the last unanswered name to explain a crash).
    std::function<void(const char* name, bool answered)> onAsk{};
};

// One call into the host, with a readable and stable text of its arguments: records by name,
// strings, objects and arrays by id ("string#2"), bytes as escaped text, encodings in hex, and
// " -> " with the result where there is one: "\"abc\", 3, 0x08000100 -> string#1", "string#1",
// "-> 2023.03" (no arguments), "... -> threw" (Settings::onBuildString threw).
struct Call {
    std::string entry;
    std::string args;
    friend bool operator==(const Call&, const Call&) = default;
};

enum class RegistrationKind { kClass, kExtension, kModule };

struct RecordCopy;       // simhost/model/record_copy.h
struct OtherRecordCopy;  // simhost/model/record_copy.h

struct Registration {
    RegistrationKind kind;
    const void* record;  // a ClassDefinition (class, extension) or a ModuleDefinition (module)
    std::string name;
    // What the host read of the record as it accepted it: what the checks judge, the listing shows
    // and user code finds members in, and what the record must still read as at the end.
    std::shared_ptr<const RecordCopy> copy{};
};

// A record handed to one of the other registration entry points (a control, an interface, an enum,
// a database engine, ...). Of a known layout (simhost/model/other_records.h) the host reads and
// checks the whole record; the others it keeps unread.
struct OtherRegistration {
    std::string entry;  // "PluginRegisterControl"
    const void* record = nullptr;
    bool read = false;                              // the layout is known and the record was read
    uint32_t version = 0;                           // 0 for a layout without one
    std::optional<std::string> name{};              // nullopt: a null name, or not read
    std::shared_ptr<const OtherRecordCopy> copy{};  // what was read, as for a Registration
};

// A host string as the model holds it. A plain REALBuildString carries no encoding.
struct StringValue {
    std::string bytes;
    std::optional<Encoding> encoding;
    friend bool operator==(const StringValue&, const StringValue&) = default;
};

struct RaisedException {
    std::string className;
    std::optional<StringValue> message;  // nullopt: "Message" is nil
    int64_t errorNumber = 0;
};

// A reference handed between user code and a member: a host string, object or array; null is nil.
struct Reference {
    void* address = nullptr;
    friend bool operator==(const Reference&, const Reference&) = default;
};

// A Currency value: a 64-bit integer of ten-thousandths, shown as "1.2500".
struct Currency {
    int64_t tenThousandths = 0;
    friend bool operator==(const Currency&, const Currency&) = default;
};

// What a member gives back, by its declared type: nothing (no result), Boolean, an integer of any
// width, Double or Single, Currency or a reference. Also what user code passes as an argument or
// assigns. An integer is an int64_t, but for an unsigned one above Int64's range (a UInt64 from
// 2^63 up), which is a uint64_t: one number has one Value, so results compare as user code sees them.
using Value = std::variant<std::monostate, bool, int64_t, double, Reference, Currency, uint64_t>;

// What the model knows of a reference, for inspection by tests.
struct StringInfo {
    int id = 0;
    StringValue value;
    int libraryReferences = 0;  // references the plug-in owns and must release
    int hostHolds = 0;          // the host's and user code's own holds, never faults
};

struct ObjectInfo {
    int id = 0;
    std::string className;
    int libraryReferences = 0;
    int hostHolds = 0;
    unsigned char* data = nullptr;  // the instance data area, Settings::dataOffset into the object
    size_t dataSize = 0;
};

struct ArrayInfo {
    int id = 0;
    int32_t elementKind = 0;
    int64_t bound = 0;
    int64_t count = 0;
    int libraryReferences = 0;
    int hostHolds = 0;
};

class Host {
  public:
    explicit Host(Settings settings = {});
    ~Host();  // without an earlier EndScenario(), ends it and prints every fault to stderr
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The active host, or null.
    static Host* Current();

    // The HostResolver: the address of any entry point this host offers by exact name, subject to
    // the settings; null for anything else or when no host is active. Every ask is counted.
    static void* Resolve(const char* name);
    // Whether the resolver answers this name when nothing is withheld.
    static bool Offers(std::string_view name);
    // Every name the host offers: the seventeen the library uses, the other registrations, then the
    // runtime entry points.
    static std::vector<std::string> OfferedNames();

    // Calls REALPluginMain as the host does at load: ZRKDEBUG set as Settings::debug asks, the
    // resolver (or null), and the debug lines captured.
    void RunPluginMain(void (*pluginMain)(zrk::HostResolver), bool nullResolver = false);

    // Debug lines. Either a platform seam hands each line to CaptureLine, or the host captures
    // standard error around every call into the plug-in and splits it at "\n".
    static void CaptureLineThunk(const char* line, void* host);  // for PlatformSeam::captureLine
    void CaptureLine(std::string_view line);
    void CaptureStandardError(bool on);
    const std::vector<std::string>& debugLines() const { return lines_; }
    // Per debug line, the member entry point user code was in when it was written ("NSDockTileZRK
    // constructor", "NSDockTileZRK.display"); empty for lines written outside one (start-up).
    const std::vector<std::string>& debugLineSources() const { return lineSources_; }

    // What the plug-in did.
    const Settings& settings() const { return settings_; }
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsTo(std::string_view entry) const;
    int askCount(std::string_view name) const;
    const std::vector<std::string>& asks() const { return asks_; }
    const std::vector<Registration>& registrations() const { return registrations_; }
    const std::vector<OtherRegistration>& otherRegistrations() const { return otherRegistrations_; }
    std::optional<int32_t> reportedSdkVersion() const { return reportedSdkVersion_; }
    // The SDK version every registered record must carry: the one the plug-in reported. A plug-in
    // that reported none leaves the host nothing to hold its records to.
    std::optional<int32_t> expectedSdkVersion() const;
    // For hosts set up without REALPluginMain (unit tests that set the library's globals).
    void ExpectSdkVersion(int32_t version) { reportedSdkVersion_ = version; }
    const std::vector<RaisedException>& raised() const { return raised_; }
    // What the host showed user code beside results, in order: a MsgBox text, a ByRef argument
    // the member changed, an event user code handled ("msgbox \"Hi\"", "byref n = 6").
    const std::vector<std::string>& notes() const { return notes_; }

    // Every breach of what a host relies on, in the order found.
    const std::vector<std::string>& faults() const { return faults_; }
    // Released-twice faults so far and every reference the plug-in still holds, as "leaked".
    std::vector<std::string> referenceFaults() const;
    // Ends the scenario: adds the leaks and the records changed after registration to faults().
    // Idempotent; gives faults().
    const std::vector<std::string>& EndScenario();

    // Every record address any host registered in this process; never cleared, so that records
    // the plug-in built on the heap stay reachable for leak checkers after a scenario ends.
    static const std::vector<const void*>& KeptRecords();

    // The model, for inspection: null when the address is not a string, object or array.
    const StringInfo* FindString(const void* address) const;
    const ObjectInfo* FindObject(const void* address) const;
    const ArrayInfo* FindArray(const void* address) const;
    // "nil", "true", "-1", "0.0", "string#2 \"abc\" 0x0600", "array#1 kind 4 bound -1 (0 elements)",
    // "NSDockTileZRK#3": stable across runs.
    std::string Describe(const Value& value) const;

    struct Model;  // the host's inner state (strings, objects, arrays, registered names)

  private:
    friend struct EntryCalls;
    friend struct EntryPoints;
    friend struct RuntimeEntries;
    friend class PluginCallScope;
    friend struct MemberCalls;
    friend class HostLock;
    friend class HostUnlockedDuringCall;
    void Fault(std::string text);
    void Record(std::string entry, std::string args);
    void Note(std::string text);

    Settings settings_;
    std::vector<Call> calls_;
    std::vector<std::string> asks_;
    std::map<std::string, int, std::less<>> askCounts_;
    std::vector<Registration> registrations_;
    std::vector<OtherRegistration> otherRegistrations_;
    std::optional<int32_t> reportedSdkVersion_;
    std::vector<RaisedException> raised_;
    std::vector<std::string> notes_;
    std::vector<std::string> faults_;
    std::vector<std::string> lines_;
    std::vector<std::string> lineSources_;
    std::string member_;  // the member entry point being called, for lineSources_
    bool captureStandardError_ = false;
    int pluginCallDepth_ = 0;
    bool finished_ = false;
    std::unique_ptr<Model> model_;
    mutable std::recursive_mutex mutex_;
    mutable int lockDepth_ = 0;  // how often the thread that holds mutex_ took it
};

}  // namespace zrkhost::model
