// The process call: built from the program (process_call.cpp), made in whatever state the
// instance is in, and its results checked.

#include "fuzz_check.h"
#include "process_call.h"
#include "result_codes.h"
#include "session.h"

namespace stavel::fuzz {

void Session::process() {
    ProcessCall call(in_, arranged_channels(), std::clamp(max_block_, 1, 65536), frames_left_);
    const vst3::tresult r = processor_->process(call.data());
    expect_code(r);
    if (call.data().symbolicSampleSize == vst3::kSample64) FUZZ_CHECK(r != vst3::kResultOk);
    if (r == vst3::kResultOk && call.well_formed()) FUZZ_CHECK(call.outputs_finite());
    FUZZ_CHECK(call.output_changes_normalized());
    FUZZ_CHECK(call.host_objects_balanced());
}

} // namespace stavel::fuzz
