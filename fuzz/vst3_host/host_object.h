#pragma once
// The host's side of FUnknown for the objects a host owns and hands to the plug-in (its context,
// component handler, frame, streams, event lists): the plug-in may take and give back references
// but never destroys one. The count shows whether it gave back every reference it took; a release
// past the host's own reference breaks an invariant at once.

#include <initializer_list>

#include "vst3/abi/base.h"
#include "fuzz_check.h"

namespace stavel::fuzz {

class HostRefs {
public:
    vst3::uint32 add() { return ++count_; }
    vst3::uint32 drop() {
        FUZZ_CHECK(count_ > 1); // the plug-in released a reference it never took
        return --count_;
    }
    bool balanced() const { return count_ == 1; }

private:
    vst3::uint32 count_ = 1;
};

struct Answer {
    const vst3::Uid& iid;
    void* object;
};

// queryInterface of a host object: the object for the first id that matches, with a reference.
inline vst3::tresult answer_query(const vst3::TUID iid, void** obj, HostRefs& refs,
                                  std::initializer_list<Answer> answers) {
    if (!obj) return vst3::kInvalidArgument;
    for (const Answer& a : answers) {
        if (vst3::same_uid(iid, a.iid)) {
            refs.add();
            *obj = a.object;
            return vst3::kResultOk;
        }
    }
    *obj = nullptr;
    return vst3::kNoInterface;
}

} // namespace stavel::fuzz
