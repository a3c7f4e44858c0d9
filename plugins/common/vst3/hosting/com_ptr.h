#pragma once
// Owns one reference to an interface object: released when the pointer goes, added when it is
// copied. `query<T>(object)` asks an object for another of its interfaces.

#include <utility>

#include "hosting/interface_id.h"

namespace vst3::hosting {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds (a created or queried object).
    static ComPtr adopt(T* object) {
        ComPtr p;
        p.object_ = object;
        return p;
    }
    // Adds a reference of its own to a borrowed pointer.
    static ComPtr share(T* object) {
        if (object) object->addRef();
        return adopt(object);
    }

    ComPtr(const ComPtr& other) : object_(other.object_) {
        if (object_) object_->addRef();
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (object_) std::exchange(object_, nullptr)->release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For calls that hand out a new reference through a `void**`: drops the current one first.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&object_);
    }

private:
    T* object_ = nullptr;
};

// `object`'s interface T, or null when it has none.
template <typename T, typename From>
ComPtr<T> query(From* object) {
    void* found = nullptr;
    if (!object || object->queryInterface(tuid_of<T>(), &found) != kResultOk) return {};
    return ComPtr<T>::adopt(static_cast<T*>(found));
}

template <typename T, typename From>
ComPtr<T> query(const ComPtr<From>& object) {
    return query<T>(object.get());
}

} // namespace vst3::hosting
