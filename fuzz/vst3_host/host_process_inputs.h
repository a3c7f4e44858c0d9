/*
 * Keeps parameter points and events in vectors and serves them to the plug-in by index. The host
 * fills the objects through their plain add methods and may mark one index per object as failing;
 * the counts still include that entry, so the plug-in meets the fault while reading. The plug-in
 * can append too, up to fixed limits. Reference counts free nothing here: the objects must outlive
 * their use by the plug-in, and balanced() then shows whether it returned what it took.
 */
#pragma once
// What a host hands to process besides audio: parameter changes (one queue of points per
// parameter) and an event list, both owned by the host. Either may fail a read the way a broken
// host's does: a queue whose point cannot be read, a list whose event cannot be read, a null
// queue where the count promised one.

#include <memory>
#include <utility>
#include <vector>

#include "vst3/abi/events.h"
#include "host_object.h"

namespace stavel::fuzz {

class HostParamQueue final : public vst3::IParamValueQueue {
public:
    explicit HostParamQueue(vst3::ParamID id) : id_(id) {}

    // Stores offset and value as given, without checking order or range; max_points limits
    // addPoint, not this method.
    void add(vst3::int32 offset, vst3::ParamValue value) { points_.emplace_back(offset, value); }
    // One index at a time: a second call replaces the first.
    void fail_point(vst3::int32 index) { failing_point_ = index; }
    bool balanced() const { return refs_.balanced(); }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        return answer_query(iid, obj, refs_, {{vst3::FUnknown_iid, this}, {vst3::IParamValueQueue_iid, this}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::ParamID VST3_CALL getParameterId() override { return id_; }
    vst3::int32 VST3_CALL getPointCount() override { return vst3::int32(points_.size()); }
    vst3::tresult VST3_CALL getPoint(vst3::int32 index, vst3::int32& sample_offset, vst3::ParamValue& value) override {
        if (index < 0 || std::size_t(index) >= points_.size()) return vst3::kInvalidArgument;
        // Leaves both outputs unwritten. With three points and index 1 failing, the count stays 3
        // and points 0 and 2 can still be read.
        if (index == failing_point_) return vst3::kResultFalse;
        sample_offset = points_[std::size_t(index)].first;
        value = points_[std::size_t(index)].second;
        return vst3::kResultOk;
    }
    vst3::tresult VST3_CALL addPoint(vst3::int32 sample_offset, vst3::ParamValue value, vst3::int32& index) override {
        if (points_.size() >= max_points) return vst3::kResultFalse;
        // Taken before the append, so it is the new point's own position: with two points stored,
        // the third gets index 2.
        index = vst3::int32(points_.size());
        add(sample_offset, value);
        return vst3::kResultOk;
    }

private:
    static constexpr std::size_t max_points = 4096;
    HostRefs refs_;
    vst3::ParamID id_;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points_;
    // Matches no point, because negative indices are refused before the comparison.
    vst3::int32 failing_point_ = -1;
};

class HostParamChanges final : public vst3::IParameterChanges {
public:
    HostParamQueue& add(vst3::ParamID id) {
        queues_.push_back(std::make_unique<HostParamQueue>(id));
        // The queue lives behind a unique_ptr, so this reference stays valid when later additions
        // make the vector grow.
        return *queues_.back();
    }
    void hide_queue(vst3::int32 index) { hidden_queue_ = index; }
    std::size_t size() const { return queues_.size(); }

    // Covers the queues as well as this object, since the plug-in can take references on either.
    bool balanced() const {
        for (const auto& q : queues_) {
            if (!q->balanced()) return false;
        }
        return refs_.balanced();
    }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        return answer_query(iid, obj, refs_, {{vst3::FUnknown_iid, this}, {vst3::IParameterChanges_iid, this}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::int32 VST3_CALL getParameterCount() override { return vst3::int32(queues_.size()); }
    vst3::IParamValueQueue* VST3_CALL getParameterData(vst3::int32 index) override {
        // The hidden queue is still counted by getParameterCount, so a plug-in that trusts the
        // count gets null for it.
        if (index < 0 || std::size_t(index) >= queues_.size() || index == hidden_queue_) return nullptr;
        return queues_[std::size_t(index)].get();
    }
    vst3::IParamValueQueue* VST3_CALL addParameterData(const vst3::ParamID& id, vst3::int32& index) override {
        // An id that already has a queue gets that one back, even if it is hidden from
        // getParameterData. Should add() have made two queues for one id, the first is found.
        for (std::size_t i = 0; i < queues_.size(); ++i) {
            if (queues_[i]->getParameterId() == id) {
                index = vst3::int32(i);
                return queues_[i].get();
            }
        }
        // On this refusal index is left unwritten; a known id is still answered when the list is
        // full.
        if (queues_.size() >= max_queues) return nullptr;
        index = vst3::int32(queues_.size());
        return &add(id);
    }

private:
    static constexpr std::size_t max_queues = 1024;
    HostRefs refs_;
    std::vector<std::unique_ptr<HostParamQueue>> queues_;
    vst3::int32 hidden_queue_ = -1;
};

// Events, and the bytes and texts their pointers point into, which live as long as the list.
class HostEventList final : public vst3::IEventList {
public:
    // Copies the event but not what its pointers lead to, so bytes and texts should be placed with
    // keep_bytes or keep_text first.
    void add(const vst3::Event& e) { events_.push_back(e); }
    const vst3::uint8* keep_bytes(std::vector<vst3::uint8> bytes) {
        blobs_.push_back(std::make_unique<std::vector<vst3::uint8>>(std::move(bytes)));
        // Stays valid while the list lives, as the stored vector is not changed again. For empty
        // bytes it may be null.
        return blobs_.back()->data();
    }
    const vst3::char16* keep_text(std::vector<vst3::char16> text) {
        texts_.push_back(std::make_unique<std::vector<vst3::char16>>(std::move(text)));
        return texts_.back()->data();
    }
    void fail_event(vst3::int32 index) { failing_event_ = index; }
    bool balanced() const { return refs_.balanced(); }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        return answer_query(iid, obj, refs_, {{vst3::FUnknown_iid, this}, {vst3::IEventList_iid, this}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::int32 VST3_CALL getEventCount() override { return vst3::int32(events_.size()); }
    vst3::tresult VST3_CALL getEvent(vst3::int32 index, vst3::Event& e) override {
        if (index < 0 || std::size_t(index) >= events_.size()) return vst3::kInvalidArgument;
        // The event passed in stays as the caller left it, so a plug-in that ignores the result
        // reads its own old contents.
        if (index == failing_event_) return vst3::kResultFalse;
        e = events_[std::size_t(index)];
        return vst3::kResultOk;
    }
    vst3::tresult VST3_CALL addEvent(vst3::Event& e) override {
        // Limits what the plug-in can append; the host's own add is not held to it.
        if (events_.size() >= max_events) return vst3::kResultFalse;
        events_.push_back(e);
        return vst3::kResultOk;
    }

private:
    static constexpr std::size_t max_events = 4096;
    HostRefs refs_;
    std::vector<vst3::Event> events_;
    std::vector<std::unique_ptr<std::vector<vst3::uint8>>> blobs_;
    std::vector<std::unique_ptr<std::vector<vst3::char16>>> texts_;
    vst3::int32 failing_event_ = -1;
};

} // namespace stavel::fuzz
