#pragma once
// The plug-in's editor object as the framework's gui extension drives it. Created once per
// instance right after construction; lives until the instance is destroyed.

namespace clapfw {

class EditorHooks {
public:
    virtual ~EditorHooks() = default;
    // Main thread, after a state load changed parameter values.
    virtual void parameters_changed() {}
};

} // namespace clapfw
