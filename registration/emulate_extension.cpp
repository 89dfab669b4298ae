/*
 * Copies an extension's methods into a newly allocated module, with rewritten declarations, and
 * registers that module. A first pass over the methods counts the entry points to size the array,
 * and a second fills it. ModuleUnderConstruction owns the result meanwhile, so each early return
 * frees all that was built and no partial module reaches the host.
 */
#include "registration/emulate_extension.h"

#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/memory.h"
#include "registration/format_bounded.h"
#include "registration/pair_rule.h"
#include "registration/register_module.h"
#include "registration/rewrite_declaration.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

// The module and everything it owns until the host has it: released unless handed over.
class ModuleUnderConstruction {
  public:
    ModuleUnderConstruction() = default;
    // A copy would free the same blocks a second time.
    ModuleUnderConstruction(const ModuleUnderConstruction&) = delete;
    ModuleUnderConstruction& operator=(const ModuleUnderConstruction&) = delete;
    // Texts go before the array that points to them, and the module goes last. Attributes and the
    // module property are only borrowed, so they are left alone.
    ~ModuleUnderConstruction() {
        if (module_ == nullptr) return;
        for (uint64_t i = 0; i < module_->methodCount; ++i) {
            ReleaseText(const_cast<char*>(module_->methods[i].declaration));
        }
        ReleaseText(const_cast<char*>(module_->name));
        if (module_->methods != nullptr) FreeBlock(module_->methods);
        FreeBlock(module_);
    }

    // Overwrites the pointer without freeing, so call it only while nothing is held.
    void Adopt(ModuleDefinition* module) { module_ = module; }
    ModuleDefinition* get() const { return module_; }
    ModuleDefinition* Release() {
        ModuleDefinition* module = module_;
        module_ = nullptr;
        return module;
    }

    // Takes ownership of `declaration` and shares the source's attributes. There is no bounds
    // check: room is guaranteed by the counting pass. Flags 0x24 become 0x34.
    void Append(EntryPoint function, char* declaration, const MethodDefinition& source) {
        MethodDefinition& method = module_->methods[module_->methodCount++];
        method.function = function;
        method.declaration = declaration;
        method.flags = source.flags | kMemberGroupExtension;
        method.attributeCount = source.attributeCount;
        method.attributes = source.attributes;
    }

  private:
    ModuleDefinition* module_ = nullptr;
};

}  // namespace

void EmulateExtension(const ClassDefinition* extension, PropertyDefinition* moduleProperty) {
    if (extension == nullptr || extension->methods == nullptr || extension->methodCount == 0) return;
    // Reported by the method checks; an array that large is not walked.
    if (extension->methodCount > kMemberCountLimit) return;
    const char* className = ShownText(extension->name);

    char moduleName[kModuleNameBufferSize] = {};
    const int nameLength =
        JoinBounded(moduleName, sizeof moduleName, {className, ShownText(gpartname), "ExtensionZRK"});
    // At most 99 characters fit beside the terminator; "Application" and the 12-character suffix
    // leave 76 for gpartname.
    if (nameLength < 0 || static_cast<size_t>(nameLength) >= sizeof moduleName) {
        DebugLogPrefixed("Error: Module name too long for class extension:", className);
        return;
    }

    ModuleUnderConstruction module;
    // No constructor runs on this block, so the record's default values do not apply and the code
    // depends on zeroed memory: methodCount is incremented without being set first.
    module.Adopt(static_cast<ModuleDefinition*>(AllocBlock(sizeof(ModuleDefinition))));
    if (module.get() == nullptr) {
        DebugLogPrefixed("Warning: Failed to allocate memory for module definition.");
        return;
    }

    uint64_t methodCount = 0;
    for (uint64_t i = 0; i < extension->methodCount; ++i) {
        const MethodDefinition& source = extension->methods[i];
        // These conditions must match those of the filling loop, or Append would run past the
        // array. One pair and two plain methods count 4, giving 4 * 48 + 16 = 208 bytes.
        methodCount += (source.setter.IsNull() ? 0 : 1) + (source.function.IsNull() ? 0 : 1);
    }
    // The block is never empty, so a null answer always means the platform refused.
    const int64_t arraySize = static_cast<int64_t>(methodCount * sizeof(MethodDefinition) + 16);
    module.get()->methods = static_cast<MethodDefinition*>(AllocBlock(arraySize));
    if (module.get()->methods == nullptr) {
        DebugLogPrefixed("Warning: Failed to allocate memory for method definitions.");
        return;
    }

    for (uint64_t i = 0; i < extension->methodCount; ++i) {
        const MethodDefinition& source = extension->methods[i];
        if (!source.setter.IsNull()) {
            char* getterForm = RewriteAsExtensionMethod(source.declaration, extension->name);
            if (getterForm == nullptr) return;
            char* setterForm = FormSetterDeclaration(getterForm, extension->name);
            // The getter form was only an input to the setter form, so it is freed before the null
            // test and cannot leak on that return. The getter's own entry below rewrites the
            // declaration afresh.
            ReleaseText(getterForm);
            if (setterForm == nullptr) return;
            module.Append(source.setter, setterForm, source);
        }
        if (!source.function.IsNull()) {
            char* getterForm = RewriteAsExtensionMethod(source.declaration, extension->name);
            if (getterForm == nullptr) return;
            module.Append(source.function, getterForm, source);
        }
    }

    ModuleDefinition* built = module.get();
    // The buffer is on the stack and the host keeps the address, so the name needs its own copy.
    built->name = DuplicateText(moduleName);
    if (built->name == nullptr) {
        DebugLogPrefixed("Warning: Failed to allocate memory for module name.");
        return;
    }
    built->version = static_cast<uint32_t>(gPluginSdkVersion);
    built->properties = moduleProperty;
    built->propertyCount = moduleProperty != nullptr ? 1 : 0;
    built->flags = kConsoleSafe;
    // Ownership is given up before the call, so that the destructor cannot free a module the host
    // now holds.
    ModuleDefinition* handed = module.Release();
    RegisterModule(handed);
    // A host without PluginRegisterModule received nothing and keeps nothing: the module is still
    // ours, and released like one that failed.
    if (!HostEntryBound(HostEntry::PluginRegisterModule)) module.Adopt(handed);
}

}  // namespace zrk
