/*
 * Keeps one queue of (offset, value) points per parameter, creating a queue when its id first
 * appears.
 */
#include "hosting/parameter_changes.h"

#include <tuple>

namespace vst3::hosting {

tresult VST3_CALL ParamValueQueue::getPoint(int32 index, int32& sample_offset, ParamValue& value) {
    if (index < 0 || index >= int32(points_.size())) return kInvalidArgument;
    std::tie(sample_offset, value) = points_[std::size_t(index)];
    return kResultOk;
}

// Points are kept in the order of the calls and not sorted by offset, so the caller must add them
// in time order.
tresult VST3_CALL ParamValueQueue::addPoint(int32 sample_offset, ParamValue value, int32& index) {
    index = int32(points_.size());
    points_.emplace_back(sample_offset, value);
    return kResultOk;
}

IParamValueQueue* VST3_CALL ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= int32(queues_.size())) return nullptr;
    return queues_[std::size_t(index)].get();
}

// Adding ids 7, 9 and 7 gives the indexes 0, 1 and 0: a known id gets its existing queue back.
IParamValueQueue* VST3_CALL ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = int32(i);
            return queues_[i].get();
        }
    }
    index = int32(queues_.size());
    queues_.push_back(make_host_object<ParamValueQueue>(id));
    // The pointer is borrowed, as the list keeps the reference. It survives growth of the vector,
    // which moves only the ComPtrs.
    return queues_.back().get();
}

void ParameterChanges::add(ParamID id, int32 sample_offset, ParamValue value) {
    int32 ignored = 0;
    addParameterData(id, ignored)->addPoint(sample_offset, value, ignored);
}

} // namespace vst3::hosting
