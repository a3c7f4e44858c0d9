#pragma once
// The host's component handler: records every call the plug-in makes on it (edits, restarts,
// dirty state), in order. Calls may come from any thread; the record is locked.

#include <mutex>
#include <vector>

#include "hosting/host_object.h"

namespace vst3::hosting {

struct HandlerCall {
    enum Kind {
        begin_edit,
        perform_edit,
        end_edit,
        restart_component,
        set_dirty,
        request_open_editor,
        start_group_edit,
        finish_group_edit
    };
    Kind kind;
    ParamID id = 0;         // edits
    ParamValue value = 0.0; // perform_edit: the normalized value; set_dirty: 0 or 1
    int32 flags = 0;        // restart_component
};

class ComponentHandler final : public HostObject<IComponentHandler, IComponentHandler2> {
public:
    tresult VST3_CALL beginEdit(ParamID id) override { return record({HandlerCall::begin_edit, id}); }
    tresult VST3_CALL performEdit(ParamID id, ParamValue value) override {
        return record({HandlerCall::perform_edit, id, value});
    }
    tresult VST3_CALL endEdit(ParamID id) override { return record({HandlerCall::end_edit, id}); }
    tresult VST3_CALL restartComponent(int32 flags) override {
        return record({HandlerCall::restart_component, 0, 0.0, flags});
    }
    tresult VST3_CALL setDirty(TBool state) override { return record({HandlerCall::set_dirty, 0, state ? 1.0 : 0.0}); }
    tresult VST3_CALL requestOpenEditor(FIDString) override { return record({HandlerCall::request_open_editor}); }
    tresult VST3_CALL startGroupEdit() override { return record({HandlerCall::start_group_edit}); }
    tresult VST3_CALL finishGroupEdit() override { return record({HandlerCall::finish_group_edit}); }

    std::vector<HandlerCall> calls() const;
    int count(HandlerCall::Kind kind) const;
    void clear();

private:
    tresult record(const HandlerCall& call);

    mutable std::mutex mutex_;
    std::vector<HandlerCall> calls_;
};

} // namespace vst3::hosting
