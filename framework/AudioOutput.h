#pragma once
// The game's one audio output: opened, watched and opened again on a thread
// of its own, so that the user-interface thread never waits on the sound
// server. The threads and frames of the sound path: framework/SoundTiming.h.
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

namespace fw {

class Mixer;

// What the output needs of an audio device.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the system's output, its callback reading `mixer`; returns why it
  // could not, or empty. May wait as long as the sound server makes it.
  virtual QString open(Mixer& mixer) = 0;
  // Whether the open device has stopped for good (its server went away).
  virtual bool lost() = 0;
  virtual void close() = 0;
  // Whether the last open() failed because nothing answers at the server's
  // address (as opposed to a server that is frozen or refuses the stream).
  virtual bool noServer() const { return false; }
};

// Keeps the device open: one step() at a time, a few times a second. A
// device that cannot open or goes away is said once on stderr, and tried
// again every kRetryMs; while there is none, or while the device reads
// nothing for kStallMs (a frozen server), sounds play silently. Not held,
// the output sleeps with no device open while nothing plays: a sound
// played then wakes it (`wake` is called, on any thread) and the device
// closes again once it has been quiet for kIdleMs.
class AudioOutput {
 public:
  static constexpr qint64 kRetryMs = 500;
  static constexpr qint64 kStallMs = 500;
  static constexpr qint64 kIdleMs = 500;
  static constexpr qint64 kStepMs = 50;

  AudioOutput(std::unique_ptr<AudioDevice> device, Mixer& mixer,
              std::function<void()> wake = nullptr);
  void step(qint64 nowMs);
  // How long after `nowMs` the next step is due: a few times a second while
  // a device is open, at the next try while none can open, and only when
  // woken while the output sleeps.
  qint64 nextStepIn(qint64 nowMs) const;
  // Whether the device stays open while nothing plays (the start: held).
  void hold(bool on) { held_ = on; }
  // Whether what plays now is heard.
  bool live() const { return live_.load(); }
  // Closes the device when it runs, for the end of the program.
  void closeIfRunning();

 private:
  void say(const QString& what);
  void sleep();
  std::unique_ptr<AudioDevice> device_;
  Mixer& mixer_;
  std::function<void()> wake_;
  std::atomic<bool> held_ = true;
  bool open_ = false;
  bool asleep_ = false;
  qint64 quietSince_ = -1;
  bool said_ = false;  // this outage has been told
  qint64 retryAt_ = 0;
  bool running_ = false;  // the stream has read more than its first block
  quint64 lastReads_ = 0;
  qint64 lastReadAt_ = 0;
  qint64 openedAt_ = 0;
  std::atomic<bool> live_ = false;
};

// The clock the output is stepped by: ms, monotonic.
qint64 audioClockMs();

// Starts the thread that keeps the game's output on the system's default
// device, once; the first sound loaded starts it.
void startAudioOutput();
// Whether a sound played now goes to an audio output.
bool audioLive();
// Whether the output keeps its stream at the sound server while nothing
// plays (sound on), or holds one only while a sound plays.
void holdAudioOutput(bool on);

// Whether sounds go to no output at all (tests make them so).
bool silentSounds();

}  // namespace fw
