#pragma once
// Feeds the sound server's stream from the mixer, and places a sound started
// now at the earliest frame of the stream the server can still change.
#include <QtGlobal>
#include <cstddef>
#include <vector>

#include "framework/SoundTiming.h"

namespace fw {

class Mixer;

// What the server last said about the stream, in its own units.
struct ServerTiming {
  qint64 readIndex = 0;      // bytes the server has taken from the stream
  qint64 sinkUsec = 0;       // from the read index to what is heard now
  qint64 transportUsec = 0;  // the time a message takes to the server
  qint64 ageUsec = 0;        // since the server said it
  qint64 atUsec = 0;         // when it said it, on a clock of the writer's
};

// The stream as the writer sees it: the server's client library, or a
// test's model of a server.
class ServerStream {
 public:
  virtual ~ServerStream() = default;
  // The server's latest timing; false while there is none.
  virtual bool timing(ServerTiming& t) = 0;
  // Writes `bytes` bytes, starting `offset` bytes after the end of the
  // last write (a negative offset: over it).
  virtual void write(const qint16* data, size_t bytes, qint64 offset) = 0;
  // Asks the server for fresh timing.
  virtual void updateTiming() = 0;
};

// Where the stream is now, in the mixer's frames.
struct StreamPosition {
  qint64 heard;     // the frame the player hears
  qint64 earliest;  // the first frame a write still changes
};

// A sound started now goes into what the server holds but has not taken
// yet (its read index on), so it is heard whole on any sink, also one that
// cannot take back what it has read; and no earlier than kMarginMs after
// what is heard, where a sink that can take back its frames would be
// rewound. Both move on while a write travels to the server: twice the
// time the last question took, as a server slow to answer has a backlog.
// The read index moves on in steps of the sink's period: kGuardMs covers a
// short period, and a sink seen taking its frames in larger blocks (a pipe
// sink: 93 ms at a time) gets the sound one block on.
class StreamWriter {
 public:
  static constexpr qint64 kMarginMs = 25;
  static constexpr qint64 kGuardMs = 8;
  static constexpr qint64 kTravelFactor = 2;
  static constexpr qint64 kMaxPeriodMs = kMaxBlockMs;
  static constexpr qint64 kForgetPeriodMs = 2000;

  StreamWriter(Mixer& mixer, ServerStream& stream) : mixer_(mixer), stream_(stream) {}
  // The stream starts at the mixer's write position.
  void begin();
  // Sounds started since the last fill go over the part the server can
  // still change; then `bytes` new bytes follow.
  void fill(size_t bytes);
  // Where the stream is, by the server's timing.
  StreamPosition position(const ServerTiming& t) const;

 private:
  Mixer& mixer_;
  ServerStream& stream_;
  void learnPeriod(const ServerTiming& t);
  qint64 base_ = 0;  // the mixer's frame at the stream's start
  qint64 period_ = 0;  // the largest block the sink was seen to take
  qint64 periodSeenUsec_ = 0;
  qint64 lastLeap_ = 0;
  qint64 lastRead_ = 0, lastAtUsec_ = -1;  // the report before
  std::vector<qint16> block_;
};

}  // namespace fw
