// The system's output through SDL's audio, where no sound server answers.
#include <SDL.h>

#include <dlfcn.h>

#include "framework/AudioDevices.h"
#include "framework/Mixer.h"
#include "framework/SoundFile.h"

namespace fw {

namespace {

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

}  // namespace

std::unique_ptr<AudioDevice> makeSdlDevice() { return std::make_unique<SdlDevice>(); }

}  // namespace fw
