/*
 * Allocates the sample storage once, links a ProcessData to it by raw address through pointer
 * arrays and bus structs, and copies blocks of audio in and out.
 */
#include "hosting/process_buffers.h"

#include <algorithm>

namespace vst3::hosting {

ProcessBuffers::ProcessBuffers(int32 channels, int32 max_frames, bool in_place)
    : channels_(channels), max_frames_(max_frames),
      input_storage_(std::size_t(channels), std::vector<float>(std::size_t(max_frames))),
      output_storage_(in_place ? 0 : std::size_t(channels), std::vector<float>(std::size_t(max_frames))) {
    for (auto& channel : input_storage_) input_pointers_.push_back(channel.data());
    for (auto& channel : output_storage_) output_pointers_.push_back(channel.data());
    // In place there is no output storage, so the loop above added nothing and both buses now
    // reach the same samples.
    if (in_place) output_pointers_ = input_pointers_;
    input_bus_ = {channels, 0, {input_pointers_.data()}};
    output_bus_ = {channels, 0, {output_pointers_.data()}};
    data_.processMode = kRealtime;
    data_.symbolicSampleSize = kSample32;
    data_.numSamples = max_frames;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &input_bus_;
    data_.outputs = &output_bus_;
}

void ProcessBuffers::fill_input(const std::vector<std::vector<float>>& audio, std::size_t offset, int32 frames) {
    // `audio` needs at least channels_ vectors, each with offset + frames samples, and frames must
    // not exceed max_frames_.
    for (int32 c = 0; c < channels_; ++c) {
        std::copy_n(audio[std::size_t(c)].begin() + std::ptrdiff_t(offset), frames, input(c));
    }
}

void ProcessBuffers::copy_output(std::vector<std::vector<float>>& audio, std::size_t offset, int32 frames) {
    for (int32 c = 0; c < channels_; ++c) {
        std::copy_n(output(c), frames, audio[std::size_t(c)].begin() + std::ptrdiff_t(offset));
    }
}

void ProcessBuffers::fill_output(float value) {
    // Fills all max_frames_ whatever numSamples is; in place this overwrites the input too.
    for (int32 c = 0; c < channels_; ++c) std::fill_n(output(c), max_frames_, value);
}

} // namespace vst3::hosting
