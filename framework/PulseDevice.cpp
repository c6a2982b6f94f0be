// The system's output through the sound server's own client library
// (libpulse, which PulseAudio and PipeWire's pulse layer both answer).
#include <pulse/pulseaudio.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "framework/AudioDevices.h"
#include "framework/Mixer.h"
#include "framework/SoundTiming.h"
#include "framework/StreamWriter.h"

namespace fw {

namespace {

// The system's output through the sound server's own client library: a
// stream that keeps kServerTargetMs in the server, deep enough that a late wake-up
// of this program never runs it dry, while a sound started now is written
// over the part the server has not taken yet (StreamWriter), so that it is
// heard at once all the same. Early requests ask the server for a sink
// period of kRequestMs, not one as long as the stream's buffer.
class PulseDevice : public AudioDevice, public ServerStream {
 public:
  ~PulseDevice() override { close(); }

  QString open(Mixer& mixer) override {
    mixer_ = &mixer;
    loop_ = pa_threaded_mainloop_new();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    context_ = pa_context_new(api, "Tarrowmead");
    pa_context_set_state_callback(context_, &PulseDevice::changed, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return failed(false);
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) return failed(false);
    wakeEvent_ = api->io_new(api, wake_[0], PA_IO_EVENT_INPUT, &PulseDevice::woken, this);
    if (pa_threaded_mainloop_start(loop_) < 0) return failed(false);
    if (!await([this] { return pa_context_get_state(context_) != PA_CONTEXT_CONNECTING &&
                               pa_context_get_state(context_) != PA_CONTEXT_AUTHORIZING &&
                               pa_context_get_state(context_) != PA_CONTEXT_SETTING_NAME; }))
      return failed(true);
    pa_threaded_mainloop_lock(loop_);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      pa_threaded_mainloop_unlock(loop_);
      return failed(false);
    }
    const pa_sample_spec format{PA_SAMPLE_S16NE, quint32(kMixRate), 1};
    stream_ = pa_stream_new(context_, "Tarrowmead", &format, nullptr);
    pa_stream_set_state_callback(stream_, &PulseDevice::streamChanged, this);
    pa_stream_set_write_callback(stream_, &PulseDevice::writable, this);
    // Playback starts with the first bytes written (no prebuffering) and
    // goes on through a late write rather than waiting to fill up again.
    pa_buffer_attr attr{};
    attr.maxlength = quint32(-1);
    attr.tlength = quint32(kMixRate * kServerTargetMs / 1000 * 2);
    attr.prebuf = 0;
    attr.minreq = quint32(kMixRate * kRequestMs / 1000 * 2);
    attr.fragsize = quint32(-1);
    writer_ = std::make_unique<StreamWriter>(mixer, *this);
    writer_->begin();
    const int connected = pa_stream_connect_playback(
        stream_, nullptr, &attr,
        pa_stream_flags_t(PA_STREAM_EARLY_REQUESTS | PA_STREAM_AUTO_TIMING_UPDATE), nullptr,
        nullptr);
    pa_threaded_mainloop_unlock(loop_);
    if (connected < 0) return failed(false);
    if (!await([this] { return pa_stream_get_state(stream_) != PA_STREAM_CREATING; }))
      return failed(true);
    pa_threaded_mainloop_lock(loop_);
    const bool ready = pa_stream_get_state(stream_) == PA_STREAM_READY;
    pa_threaded_mainloop_unlock(loop_);
    if (!ready) return failed(false);
    const int fd = wake_[1];
    mixer.setWake([fd] {
      const char c = 1;
      (void)!::write(fd, &c, 1);
    });
    return QString();
  }

  bool lost() override { return lost_.load(); }

