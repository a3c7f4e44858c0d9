#pragma once
// What a VST 3 host learns about the module beyond the plug-in's descriptor: the class id hosts
// store in projects, the sub-categories, and the maker's web address and contact. Provided where
// the module is assembled.

#include "vst3/abi/base.h"

namespace stavel_vst3 {

struct ModuleFacts {
    vst3::Uid class_id;
    const char* sub_categories; // "Fx|Tools"
    const char* vendor_url;
    const char* contact_email;
    const char* sdk_version; // the interface version the class is built against
};

const ModuleFacts& module_facts();

} // namespace stavel_vst3
