// The keeper thread: opens the game's audio output, watches it and opens it
// again, so that the user-interface thread never waits on the sound server.
#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/Log.h"
#include "framework/AudioDevices.h"
#include "framework/Mixer.h"
#include "framework/testseams.h"

namespace fw {

namespace {

struct Keeper {
  std::mutex mutex;  // the output's steps and its closing at the end
  std::condition_variable wake;
  std::atomic<bool> woken = false;  // a step is due now
  std::atomic<bool> stop = false;
  std::unique_ptr<AudioOutput> output;
  bool threaded = false;
  bool held = true;  // as the game last chose, also before the output starts
  void wakeUp() {
    woken = true;
    wake.notify_all();
  }
};

Keeper& keeper() {
  static Keeper* k = new Keeper;  // its thread may outlive every destructor
  return *k;
}

std::atomic<testing::SoundOutput> g_where = testing::SoundOutput::System;

}  // namespace

void startAudioOutput() {
  Keeper& k = keeper();
  if (silentSounds() || k.output || k.threaded) return;
  k.threaded = true;
  auto output = std::make_unique<AudioOutput>(makeSystemDevice(), Mixer::instance(),
                                              [&k] { k.wakeUp(); });
  output->hold(k.held);
  AudioOutput* step = output.get();
  try {
    std::thread([&k, step] {
      std::unique_lock lock(k.mutex);
      while (!k.stop) {
        const qint64 now = audioClockMs();
        step->step(now);
        k.wake.wait_for(lock, std::chrono::milliseconds(step->nextStepIn(now)),
                        [&k] { return k.stop || k.woken.exchange(false); });
      }
    }).detach();
  } catch (const std::system_error& e) {
    qCWarning(lcSound, "no audio output (its thread did not start: %s); playing without sound",
              e.what());
    return;
  }
  k.output = std::move(output);
  // At the end a running stream is closed; one that waits on a frozen server
  // is left to the end of the process rather than waited for.
  if (QCoreApplication::instance())
    qAddPostRoutine([] {
      Keeper& k = keeper();
      std::unique_lock lock(k.mutex, std::try_to_lock);
      k.stop = true;
      if (lock.owns_lock()) k.output->closeIfRunning();
      k.wake.notify_all();
    });
}

void holdAudioOutput(bool on) {
  Keeper& k = keeper();
  k.held = on;
  if (k.output) k.output->hold(on);
  k.wakeUp();
}

bool audioLive() {
  if (g_where == testing::SoundOutput::Mixer) return true;
  const Keeper& k = keeper();
  return !silentSounds() && k.output && k.output->live();
}

bool silentSounds() {
  const testing::SoundOutput where = g_where;
  return where == testing::SoundOutput::None || where == testing::SoundOutput::Mixer;
}

void testing::setSoundOutput(SoundOutput where) {
  g_where = where;
  Keeper& k = keeper();
  if (!k.threaded) k.output = nullptr;  // the real output runs: no test swaps it
}

void testing::setSoundOutput(std::unique_ptr<AudioOutput> given) {
  setSoundOutput(SoundOutput::Given);
  Keeper& k = keeper();
  if (!k.threaded) k.output = std::move(given);
}

}  // namespace fw
