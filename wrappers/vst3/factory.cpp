/*
 * Presents the module to a host as a factory with exactly one class, the plug-in itself. The
 * class's facts are gathered once per call into a PClassInfo2, and the older and the Unicode
 * structs are derived from that record, so the three descriptions agree. Instances are created
 * here and handed over through the interface the host names. The factory keeps no state of its own
 * between calls.
 */
#include "factory.h"

#include <cstring>

#include "component.h"
#include "framework/plugin_hooks.h"
#include "module_facts.h"
#include "ref_count.h"
#include "ascii_field.h"
#include "vst3/text/utf16.h"

namespace stavel_vst3 {
namespace {

using namespace vst3;

// Joins the plug-in's descriptor (name, vendor, version) with the module's facts (class id,
// sub-categories, SDK version). Text too long for its field is cut, and the other two class info
// calls inherit that cut.
void fill_class_info(PClassInfo2& info) {
    const clapfw::PluginDefinition& definition = clapfw::plugin_definition();
    const ModuleFacts& facts = module_facts();
    // Zeroing first leaves no stray bytes after the terminators, which matters because whole
    // fields are later copied with memcpy.
    std::memset(&info, 0, sizeof(info));
    // The id is raw bytes that may contain zeros, so it cannot be copied as text.
    std::memcpy(info.cid, facts.class_id.bytes, sizeof(info.cid));
    info.cardinality = PClassInfo::kManyInstances;
    copy_ascii(kVstAudioEffectClass, info.category, sizeof(info.category));
    copy_ascii(definition.descriptor->name, info.name, sizeof(info.name));
    info.classFlags = 0; // not distributable: processor and controller are one object
    copy_ascii(facts.sub_categories, info.subCategories, sizeof(info.subCategories));
    copy_ascii(definition.descriptor->vendor, info.vendor, sizeof(info.vendor));
    copy_ascii(definition.descriptor->version, info.version, sizeof(info.version));
    copy_ascii(facts.sdk_version, info.sdkVersion, sizeof(info.sdkVersion));
}

PClassInfo2 class_info() {
    PClassInfo2 info;
    fill_class_info(info);
    return info;
}

// The fields every class info struct starts with: id, cardinality, category; the rest zeroed.
template <class Info>
void copy_identity(const PClassInfo2& full, Info& info) {
    std::memset(&info, 0, sizeof(info));
    std::memcpy(info.cid, full.cid, sizeof(info.cid));
    info.cardinality = full.cardinality;
    std::memcpy(info.category, full.category, sizeof(info.category));
}

// The interfaces extend one another in a single chain, so one object answers for every factory
// version a host may know.
class Factory final : public IPluginFactory3 {
public:
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (answer_if<IPluginFactory3>(iid, IPluginFactory3_iid, this, obj) ||
            answer_if<IPluginFactory2>(iid, IPluginFactory2_iid, this, obj) ||
            answer_if<IPluginFactory>(iid, IPluginFactory_iid, this, obj) ||
            answer_if<FUnknown>(iid, FUnknown_iid, this, obj))
            return kResultOk;
        return kNoInterface;
    }
    // The factory is a static object: references are counted for nothing.
    uint32 VST3_CALL addRef() override { return 1; }
    uint32 VST3_CALL release() override { return 1; }

    tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        copy_ascii(clapfw::plugin_definition().descriptor->vendor, info->vendor, sizeof(info->vendor));
        copy_ascii(module_facts().vendor_url, info->url, sizeof(info->url));
        copy_ascii(module_facts().contact_email, info->email, sizeof(info->email));
        // Tells the host that class descriptions are also available with Unicode strings.
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 VST3_CALL countClasses() override { return 1; }

    tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) override {
        // countClasses reports one class, so 0 is the only valid index here and in the two calls
        // below.
        if (index != 0 || !info) return kInvalidArgument;
        const PClassInfo2 full = class_info();
        copy_identity(full, *info);
        // The name was already cut and terminated when the full record was filled.
        std::memcpy(info->name, full.name, sizeof(info->name));
        return kResultOk;
    }
    tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fill_class_info(*info);
        return kResultOk;
    }
    // Name, vendor and versions are converted to UTF-16, while category and sub-categories remain
    // char fields in this struct and are copied as bytes.
    tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        const PClassInfo2 full = class_info();
        copy_identity(full, *info);
        // The capacity is in 16-bit units, not bytes. For a field of 64 units sizeof would give
        // 128 and allow a write past its end.
        vst3::text::write_utf16_field(full.name, info->name, PClassInfo::kNameSize);
        info->classFlags = full.classFlags;
        std::memcpy(info->subCategories, full.subCategories, sizeof(info->subCategories));
        vst3::text::write_utf16_field(full.vendor, info->vendor, PClassInfoW::kVendorSize);
        vst3::text::write_utf16_field(full.version, info->version, PClassInfoW::kVersionSize);
        vst3::text::write_utf16_field(full.sdkVersion, info->sdkVersion, PClassInfoW::kVersionSize);
        return kResultOk;
    }

    // Both ids arrive typed as strings but hold raw 16-byte ids, so they are compared and passed
    // on as bytes. An unknown class leaves the result null.
    tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) override {
        if (!cid || !iid || !obj) return kInvalidArgument;
        *obj = nullptr;
        if (!same_uid(cid, module_facts().class_id)) return kNoInterface;
        Component* component = Component::create();
        if (!component) return kOutOfMemory;
        // With the creator's reference at 1, a successful query raises the count to 2 and the
        // release below brings it back to 1, the host's own. If the interface is unknown, that
        // release drops the count to 0 and destroys the component, so nothing leaks.
        const tresult result = component->queryInterface(iid, obj);
        component->release(); // the creator's reference; the host holds the one it asked for
        return result;
    }
    // The host context matters to instances only (given to initialize).
    tresult VST3_CALL setHostContext(FUnknown*) override { return kResultOk; }
};

// Static storage keeps the factory alive as long as the module is loaded, whatever the host does
// with its references.
Factory factory;

} // namespace

// The caller gets a pointer to the shared object, with nothing to free.
IPluginFactory3* module_factory() { return &factory; }

} // namespace stavel_vst3
