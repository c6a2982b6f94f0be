#include "framework/AudioOutput.h"

#include <QString>
#include <algorithm>
#include <chrono>

#include "framework/Log.h"
#include "framework/Mixer.h"

namespace fw {

AudioOutput::AudioOutput(std::unique_ptr<AudioDevice> device, Mixer& mixer,
                         std::function<void()> wake)
    : device_(std::move(device)), mixer_(mixer), wake_(std::move(wake)) {}

// No device, and none needed until a sound is played: that sound is heard,
// through a device opened for it.
void AudioOutput::sleep() {
  asleep_ = true;
  live_ = true;
  mixer_.setWake(wake_);
}

qint64 AudioOutput::nextStepIn(qint64 nowMs) const {
  if (open_) return kStepMs;
  if (asleep_) return 60 * 1000;
  return std::max<qint64>(0, retryAt_ - nowMs);
}

void AudioOutput::say(const QString& what) {
  if (said_) return;
  said_ = true;
  qCWarning(lcSound, "%s; playing without sound", qUtf8Printable(what));
}

void AudioOutput::step(qint64 nowMs) {
  if (!open_) {
    if (!held_ && mixer_.quiet()) return sleep();
    asleep_ = false;
    if (nowMs < retryAt_) return;
    mixer_.setWake(nullptr);
    const QString why = device_->open(mixer_);
    if (!why.isEmpty()) {
      live_ = false;
      mixer_.stopAll();
      say(QStringLiteral("no audio output (%1)").arg(why));
      retryAt_ = nowMs + kRetryMs;
      return;
    }
    open_ = true;
    quietSince_ = -1;
    said_ = false;
    running_ = false;
    lastReads_ = mixer_.reads();
    lastReadAt_ = openedAt_ = nowMs;
    live_ = true;
    return;
  }
  if (device_->lost()) {
    live_ = false;
    device_->close();
    open_ = false;
    mixer_.stopAll();
    say(QStringLiteral("the audio output went away"));
    retryAt_ = nowMs + kRetryMs;
    return;
  }
  const quint64 reads = mixer_.reads();
  if (reads != lastReads_) {
    // A new stream reads its first block at once and the next ones only
    // once the server has started it, up to a second later: what plays
    // meanwhile waits for it.
    if (reads > lastReads_ + 1 || lastReadAt_ > openedAt_) running_ = true;
    lastReads_ = reads;
    lastReadAt_ = nowMs;
    live_ = true;
  } else if (running_ && live_ && nowMs - lastReadAt_ > kStallMs) {
    // Sounds that would wait in a frozen stream are dropped, so that none
    // counts as playing while nothing is heard.
    live_ = false;
    mixer_.stopAll();
  }
  if (held_ || !mixer_.quiet()) {
    quietSince_ = -1;
  } else if (quietSince_ < 0) {
    quietSince_ = nowMs;
  } else if (nowMs - quietSince_ >= kIdleMs) {
    device_->close();
    open_ = false;
    sleep();
  }
}

void AudioOutput::closeIfRunning() {
  if (!open_ || !live_) return;
  live_ = false;
  device_->close();
  open_ = false;
}

qint64 audioClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace fw
