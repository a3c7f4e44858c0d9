#pragma once
// Stavel's ten parameters, in host order (as core/param_facts.h lists them), and the persisted
// editor window state.
//
// Shared (reference-counted) by the instance, the editor and the state writer; every value is an
// atomic read lock-free from any thread.

#include <memory>

#include "core/param_facts.h"
#include "framework/editor_window_state.h"
#include "framework/param_set.h"

namespace stavel {

inline constexpr uint32_t default_editor_width = 980;
inline constexpr uint32_t default_editor_height = 660;

class PluginParams {
public:
    PluginParams();

    clapfw::ParamSet& set() { return set_; }
    const clapfw::ParamSet& set() const { return set_; }
    clapfw::Param& operator[](ParamIndex index) { return set_.at(index); }
    const clapfw::Param& operator[](ParamIndex index) const { return set_.at(index); }

    const std::shared_ptr<clapfw::EditorWindowState>& window() const { return window_; }

private:
    clapfw::ParamSet set_;
    std::shared_ptr<clapfw::EditorWindowState> window_;
};

} // namespace stavel
