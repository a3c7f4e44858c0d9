#pragma once
// File reading and writing on threads of their own, overlapped with the engine: ReadAhead keeps a
// few chunks of the input decoded ahead of the render loop, WriteBehind encodes and writes filled
// chunks behind it. Chunks are planar (channel c from c x chunk_frames on): the files' interleaving
// is undone and redone on the I/O threads, and the render loop only copies whole channels. Chunks
// go round a fixed set of buffers (nothing allocates after construction); the handover is a mutex
// and condition variable, as this is a tool, not an audio thread.
// An error on an I/O thread comes back to the render loop as the same exception on its next call.
// Each object has one render-loop thread; destruction stops and joins its worker.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_file.h"

namespace stavel::render {

// A ring of chunk buffers handed between two threads: the producer fills slot `head`, the
// consumer empties slot `tail`.
class ChunkRing {
public:
    ChunkRing(std::size_t slots, std::size_t floats_per_slot);

    // Producer: the next empty slot, or null once the ring is closed.
    float* wait_empty();
    void push(uint64_t frames);
    // Consumer: the next full slot and its frames, or null when closed and drained.
    const float* wait_full(uint64_t& frames);
    void pop();

    // No more pushes; waiting threads wake. `error` (if any) is what the consumer will be given.
    void close(std::exception_ptr error = nullptr);
    // Stops both sides at once (destruction, or the other side failed).
    void abort();
    std::exception_ptr error() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<float>> slots_;
    std::vector<uint64_t> frames_;
    std::size_t head_ = 0, tail_ = 0, count_ = 0;
    bool closed_ = false, aborted_ = false;
    std::exception_ptr error_;
};

class ReadAhead {
public:
    // Reads `total_frames` (or up to the end of the file) in chunks of `chunk_frames`.
    ReadAhead(AudioReader& reader, uint64_t chunk_frames, uint64_t total_frames);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk, planar; `frames` 0 at the end of the file. Valid until the next call.
    // Rethrows a read error.
    const float* next(uint64_t& frames);

private:
    ChunkRing ring_;
    bool holding_ = false;
    std::thread worker_;
};

class WriteBehind {
public:
    WriteBehind(AudioWriter& writer, uint64_t chunk_frames, uint32_t channels);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The chunk to fill (chunk_frames frames, planar); rethrows a write error.
    float* buffer();
    // Hands the filled chunk (its first `frames` frames) to the writer thread.
    void submit(uint64_t frames);
    // Waits until everything submitted is written; rethrows a write error.
    void finish();

private:
    ChunkRing ring_;
    float* filling_ = nullptr;
    std::thread worker_;
};

} // namespace stavel::render
