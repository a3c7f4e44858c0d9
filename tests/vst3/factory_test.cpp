// The module's factory as hosts scan it: the maker, the one class in its three forms, and what
// createInstance makes of good and bad ids.

#include <cstring>
#include <string>

#include "hosting/uid_text.h"
#include "hosting/utf16.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using hosting::utf8_of_field;

constexpr const char* vendor = "Ferrowick";

TEST_F(Vst3Module, FactoryInfoNamesTheMaker) {
    PFactoryInfo info{};
    ASSERT_EQ(factory().getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, vendor);
    EXPECT_STREQ(info.url, STAVEL_VENDOR_URL);
    EXPECT_STREQ(info.email, STAVEL_CONTACT_EMAIL);
    // Compared as a whole value, so any further flag in the factory info would fail here too.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
}

TEST_F(Vst3Module, FactoryAnswersItsThreeGenerations) {
    const struct {
        const char* what;
        Uid iid;
        bool answers;
    } cases[] = {
        {"FUnknown", FUnknown_iid, true},
        {"IPluginFactory", IPluginFactory_iid, true},
        {"IPluginFactory2", IPluginFactory2_iid, true},
        {"IPluginFactory3", IPluginFactory3_iid, true},
        {"IComponent", IComponent_iid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-null marker that is never dereferenced: a refusal must overwrite it with null,
        // which the check of `obj` below would miss if it started as null.
        void* obj = reinterpret_cast<void*>(1);
        const tresult result = factory().queryInterface(c.iid.tuid(), &obj);
        EXPECT_EQ(result, c.answers ? kResultOk : kNoInterface);
        EXPECT_EQ(obj != nullptr, c.answers);
        // A successful queryInterface adds a reference for the caller, which is given back here.
        if (obj) static_cast<FUnknown*>(obj)->release();
    }
}

TEST_F(Vst3Module, OneAudioEffectClassInEveryForm) {
    ASSERT_EQ(factory().countClasses(), 1);
    const std::string cid = hosting::uid_text(stavel_class_id);
    // Pinned as text because hosts store the class id in projects and find the plug-in by it: a
    // changed id would leave saved projects without their plug-in, even if the constant and the
    // factory still agreed.
    ASSERT_EQ(cid, "60D6DAE62CA15FE5A2C94E31CDC2DBD1");

    PClassInfo info{};
    ASSERT_EQ(factory().getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(hosting::uid_text(info.cid), cid);
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(info.category, kVstAudioEffectClass);
    EXPECT_STREQ(info.name, "Stavel");

    // The later forms are reached through queryInterface, as a host does it, and repeat the id,
    // name and category, which must agree with the first form.
    const auto factory2 = query<IPluginFactory2>(&factory());
    ASSERT_TRUE(factory2);
    PClassInfo2 info2{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(hosting::uid_text(info2.cid), cid);
    EXPECT_EQ(info2.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(info2.category, kVstAudioEffectClass);
    EXPECT_STREQ(info2.name, "Stavel");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx|Tools");
    EXPECT_STREQ(info2.vendor, vendor);
    EXPECT_STREQ(info2.version, STAVEL_VERSION);
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.14");

    const auto factory3 = query<IPluginFactory3>(&factory());
    ASSERT_TRUE(factory3);
    PClassInfoW infow{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infow), kResultOk);
    EXPECT_EQ(hosting::uid_text(infow.cid), cid);
    EXPECT_EQ(infow.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(infow.category, kVstAudioEffectClass);
    // In this form the name, vendor and version fields are UTF-16 and are converted before
    // comparing, while the category and subcategories remain plain char strings.
    EXPECT_EQ(utf8_of_field(infow.name), "Stavel");
    EXPECT_EQ(infow.classFlags, 0u);
    EXPECT_STREQ(infow.subCategories, "Fx|Tools");
    EXPECT_EQ(utf8_of_field(infow.vendor), vendor);
    EXPECT_EQ(utf8_of_field(infow.version), STAVEL_VERSION);
    EXPECT_EQ(utf8_of_field(infow.sdkVersion), "VST 3.7.14");
}

TEST_F(Vst3Module, ClassInfoRefusesIndexesPastTheOneClass) {
    const auto factory3 = query<IPluginFactory3>(&factory());
    ASSERT_TRUE(factory3);
    // Index 0 is the only valid one, so -1 and 1 are its direct neighbours. IPluginFactory3
    // inherits the two older interfaces, so one pointer reaches all three calls.
    for (const int32 index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        PClassInfo info{};
        PClassInfo2 info2{};
        PClassInfoW infow{};
        EXPECT_EQ(factory3->getClassInfo(index, &info), kInvalidArgument);
        EXPECT_EQ(factory3->getClassInfo2(index, &info2), kInvalidArgument);
        EXPECT_EQ(factory3->getClassInfoUnicode(index, &infow), kInvalidArgument);
    }
}

// A created object of each interface, initialised and called through that interface: a wrong
// pointer would answer nonsense or crash.
bool answers_as_component(void* obj) { return static_cast<IComponent*>(obj)->getBusCount(kAudio, kInput) == 1; }
// The static_cast from void* adjusts nothing, so this works only if createInstance returned the
// pointer for exactly the interface asked for. The other answers_as functions depend on this too.
bool answers_as_processor(void* obj) {
    return static_cast<IAudioProcessor*>(obj)->canProcessSampleSize(kSample32) == kResultTrue;
}
bool answers_as_controller(void* obj) { return static_cast<IEditController*>(obj)->getParameterCount() > 0; }
// FUnknown has no call of its own that would identify the class, so the object is asked for
// IComponent instead.
bool answers_as_unknown(void* obj) { return bool(query<IComponent>(static_cast<FUnknown*>(obj))); }

// Takes the object from initialize to terminate with one question in between. Reading `obj` as
// FUnknown works for any of the interfaces, since each begins with FUnknown's methods. The answer
// is kept until terminate has run, so a wrong answer still shuts the object down, and both must
// succeed for a true result.
bool initialized_answers(void* obj, FUnknown* context, bool (*answers)(void*)) {
    const auto base = query<IPluginBase>(static_cast<FUnknown*>(obj));
    if (!base || base->initialize(context) != kResultOk) return false;
    const bool answered = answers(obj);
    return base->terminate() == kResultOk && answered;
}

TEST_F(Vst3Module, CreateInstanceMakesTheClassForItsInterfacesOnly) {
    const Uid other_class = make_uid(0x12345678, 0x9ABCDEF0, 0x12345678, 0x9ABCDEF0);
    const struct {
        const char* what;
        Uid cid, iid;
        tresult result;
        // Null marks the rows that must be refused; the loop then checks only that no object came
        // back.
        bool (*answers)(void*);
    } cases[] = {
        {"IComponent", stavel_class_id, IComponent_iid, kResultOk, answers_as_component},
        {"IAudioProcessor", stavel_class_id, IAudioProcessor_iid, kResultOk, answers_as_processor},
        {"IEditController", stavel_class_id, IEditController_iid, kResultOk, answers_as_controller},
        {"FUnknown", stavel_class_id, FUnknown_iid, kResultOk, answers_as_unknown},
        {"an interface the class lacks", stavel_class_id, IPluginFactory_iid, kNoInterface, nullptr},
        {"another class", other_class, IComponent_iid, kNoInterface, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Non-null at first, so the refused rows show that createInstance clears the pointer.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory().createInstance(c.cid.tuid(), c.iid.tuid(), &obj), c.result);
        if (!c.answers) {
            EXPECT_EQ(obj, nullptr);
            continue;
        }
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(initialized_answers(obj, host_.get(), c.answers));
        // createInstance hands its caller one reference. It is released only after
        // initialized_answers has terminated the object and dropped its own.
        static_cast<FUnknown*>(obj)->release();
    }
}

TEST_F(Vst3Module, CreateInstanceRefusesNullArguments) {
    // Both ids are valid and would create an object, so in each call below the null argument is
    // the only reason to refuse.
    const int8* cid = stavel_class_id.tuid();
    const int8* iid = hosting::tuid_of<IComponent>();
    void* obj = nullptr;
    EXPECT_EQ(factory().createInstance(nullptr, iid, &obj), kInvalidArgument);
    EXPECT_EQ(factory().createInstance(cid, nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(factory().createInstance(cid, iid, nullptr), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
}

} // namespace
} // namespace stavel::test
