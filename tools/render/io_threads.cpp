/*
 * Passes audio chunks between the render loop and one worker thread for each direction.
 * ReadAhead's worker fills ring slots that next() hands to the render loop; in WriteBehind the
 * roles are turned round. A slot belongs to the producer from wait_empty to push and to the
 * consumer from wait_full to pop, so its samples are used without holding the lock. A worker's
 * exception is stored in the ring and rethrown on the render loop's thread. For written output,
 * finish() must come before destruction, as the destructor drops what is still queued.
 */
#include "io_threads.h"

#include <algorithm>

#include "render_error.h"

namespace stavel::render {

namespace {

// Chunks in flight each way: enough to ride over a slow disk moment, small next to the file.
constexpr std::size_t ring_slots = 4;

// Frame-interleaved samples to one channel after another (`stride` floats apart), and back.
void deinterleave(const float* in, float* out, uint64_t frames, uint32_t channels, uint64_t stride) {
    for (uint32_t c = 0; c < channels; ++c) {
        float* dst = out + c * stride;
        for (uint64_t i = 0; i < frames; ++i) dst[i] = in[i * channels + c];
    }
}

void interleave(const float* in, float* out, uint64_t frames, uint32_t channels, uint64_t stride) {
    for (uint32_t c = 0; c < channels; ++c) {
        const float* src = in + c * stride;
        for (uint64_t i = 0; i < frames; ++i) out[i * channels + c] = src[i];
    }
}

} // namespace

ChunkRing::ChunkRing(std::size_t slots, std::size_t floats_per_slot)
    : slots_(slots, std::vector<float>(floats_per_slot)), frames_(slots, 0) {}

float* ChunkRing::wait_empty() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A full ring and an empty one both have head_ == tail_, so count_ tells them apart.
    changed_.wait(lock, [&] { return aborted_ || closed_ || count_ < slots_.size(); });
    if (aborted_ || closed_) return nullptr;
    return slots_[head_].data();
}

void ChunkRing::push(uint64_t frames) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        frames_[head_] = frames;
        head_ = (head_ + 1) % slots_.size();
        ++count_;
    }
    changed_.notify_all();
}

const float* ChunkRing::wait_full(uint64_t& frames) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || closed_ || count_ > 0; });
    // Being closed does not end the consumer by itself: chunks pushed before the close are still
    // handed out. Only an abort drops them.
    if (aborted_ || count_ == 0) return nullptr;
    frames = frames_[tail_];
    return slots_[tail_].data();
}

void ChunkRing::pop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tail_ = (tail_ + 1) % slots_.size();
        --count_;
    }
    changed_.notify_all();
}

void ChunkRing::close(std::exception_ptr error) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        // The first error stays; a later close cannot replace it.
        if (error && !error_) error_ = error;
    }
    changed_.notify_all();
}

void ChunkRing::abort() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

std::exception_ptr ChunkRing::error() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// ---- reading ahead ------------------------------------------------------------------------------

ReadAhead::ReadAhead(AudioReader& reader, uint64_t chunk_frames, uint64_t total_frames)
    : ring_(ring_slots, std::size_t(chunk_frames * reader.channels())) {
    // The worker holds a reference to the reader, which must outlive this object.
    worker_ = std::thread([this, &reader, chunk_frames, total_frames] {
        try {
            const uint32_t channels = reader.channels();
            std::vector<float> interleaved(channels > 1 ? std::size_t(chunk_frames * channels) : 0);
            for (uint64_t done = 0; done < total_frames;) {
                float* slot = ring_.wait_empty();
                if (!slot) return;
                const uint64_t wanted = std::min(chunk_frames, total_frames - done);
                uint64_t got = 0;
                if (channels == 1) {
                    got = reader.read(slot, wanted);
                } else {
                    got = reader.read(interleaved.data(), wanted);
                    // The stride is chunk_frames even for a short chunk, so channel 1 starts at
                    // float chunk_frames in every slot.
                    deinterleave(interleaved.data(), slot, got, channels, chunk_frames);
                }
                if (got == 0) break; // the file ends early: the render loop sees a short count
                ring_.push(got);
                done += got;
            }
            ring_.close();
        } catch (...) { ring_.close(std::current_exception()); }
    });
}

ReadAhead::~ReadAhead() {
    // Abort before join: the worker may be waiting for an empty slot, and the join would then
    // never return.
    ring_.abort();
    worker_.join();
}

const float* ReadAhead::next(uint64_t& frames) {
    // The previous chunk goes back to the worker only now, which is why its pointer holds until
    // this call.
    if (holding_) ring_.pop();
    holding_ = false;
    frames = 0;
    const float* chunk = ring_.wait_full(frames);
    if (!chunk) {
        // Null is either the end or a failure, and the stored error tells which. Chunks read
        // before the failure have been delivered by then.
        if (std::exception_ptr e = ring_.error()) std::rethrow_exception(e);
        return nullptr;
    }
    holding_ = true;
    return chunk;
}

// ---- writing behind -----------------------------------------------------------------------------

WriteBehind::WriteBehind(AudioWriter& writer, uint64_t chunk_frames, uint32_t channels)
    : ring_(ring_slots, std::size_t(chunk_frames * channels)) {
    worker_ = std::thread([this, &writer, chunk_frames, channels] {
        try {
            std::vector<float> interleaved(channels > 1 ? std::size_t(chunk_frames * channels) : 0);
            uint64_t frames = 0;
            while (const float* chunk = ring_.wait_full(frames)) {
                if (channels == 1) {
                    writer.write(chunk, frames);
                } else {
                    interleave(chunk, interleaved.data(), frames, channels, chunk_frames);
                    writer.write(interleaved.data(), frames);
                }
                // Popped only after the write, since the render loop may refill the slot from here
                // on.
                ring_.pop();
            }
        } catch (...) {
            // The error is stored before the ring is aborted, so buffer() finds it when wait_empty
            // gives null.
            ring_.close(std::current_exception());
            ring_.abort(); // the render loop stops waiting for room
        }
    });
}

WriteBehind::~WriteBehind() {
    ring_.abort();
    // After finish() the worker is already joined, and a second join would throw.
    if (worker_.joinable()) worker_.join();
}

float* WriteBehind::buffer() {
    // Until submit, repeated calls return the same slot.
    if (!filling_) filling_ = ring_.wait_empty();
    if (!filling_) {
        if (std::exception_ptr e = ring_.error()) std::rethrow_exception(e);
        throw RenderError("internal error: the writer stopped");
    }
    return filling_;
}

void WriteBehind::submit(uint64_t frames) {
    // push does not check for room: the slot must come from buffer() first.
    ring_.push(frames);
    filling_ = nullptr;
}

void WriteBehind::finish() {
    // Closing without an abort lets the worker write every queued chunk before its loop ends. To
    // be called once, as the join cannot be repeated.
    ring_.close();
    worker_.join();
    if (std::exception_ptr e = ring_.error()) std::rethrow_exception(e);
}

} // namespace stavel::render
