#pragma once
// Sample-accurate parameter changes for one process call: one queue of (offset, value) points per
// parameter. Points stay in the order they were added, so a test hands over exactly what it built.

#include <utility>
#include <vector>

#include "hosting/host_object.h"

namespace vst3::hosting {

class ParamValueQueue final : public HostObject<IParamValueQueue> {
public:
    explicit ParamValueQueue(ParamID id) : id_(id) {}

    ParamID VST3_CALL getParameterId() override { return id_; }
    int32 VST3_CALL getPointCount() override { return int32(points_.size()); }
    tresult VST3_CALL getPoint(int32 index, int32& sample_offset, ParamValue& value) override;
    tresult VST3_CALL addPoint(int32 sample_offset, ParamValue value, int32& index) override;

private:
    ParamID id_;
    std::vector<std::pair<int32, ParamValue>> points_;
};

class ParameterChanges final : public HostObject<IParameterChanges> {
public:
    int32 VST3_CALL getParameterCount() override { return int32(queues_.size()); }
    IParamValueQueue* VST3_CALL getParameterData(int32 index) override;
    IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32& index) override;

    // Adds one point to the parameter's queue (made on first use).
    void add(ParamID id, int32 sample_offset, ParamValue value);
    void clear() { queues_.clear(); }

private:
    std::vector<ComPtr<ParamValueQueue>> queues_;
};

} // namespace vst3::hosting
