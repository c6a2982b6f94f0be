#include "framework/StreamWriter.h"

#include <algorithm>
#include <cstdlib>

#include "framework/Mixer.h"
#include "framework/SoundFile.h"

namespace fw {

namespace {
constexpr qint64 kFrameBytes = sizeof(qint16);  // one channel of 16-bit samples
qint64 framesOf(qint64 usec) { return usec * kMixRate / 1000000; }
}  // namespace

void StreamWriter::begin() {
  base_ = mixer_.written();
  period_ = lastLeap_ = 0;
  lastAtUsec_ = -1;
}

// A read index that moves on by more than twice the time between two
// reports, by the same amount twice running, is taken in blocks, which a
// write may come too late for. A block not seen again for a while is
// forgotten; a single leap (a stream's start, a catch-up after a stall)
// teaches nothing.
void StreamWriter::learnPeriod(const ServerTiming& t) {
  if (t.atUsec == lastAtUsec_) return;
  const qint64 moved = t.readIndex / kFrameBytes - lastRead_;
  if (lastAtUsec_ >= 0 && moved > 2 * framesOf(t.atUsec - lastAtUsec_)) {
    if (std::abs(moved - lastLeap_) * 4 <= moved) {
      period_ = std::max(period_, std::min(moved, kMixRate * kMaxPeriodMs / 1000));
      periodSeenUsec_ = t.atUsec;
    }
    lastLeap_ = moved;
  } else if (t.atUsec - periodSeenUsec_ > kForgetPeriodMs * 1000) {
    period_ = 0;
  }
  lastRead_ = t.readIndex / kFrameBytes;
  lastAtUsec_ = t.atUsec;
}

StreamPosition StreamWriter::position(const ServerTiming& t) const {
  const qint64 read = base_ + t.readIndex / kFrameBytes;
  // Since the server said it, it has played on; what it has read is heard
  // at the latest a sink's latency later.
  const qint64 since = framesOf(t.ageUsec);
  const qint64 heard = std::min(read, read - framesOf(t.sinkUsec) + since);
  // A write takes as long to reach the server as the question for this
  // report did, and a server that was slow to answer (busy for tens of ms)
  // has as much again queued before it: meanwhile the sink plays on, and
  // what it has played no rewind takes back.
  const qint64 travel = kTravelFactor * framesOf(t.transportUsec);
  const qint64 readNow = read + since + travel;
  return {heard, std::max(heard + travel + kMixRate * kMarginMs / 1000,
                          readNow + std::max(kMixRate * kGuardMs / 1000, period_))};
}

void StreamWriter::fill(size_t bytes) {
  ServerTiming t;
  const bool timed = stream_.timing(t);
  if (timed) learnPeriod(t);
  const StreamPosition at = timed ? position(t) : StreamPosition{-1, mixer_.written()};
  const qint64 frames = mixer_.rewrite(at.earliest, block_);
  if (frames > 0) stream_.write(block_.data(), size_t(frames * kFrameBytes), -frames * kFrameBytes);
  bytes -= bytes % kFrameBytes;
  if (bytes > 0) {
    block_.resize(bytes / kFrameBytes);
    mixer_.read(reinterpret_cast<quint8*>(block_.data()), int(bytes));
    stream_.write(block_.data(), bytes, 0);
  }
  if (timed) mixer_.setHeard(at.heard);
  // The server's latency changes (a sink that has just started, another
  // stream): fresh timing keeps the next placement right.
  if (bytes > 0) stream_.updateTiming();
}

}  // namespace fw
