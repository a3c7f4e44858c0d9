#pragma once
// The FUnknown part of the host's own objects: reference counting (the last release deletes) and
// queryInterface over the interfaces the object lists. Create them with make_host_object, which
// hands back the first reference.

#include <atomic>
#include <tuple>

#include "hosting/com_ptr.h"

namespace vst3::hosting {

template <typename... Interfaces>
class HostObject : public Interfaces... {
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

public:
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (same_uid(iid, FUnknown_iid)) {
            *obj = static_cast<FUnknown*>(static_cast<First*>(this));
        } else {
            (void)(... || answer<Interfaces>(iid, obj));
        }
        if (!*obj) return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 VST3_CALL addRef() override { return ++count_; }
    uint32 VST3_CALL release() override {
        const uint32 left = --count_;
        if (left == 0) delete this;
        return left;
    }

    // How many references are held, the caller's included: lets a test see that the plug-in
    // released what it kept.
    uint32 references() const { return count_.load(); }

protected:
    HostObject() = default;
    virtual ~HostObject() = default;

private:
    template <typename Interface>
    bool answer(const TUID iid, void** obj) {
        if (!same_uid(iid, InterfaceId<Interface>::value)) return false;
        *obj = static_cast<Interface*>(this);
        return true;
    }

    std::atomic<uint32> count_{1};
};

// A new host object with its first reference in the returned pointer.
template <typename T, typename... Args>
ComPtr<T> make_host_object(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace vst3::hosting
