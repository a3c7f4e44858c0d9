// Stavel's facts for VST 3 hosts. The class id is the one projects saved with every earlier
// Stavel.vst3 hold: it never changes.

#include "module_facts.h"

namespace stavel_vst3 {

const ModuleFacts& module_facts() {
    static const ModuleFacts facts{vst3::make_uid(0x60D6DAE6, 0x2CA15FE5, 0xA2C94E31, 0xCDC2DBD1), "Fx|Tools",
                                   STAVEL_VENDOR_URL, STAVEL_CONTACT_EMAIL, "VST 3.7.14"};
    return facts;
}

} // namespace stavel_vst3