  void close() override {
    if (mixer_) {
      mixer_->setWake(nullptr);
      mixer_->setHeard(-1);
    }
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (wakeEvent_) pa_threaded_mainloop_get_api(loop_)->io_free(wakeEvent_);
    if (loop_) pa_threaded_mainloop_free(loop_);
    for (int& fd : wake_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    stream_ = nullptr;
    context_ = nullptr;
    wakeEvent_ = nullptr;
    loop_ = nullptr;
    lost_ = false;
    prioritised_ = false;
    awaiting_ = false;
    owed_ = 0;
  }

  bool noServer() const override { return noServer_; }

 private:
  static constexpr qint64 kOpenMs = 2000;

  QString failed(bool timedOut) {
    const int error = context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
    noServer_ = !timedOut && (error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER);
    const QString why = timedOut ? QStringLiteral("the sound server does not answer")
                                 : QString::fromUtf8(pa_strerror(error));
    close();
    return why;
  }

  template <typename Done>
  bool await(Done done) {
    for (qint64 waited = 0; waited < kOpenMs; waited += 2) {
      pa_threaded_mainloop_lock(loop_);
      const bool d = done();
      pa_threaded_mainloop_unlock(loop_);
      if (d) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The stream as StreamWriter sees it, on the loop's thread.
  bool timing(ServerTiming& t) override {
    const pa_timing_info* i = pa_stream_get_timing_info(stream_);
    if (!i || i->read_index_corrupt) return false;
    t.readIndex = i->read_index;
    t.sinkUsec = qint64(i->sink_usec);
    t.transportUsec = qint64(i->transport_usec);
    t.ageUsec = qint64(pa_timeval_age(&i->timestamp));
    t.atUsec = qint64(pa_timeval_load(&i->timestamp));
    return true;
  }
  void write(const qint16* data, size_t bytes, qint64 offset) override {
    pa_stream_write(stream_, data, bytes, nullptr, offset, PA_SEEK_RELATIVE);
  }
  void updateTiming() override {
    if (pa_operation* o = pa_stream_update_timing_info(stream_, nullptr, nullptr))
      pa_operation_unref(o);
  }

  void fill(size_t bytes) {
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    if (!prioritised_) prioritise();
    writer_->fill(bytes);
  }

  // Where the system lets it, the loop's thread runs before ordinary work,
  // as the sound server's own threads do, so that a busy machine delays
  // neither the next write nor a sound's start.
  void prioritise() {
    prioritised_ = true;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param);
  }

  static void changed(pa_context* c, void* self) {
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
      static_cast<PulseDevice*>(self)->lost_ = true;
  }
  static void streamChanged(pa_stream* s, void* self) {
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
      static_cast<PulseDevice*>(self)->lost_ = true;
  }
  static void writable(pa_stream*, size_t bytes, void* self) {
    auto* device = static_cast<PulseDevice*>(self);
    if (device->awaiting_)
      device->owed_ += bytes;  // written once the fresh timing places the waiting sounds
    else
      device->fill(bytes);
  }
  // A sound waits: it is placed by the server's timing as it is now, asked
  // for afresh (a report kept from the last write may be tens of ms old on
  // a busy machine, and the server's read index then lies further on than
  // its age says).
  static void woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
    char drain[64];
    while (::read(fd, drain, sizeof drain) > 0) {
    }
    auto* device = static_cast<PulseDevice*>(self);
    if (device->awaiting_) return;
    if (pa_stream_get_state(device->stream_) == PA_STREAM_READY)
      if (pa_operation* o = pa_stream_update_timing_info(device->stream_, &PulseDevice::timed, self)) {
        pa_operation_unref(o);
        device->awaiting_ = true;
        return;
      }
    device->fill(0);
  }
  static void timed(pa_stream*, int, void* self) {
    auto* device = static_cast<PulseDevice*>(self);
    device->awaiting_ = false;
    device->fill(std::exchange(device->owed_, 0));
  }

  Mixer* mixer_ = nullptr;
  std::unique_ptr<StreamWriter> writer_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_io_event* wakeEvent_ = nullptr;
  int wake_[2] = {-1, -1};
  std::atomic<bool> lost_ = false;
  bool noServer_ = false;
  bool prioritised_ = false;  // on the loop's thread, once
  bool awaiting_ = false;     // fresh timing asked for, on the loop's thread
  size_t owed_ = 0;           // bytes the server asked for meanwhile
};

}  // namespace

std::unique_ptr<AudioDevice> makePulseDevice() { return std::make_unique<PulseDevice>(); }

}  // namespace fw
