#pragma once
// Our declarations of the VST 3 binary interface: only the pieces Stavel's module and our test
// host use, laid out as the published interfaces lay them out. An interface is a C++ class of pure
// virtual functions with no virtual destructor, so its vtable is the interface's function table,
// in declaration order, after FUnknown's three. Every struct's size and field offsets are pinned
// with static_asserts next to it, and every interface's id is checked against the official
// headers by tests/abi: a slip here crashes real hosts.
//
// This file: the basic types, result codes, interface ids, FUnknown, IPluginBase, IBStream and
// the plug-in factory.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define VST3_CALL __stdcall
#else
#define VST3_CALL
#endif

namespace vst3 {

using int8 = char;
using uint8 = unsigned char;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tresult = int32;
using FIDString = const char8*;

// Result codes. Windows hosts speak COM and expect its HRESULT values; elsewhere the interface
// uses small numbers of its own.
#if defined(_WIN32)
inline constexpr tresult kNoInterface = tresult(0x80004002u);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = tresult(0x80070057u);
inline constexpr tresult kNotImplemented = tresult(0x80004001u);
inline constexpr tresult kInternalError = tresult(0x80004005u);
inline constexpr tresult kNotInitialized = tresult(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = tresult(0x8007000Eu);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// A class or interface id: 16 bytes. The interface writes an id as four 32-bit words; on Windows
// its bytes follow the COM GUID layout (the first word and the two halves of the second little
// endian), elsewhere all four words are big endian. The text form of an id (as in a project file)
// reads the same on both.
using TUID = int8[16];

struct Uid {
    uint8 bytes[16];
    // The id as the interface's calls take it.
    const int8* tuid() const { return reinterpret_cast<const int8*>(bytes); }
};
static_assert(sizeof(Uid) == 16);

constexpr Uid make_uid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    const auto byte = [](uint32 word, int shift) { return uint8((word >> shift) & 0xFFu); };
#if defined(_WIN32)
    return Uid{{byte(l1, 0), byte(l1, 8), byte(l1, 16), byte(l1, 24), byte(l2, 16), byte(l2, 24), byte(l2, 0),
                byte(l2, 8), byte(l3, 24), byte(l3, 16), byte(l3, 8), byte(l3, 0), byte(l4, 24), byte(l4, 16),
                byte(l4, 8), byte(l4, 0)}};
#else
    return Uid{{byte(l1, 24), byte(l1, 16), byte(l1, 8), byte(l1, 0), byte(l2, 24), byte(l2, 16), byte(l2, 8),
                byte(l2, 0), byte(l3, 24), byte(l3, 16), byte(l3, 8), byte(l3, 0), byte(l4, 24), byte(l4, 16),
                byte(l4, 8), byte(l4, 0)}};
#endif
}

// True when the 16 bytes at `id` (which may be null) are `uid`.
inline bool same_uid(const void* id, const Uid& uid) {
    if (!id) return false;
    const auto* bytes = static_cast<const uint8*>(id);
    for (int i = 0; i < 16; ++i) {
        if (bytes[i] != uid.bytes[i]) return false;
    }
    return true;
}

// --- FUnknown: reference counting and interface queries ------------------------------------------
// The destructors are protected and not virtual: an interface object is released, never deleted
// through an interface pointer, and a virtual destructor would add entries to the function table.

class FUnknown {
public:
    virtual tresult VST3_CALL queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 VST3_CALL addRef() = 0;
    virtual uint32 VST3_CALL release() = 0;

protected:
    ~FUnknown() = default;
};
inline constexpr Uid FUnknown_iid = make_uid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

class IPluginBase : public FUnknown {
public:
    virtual tresult VST3_CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3_CALL terminate() = 0;

protected:
    ~IPluginBase() = default;
};
inline constexpr Uid IPluginBase_iid = make_uid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// --- IBStream: the host's stream for saved states --------------------------------------------------

class IBStream : public FUnknown {
public:
    enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    virtual tresult VST3_CALL read(void* buffer, int32 num_bytes, int32* num_bytes_read) = 0;
    virtual tresult VST3_CALL write(void* buffer, int32 num_bytes, int32* num_bytes_written) = 0;
    virtual tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult VST3_CALL tell(int64* pos) = 0;

protected:
    ~IBStream() = default;
};
inline constexpr Uid IBStream_iid = make_uid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// --- The plug-in factory ---------------------------------------------------------------------------

struct PFactoryInfo {
    enum : int32 { kNoFlags = 0, kClassesDiscardable = 1 << 0, kLicenseCheck = 1 << 1, kUnicode = 1 << 4 };
    enum : int32 { kURLSize = 256, kEmailSize = 128, kNameSize = 64 };
    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
    enum : int32 { kManyInstances = 0x7FFFFFFF };
    enum : int32 { kCategorySize = 32, kNameSize = 64 };
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

struct PClassInfo2 {
    enum : int32 { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };
    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

struct PClassInfoW {
    enum : int32 { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };
    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char16 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    virtual tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 VST3_CALL countClasses() = 0;
    virtual tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) = 0;
    virtual tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};
inline constexpr Uid IPluginFactory_iid = make_uid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};
inline constexpr Uid IPluginFactory2_iid = make_uid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult VST3_CALL setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};
inline constexpr Uid IPluginFactory3_iid = make_uid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// The class category of an audio effect or instrument (PClassInfo::category).
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";

// The module's exports: the factory on every platform, and the load and unload calls a host makes
// around it (InitDll/ExitDll on Windows, ModuleEntry/ModuleExit on Linux, the latter given the
// module's dlopen handle).
using GetFactoryProc = IPluginFactory*(VST3_CALL*)();
using InitModuleProc = bool(VST3_CALL*)();
using ExitModuleProc = bool(VST3_CALL*)();
using ModuleEntryProc = bool (*)(void* shared_library_handle);
using ModuleExitProc = bool (*)();

} // namespace vst3
