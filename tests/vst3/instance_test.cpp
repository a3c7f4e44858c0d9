// One instance's life as hosts lead it: the interfaces of its one object, initialize and
// terminate, and the references it takes and gives back.

#include "hosting/component_handler.h"
#include "pinned_host_ids.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

// A component as the factory hands it out, before initialize.
ComPtr<IComponent> create_component(IPluginFactory& factory) {
    // EXPECT and not ASSERT, as an ASSERT can only stand in a function that returns void. A failed
    // createInstance is recorded here and the pointer is returned anyway, so callers assert that
    // it is not null before they use it.
    ComPtr<IComponent> component;
    EXPECT_EQ(factory.createInstance(stavel_class_id.tuid(), hosting::tuid_of<IComponent>(), component.out()),
              kResultOk);
    return component;
}

// The object's identity as COM defines it: its FUnknown pointer.
FUnknown* identity(FUnknown* object) { return query<FUnknown>(object).get(); }

TEST_F(Vst3Module, OneObjectAnswersEveryInterfaceOfTheInstance) {
    const ComPtr<IComponent> component = create_component(factory());
    ASSERT_TRUE(component);
    // A borrowed pointer: identity() keeps no reference of its own, so self is valid only while
    // component holds the object.
    FUnknown* self = identity(component.get());
    ASSERT_NE(self, nullptr);
    const struct {
        const char* what;
        Uid iid;
        // True expects kResultOk and a pointer, false expects kNoInterface and null.
        bool answers;
    } cases[] = {
        {"IComponent", IComponent_iid, true},
        {"IAudioProcessor", IAudioProcessor_iid, true},
        {"IEditController", IEditController_iid, true},
        {"IProcessContextRequirements", IProcessContextRequirements_iid, true},
        {"IPluginBase", IPluginBase_iid, true},
        {"FUnknown", FUnknown_iid, true},
        {"IPlugView", IPlugView_iid, false},
        {"IBStream", IBStream_iid, false},
        {"IPluginFactory", IPluginFactory_iid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a pointer that is neither null nor usable. A refusal that returns the right
        // code but leaves the out parameter alone still fails the null check below.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(component->queryInterface(c.iid.tuid(), &obj), c.answers ? kResultOk : kNoInterface);
        // This has to stop the test: a refused interface with obj still at 1 would get past the
        // null check in the next line and be called through.
        ASSERT_EQ(obj != nullptr, c.answers);
        if (!obj) continue;
        // Every interface leads back to the same object.
        EXPECT_EQ(identity(static_cast<FUnknown*>(obj)), self);
        // A successful queryInterface adds a reference for the caller. Without this the six
        // answering cases would leave six references behind, and the object would outlive
        // component.
        static_cast<FUnknown*>(obj)->release();
    }
}

// The component itself answers IEditController, so there is no second class for a host to create
// and no id to hand out.
TEST_F(Vst3Module, NoSeparateControllerClass) {
    const ComPtr<IComponent> component = create_component(factory());
    ASSERT_TRUE(component);
    TUID controller_class{};
    EXPECT_EQ(component->getControllerClassId(controller_class), kNotImplemented);
}

TEST_F(Vst3Module, InitializeOnceUntilTerminated) {
    const ComPtr<IComponent> component = create_component(factory());
    ASSERT_TRUE(component);
    // The second round starts from what terminate left behind, so it fails if initialize works
    // only on a fresh object.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(component->initialize(host_.get()), kResultOk);
        EXPECT_EQ(component->initialize(host_.get()), kResultFalse);
        // The refused second initialize must not have undone the first: the instance still has its
        // audio input bus.
        EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
        EXPECT_EQ(component->terminate(), kResultOk);
    }
}

TEST_F(Vst3Module, InstancesGiveBackTheHostsObjects) {
    // Counted before the instance exists and compared with the count at the end, as the fixture
    // holds references to the host object too.
    const uint32 host_references = host_->references();
    auto handler = make_host_object<hosting::ComponentHandler>();
    {
        // Both smart pointers live in this inner scope, so they have let go of the instance before
        // the counts below are read.
        const ComPtr<IComponent> component = create_component(factory());
        ASSERT_TRUE(component);
        ASSERT_EQ(component->initialize(host_.get()), kResultOk);
        const auto controller = query<IEditController>(component);
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->setComponentHandler(handler.get()), kResultOk);
        // More than one, not exactly two: the instance may hold the handler as often as it likes,
        // provided it gives the references back.
        EXPECT_GT(handler->references(), 1u) << "the handler is kept, so it must be held";
        EXPECT_EQ(component->terminate(), kResultOk);
    }
    // Only the test's own handler pointer is left. A higher count would be a reference the
    // instance never released.
    EXPECT_EQ(handler->references(), 1u);
    EXPECT_EQ(host_->references(), host_references);
}

TEST_F(Vst3Module, TheLastReleaseTerminatesAForgottenInstance) {
    const uint32 host_references = host_->references();
    auto handler = make_host_object<hosting::ComponentHandler>();
    {
        const ComPtr<IComponent> component = create_component(factory());
        ASSERT_TRUE(component);
        ASSERT_EQ(component->initialize(host_.get()), kResultOk);
        // The queried controller is a temporary that is gone after this statement, so component
        // still decides when the instance ends.
        ASSERT_EQ(query<IEditController>(component)->setComponentHandler(handler.get()), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, default_block, default_rate};
        const auto processor = query<IAudioProcessor>(component);
        // The order matters: the setup comes while the instance is inactive, then setActive, then
        // setProcessing. The scope then ends with none of these undone and without terminate, so
        // the cleanup is left to the last release.
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        ASSERT_EQ(processor->setProcessing(true), kResultOk);
        // Released processing, active and initialised.
    }
    // The same counts as after an explicit terminate: one for the test's handler pointer, and the
    // starting count for the host.
    EXPECT_EQ(handler->references(), 1u);
    EXPECT_EQ(host_->references(), host_references);
}

TEST_F(Vst3Module, InstancesAreIndependent) {
    const auto first = new_instance();
    const auto second = new_instance();
    ASSERT_TRUE(first->ok() && second->ok());
    ASSERT_EQ(first->controller().setParamNormalized(bypass_id, 1.0), kResultOk);
    EXPECT_EQ(first->controller().getParamNormalized(bypass_id), 1.0);
    // A value kept in storage shared by the instances would read 1.0 here, as set on the first.
    EXPECT_EQ(second->controller().getParamNormalized(bypass_id), 0.0);
}

} // namespace
} // namespace stavel::test
