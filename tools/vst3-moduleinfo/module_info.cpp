/*
 * Asks a VST 3 plug-in factory about itself and its classes and gathers the answers into one JSON
 * document. Each class is read through the newest interface that answers, and all the forms go
 * through one function, so the entries have the same keys whichever was used. Text is copied out
 * of the factory's structures, so the result can outlive the loaded module. The ordered JSON type
 * keeps keys in the order they are written here.
 */
#include "module_info.h"

#include <cstring>
#include <sstream>

#include "hosting/com_ptr.h"
#include "hosting/uid_text.h"
#include "hosting/utf16.h"

namespace stavel::moduleinfo {

namespace {

using nlohmann::ordered_json;
using namespace vst3;

// A factory flag our declarations leave out, which the format names.
constexpr int32 component_non_discardable = 1 << 3;

// A fixed-size text field, up to its NUL.
template <std::size_t N>
std::string text_of(const char8 (&field)[N]) {
    // strnlen stops at the field's end, so a text that fills all N characters without a NUL is not
    // read past it.
    return std::string(field, strnlen(field, N));
}

ordered_json sub_categories(const std::string& joined) {
    ordered_json list = ordered_json::array();
    std::stringstream parts(joined);
    for (std::string part; std::getline(parts, part, '|');) {
        // Empty pieces are dropped: "Fx||Dynamics" gives two entries, and an empty text gives an
        // empty array.
        if (!part.empty()) list.push_back(part);
    }
    return list;
}

ordered_json factory_info(IPluginFactory& factory) {
    // Zeroed first, so whatever the factory leaves unset reads as empty text or a false flag.
    PFactoryInfo info{};
    factory.getFactoryInfo(&info);
    return {{"Vendor", text_of(info.vendor)},
            {"URL", text_of(info.url)},
            {"E-Mail", text_of(info.email)},
            {"Flags",
             {{"Unicode", (info.flags & PFactoryInfo::kUnicode) != 0},
              {"Classes Discardable", (info.flags & PFactoryInfo::kClassesDiscardable) != 0},
              {"Component Non Discardable", (info.flags & component_non_discardable) != 0}}}};
}

ordered_json class_entry(const std::string& cid, const std::string& category, const std::string& name,
                         const std::string& vendor, const std::string& version, const std::string& sdk_version,
                         const std::string& subs, uint32 flags, int32 cardinality) {
    // A braced list whose items are all pairs starting with a string becomes a JSON object; an
    // item of another shape would turn the whole into an array.
    return {{"CID", cid},
            {"Category", category},
            {"Name", name},
            {"Vendor", vendor},
            {"Version", version},
            {"SDKVersion", sdk_version},
            {"Sub Categories", sub_categories(subs)},
            {"Class Flags", flags},
            {"Cardinality", cardinality},
            {"Snapshots", ordered_json::array()}};
}

// Class `index` in the richest form the factory offers: Unicode, the second generation, the first.
ordered_json class_info(IPluginFactory& factory, int32 index) {
    using hosting::utf8_of_field;
    // A missing interface or a result other than kResultOk falls through to the next older form.
    // Here the names are UTF-16 and are converted to UTF-8, while the category fields are still
    // 8-bit text.
    if (const auto factory3 = hosting::query<IPluginFactory3>(&factory)) {
        PClassInfoW w{};
        if (factory3->getClassInfoUnicode(index, &w) == kResultOk) {
            return class_entry(hosting::uid_text(w.cid), text_of(w.category), utf8_of_field(w.name),
                               utf8_of_field(w.vendor), utf8_of_field(w.version), utf8_of_field(w.sdkVersion),
                               text_of(w.subCategories), w.classFlags, w.cardinality);
        }
    }
    if (const auto factory2 = hosting::query<IPluginFactory2>(&factory)) {
        PClassInfo2 c{};
        if (factory2->getClassInfo2(index, &c) == kResultOk) {
            return class_entry(hosting::uid_text(c.cid), text_of(c.category), text_of(c.name), text_of(c.vendor),
                               text_of(c.version), text_of(c.sdkVersion), text_of(c.subCategories), c.classFlags,
                               c.cardinality);
        }
    }
    // The first generation has no vendor, version, SDK version, sub-categories or flags, so these
    // are written as empty or 0. If this call fails too, the null returned tells the caller to
    // skip the class.
    PClassInfo c{};
    if (factory.getClassInfo(index, &c) != kResultOk) return nullptr;
    return class_entry(hosting::uid_text(c.cid), text_of(c.category), text_of(c.name), "", "", "", "", 0,
                       c.cardinality);
}

} // namespace

ordered_json describe_module(IPluginFactory& factory, const std::string& name, const std::string& version) {
    ordered_json classes = ordered_json::array();
    for (int32 i = 0; i < factory.countClasses(); ++i) {
        ordered_json entry = class_info(factory, i);
        // A class that no form could describe is left out, so positions in the array can differ
        // from factory indices.
        if (!entry.is_null()) classes.push_back(std::move(entry));
    }
    // Name and version are the caller's, not the factory's.
    return {{"Name", name},
            {"Version", version},
            {"Factory Info", factory_info(factory)},
            {"Compatibility", ordered_json::array()},
            {"Classes", std::move(classes)}};
}

} // namespace stavel::moduleinfo
