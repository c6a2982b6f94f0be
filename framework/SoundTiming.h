#pragma once
// The sound path at a glance: which thread calls what, the frames it counts,
// and the numbers that must agree.
//
// Threads (the mixer's lock is held by each only for a moment):
//   user interface  Sound::Play -> Mixer::start: the play waits, the output
//                   is woken; Sound::IsPlaying -> Mixer::playing.
//   keeper          AudioKeeper.cpp: AudioOutput::step opens, watches and
//                   closes the device (SystemDevice.cpp); Mixer::quiet,
//                   reads, stopAll.
//   device          libpulse's loop (PulseDevice.cpp): StreamWriter::fill ->
//                   Mixer::rewrite, Mixer::read, Mixer::setHeard; or SDL's
//                   callback (SdlDevice.cpp): Mixer::read.
//
// Frames: one count for the whole run, the mixer's (kMixRate a second).
//
//   heard ..... read index .. earliest ...................... written
//   |<- sink latency ->|<-guard->|                                  |
//   |<------------- what the server holds, up to kServerTargetMs -->|
//   |<------------------ kHistoryFrames, mixed again on demand ---------
//
//   heard       what the player hears now (the read index less the sink's
//               latency, by the server's report): IsPlaying ends there.
//   read index  the next frame the server takes from the stream; a sink
//               that cannot rewind never plays what is written before it.
//   earliest    where a sound started now begins (StreamWriter::position):
//               the read index plus a guard (8 ms, or a block the sink was
//               seen to take), and never before 25 ms after heard.
//   written     the mixer's write position; a rewrite writes from earliest
//               up to it, over what the server holds.
#include <QtGlobal>

#include "framework/SoundFile.h"

namespace fw {

// What the stream keeps in the server, and the period it asks the sink for.
inline constexpr qint64 kServerTargetMs = 200;
inline constexpr qint64 kRequestMs = 10;
// The largest block a sink is taken to read at once.
inline constexpr qint64 kMaxBlockMs = 100;
// How far back the mixer can mix again (743 ms).
inline constexpr qint64 kHistoryFrames = 16384;
static_assert(kHistoryFrames > kMixRate * (kServerTargetMs + kMaxBlockMs) / 1000,
              "a rewrite must reach over all that the server holds and a sink's block");

}  // namespace fw
