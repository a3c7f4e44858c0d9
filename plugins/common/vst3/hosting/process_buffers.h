#pragma once
// The audio of a process call: one input and one output bus of `channels` (2: stereo, 1: mono)
// with room for `max_frames`, and the ProcessData that points at them. In place, the output
// channels are the input channels. Events, parameter changes and the process context are the
// caller's to attach to data().

#include <vector>

#include "vst3/abi/all.h"

namespace vst3::hosting {

class ProcessBuffers {
public:
    ProcessBuffers(int32 channels, int32 max_frames, bool in_place = false);
    ProcessBuffers(const ProcessBuffers&) = delete;
    ProcessBuffers& operator=(const ProcessBuffers&) = delete;

    ProcessData& data() { return data_; }
    AudioBusBuffers& input_bus() { return input_bus_; }
    AudioBusBuffers& output_bus() { return output_bus_; }
    int32 channels() const { return channels_; }
    int32 max_frames() const { return max_frames_; }

    float* input(int32 channel) { return input_pointers_[std::size_t(channel)]; }
    float* output(int32 channel) { return output_pointers_[std::size_t(channel)]; }

    // Sets numSamples for the next call.
    void set_frames(int32 frames) { data_.numSamples = frames; }
    // Copies `frames` frames of `audio` (one vector per channel) from `offset` into the input.
    void fill_input(const std::vector<std::vector<float>>& audio, std::size_t offset, int32 frames);
    // Copies the first `frames` output frames into `audio` at `offset`.
    void copy_output(std::vector<std::vector<float>>& audio, std::size_t offset, int32 frames);
    // Sets every output sample to `value`, to see which ones a call wrote.
    void fill_output(float value);

private:
    int32 channels_;
    int32 max_frames_;
    std::vector<std::vector<float>> input_storage_, output_storage_;
    std::vector<float*> input_pointers_, output_pointers_;
    AudioBusBuffers input_bus_{}, output_bus_{};
    ProcessData data_{};
};

} // namespace vst3::hosting
