#pragma once
// The reference count of one of our COM objects: atomic, since hosts may add and release
// references from any thread. The object deletes itself when the last reference goes.

#include <atomic>

#include "vst3/abi/base.h"

namespace stavel_vst3 {

class RefCount {
public:
    vst3::uint32 add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count after the release; 0 means the caller deletes the object.
    vst3::uint32 release() {
        const vst3::uint32 before = count_.fetch_sub(1, std::memory_order_acq_rel);
        return before == 0 ? 0 : before - 1;
    }

private:
    std::atomic<vst3::uint32> count_{1}; // the creator's reference
};

// Answers a queryInterface for `interface` when `iid` names it: adds a reference and returns true.
template <class Interface, class Object>
bool answer_if(const vst3::TUID iid, const vst3::Uid& interface_iid, Object* object, void** out) {
    if (!vst3::same_uid(iid, interface_iid)) return false;
    *out = static_cast<Interface*>(object);
    object->addRef();
    return true;
}

} // namespace stavel_vst3
