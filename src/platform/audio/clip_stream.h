// A clip that is made while it plays: its samples are written a little ahead
// of the voice that plays it, on one thread kept for that, and no more of
// them than a small ring is ever held. The game's music is made this way: a
// minute of it kept whole is megabytes.
//
// A stream runs round its clip for ever; whoever reads it counts where the
// clip ends. Reading never waits: if the writer has fallen behind (a loaded
// machine), Read gives nothing and the voice waits silent for it rather than
// play anything twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace marksman::platform {

class ClipStream {
 public:
  virtual ~ClipStream() = default;
  /// Copies the next out.size() samples (interleaved) into `out` and returns
  /// true; false, taking nothing, when not that many are written yet.
  virtual bool Read(std::span<std::int16_t> out) = 0;
};

/// Writes a stream's samples, in order, on the stream writer's thread only.
class SampleWriter {
 public:
  virtual ~SampleWriter() = default;
  /// Appends at most `room` (>= 1) next samples to `out`, doing a bounded
  /// piece of work (a bar of music, say) so the other streams get their turn.
  virtual void Write(std::size_t room, std::vector<std::int16_t>& out) = 0;
};

/// A stream whose samples `writer` writes on the writer thread, `ahead`
/// samples (>= 1) kept ready. The writer thread starts with the first stream
/// and ends with the program; a stream let go of is dropped there on its next
/// turn, so closing one never waits for its writer.
std::unique_ptr<ClipStream> OpenWrittenStream(std::unique_ptr<SampleWriter> writer, std::size_t ahead);

}  // namespace marksman::platform
