#pragma once
// How an editor changes parameters: gestures of begin, one or more normalized values, end. Each
// step is queued for the host and applied at the next hand-over (the end of a processed block,
// or a flush the setter asks the host for). Editor thread only; allocation-free.

#include <cstdint>

#include "framework/plugin_instance.h"

namespace clapfw {

class ParamSetter {
public:
    virtual ~ParamSetter() = default;
    virtual void begin(uint32_t param_index) = 0;
    virtual void set(uint32_t param_index, float normalized) = 0;
    virtual void end(uint32_t param_index) = 0;
};

// The setter that reaches the host through the instance's edit queue.
class QueueingParamSetter final : public ParamSetter {
public:
    explicit QueueingParamSetter(PluginInstance& instance) : instance_(instance) {}
    void begin(uint32_t index) override { instance_.queue_edit({EditStep::Begin, index, 0.0f}); }
    void set(uint32_t index, float normalized) override { instance_.queue_edit({EditStep::Set, index, normalized}); }
    void end(uint32_t index) override { instance_.queue_edit({EditStep::End, index, 0.0f}); }

private:
    PluginInstance& instance_;
};

} // namespace clapfw
