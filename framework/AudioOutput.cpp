#include "framework/AudioOutput.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/Application.h"
#include "framework/Mixer.h"
#include "framework/SoundFile.h"
#include "framework/StreamWriter.h"
#include "framework/testseams.h"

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
  std::fprintf(stderr, "%s: %s; playing without sound\n", qPrintable(programName()),
               qPrintable(what));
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

namespace {

qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The ALSA library, which SDL tries where no sound server answers, writes
// its own lines to stderr on every try; the game says an outage once, in
// its own words.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void silenceAlsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = alsa ? reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))
                    : nullptr;
    if (set) set(quietAlsa);
    return true;
  }();
  (void)done;
}

// The system's output through SDL's audio, which pulls each block from the
// mixer on its own thread as the device needs it.
class SdlDevice : public AudioDevice {
 public:
  QString open(Mixer& mixer) override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tarrowmead");
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return error();
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlock;
    want.callback = [](void* m, Uint8* stream, int len) { static_cast<Mixer*>(m)->read(stream, len); };
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      const QString why = error();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return why;
    }
    SDL_PauseAudioDevice(device_, 0);
    return QString();
  }
  bool lost() override { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }
  void close() override {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  // 256 samples (11.6 ms) a block. SDL keeps one block in the sound
  // server: a larger one is heard later, and on a busy machine still runs
  // dry now and then up to 768 samples.
  static constexpr Uint16 kBlock = 256;
  static QString error() {
    const char* e = SDL_GetError();
    return e && *e ? QString::fromUtf8(e) : QStringLiteral("unknown error");
  }
  SDL_AudioDeviceID device_ = 0;
};

// The system's output through the sound server's own client library: a
// stream that keeps kTargetMs in the server, deep enough that a late wake-up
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
    attr.tlength = quint32(kMixRate * kTargetMs / 1000 * 2);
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

  // Whether open() failed because no server answers at that address (as
  // opposed to one that is there but frozen or refuses the stream).
  bool noServer() const { return noServer_; }

 private:
  static constexpr int kTargetMs = 200;
  static constexpr int kRequestMs = 10;
  static constexpr qint64 kOpenMs = 2000;
  // A rewrite reaches back over what the server holds, a block of the sink
  // beyond: the mixer's history must cover it.
  static_assert(Mixer::kHistory > kMixRate * (kTargetMs + StreamWriter::kMaxPeriodMs) / 1000);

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

// The sound server's stream where one answers; SDL's output (ALSA and the
// other systems it knows) where none does.
class SystemDevice : public AudioDevice {
 public:
  QString open(Mixer& mixer) override {
    // With no server there, each try of the server's library costs a
    // shared memory pool made and dropped; until a full try is due, its
    // socket is knocked on first, which costs next to nothing.
    const qint64 now = nowMs();
    if (!lastWhy_.isEmpty() && now < fullRetryAt_ && !socketAnswers()) return lastWhy_;
    const QString why = pulse_.open(mixer);
    lastWhy_ = pulse_.noServer() ? why : QString();
    fullRetryAt_ = now + kFullRetryMs;
    if (why.isEmpty() || !pulse_.noServer()) {
      current_ = why.isEmpty() ? static_cast<AudioDevice*>(&pulse_) : nullptr;
      return why;
    }
    // SDL's output, with ALSA's device lists to read, costs far more to try
    // than a sound server's socket: a device that was not there is tried
    // again seldom.
    if (now < sdlRetryAt_) return why;
    current_ = sdl_.open(mixer).isEmpty() ? &sdl_ : nullptr;
    if (!current_) sdlRetryAt_ = now + kSdlRetryMs;
    return current_ ? QString() : why;
  }
  bool lost() override { return current_ && current_->lost(); }
  void close() override {
    if (current_) current_->close();
    current_ = nullptr;
  }

 private:
  // Whether something listens on the server's usual socket (not known:
  // yes).
  static bool socketAnswers() {
    QByteArray path = qgetenv("PULSE_SERVER");
    if (path.startsWith("unix:"))
      path = path.mid(5);
    else if (!path.isEmpty())
      return true;
    else if (!qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH"))
      path = qgetenv("PULSE_RUNTIME_PATH") + "/native";
    else if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
      path = qgetenv("XDG_RUNTIME_DIR") + "/pulse/native";
    else
      return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) return true;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
  }

  static constexpr qint64 kSdlRetryMs = 30000;
  static constexpr qint64 kFullRetryMs = 5000;
  QString lastWhy_;  // why the last full try found no server, or empty
  qint64 fullRetryAt_ = 0;
  PulseDevice pulse_;
  SdlDevice sdl_;
  AudioDevice* current_ = nullptr;
  qint64 sdlRetryAt_ = 0;
};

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

bool g_silent = false;
std::atomic<bool> g_standIn = false;

}  // namespace

void startAudioOutput() {
  Keeper& k = keeper();
  if (g_silent || k.output || k.threaded) return;
  k.threaded = true;
  auto output = std::make_unique<AudioOutput>(std::make_unique<SystemDevice>(), Mixer::instance(),
                                              [&k] { k.wakeUp(); });
  output->hold(k.held);
  AudioOutput* step = output.get();
  try {
    std::thread([&k, step] {
      std::unique_lock lock(k.mutex);
      while (!k.stop) {
        const qint64 now = nowMs();
        step->step(now);
        k.wake.wait_for(lock, std::chrono::milliseconds(step->nextStepIn(now)),
                        [&k] { return k.stop || k.woken.exchange(false); });
      }
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "%s: no audio output (its thread did not start: %s); playing without sound\n",
                 qPrintable(programName()), e.what());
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
  if (g_standIn) return true;
  const Keeper& k = keeper();
  return !g_silent && k.output && k.output->live();
}

bool silentSounds() { return g_silent || g_standIn; }

void testing::setSilentSounds(bool silent) { g_silent = silent; }
void testing::setMixerStandIn(bool on) { g_standIn = on; }

void testing::setAudioOutput(std::unique_ptr<AudioOutput> output) {
  Keeper& k = keeper();
  if (k.threaded) return;  // the real output runs: no test swaps it
  k.output = std::move(output);
}

}  // namespace fw
