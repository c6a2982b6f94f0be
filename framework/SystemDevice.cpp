// The output the game opens: the sound server's stream, else SDL's.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstring>

#include "framework/AudioDevices.h"

namespace fw {

namespace {

// The sound server's stream where one answers; SDL's output (ALSA and the
// other systems it knows) where none does.
class SystemDevice : public AudioDevice {
 public:
  QString open(Mixer& mixer) override {
    // With no server there, each try of the server's library costs a
    // shared memory pool made and dropped; until a full try is due, its
    // socket is knocked on first, which costs next to nothing.
    const qint64 now = audioClockMs();
    if (!lastWhy_.isEmpty() && now < fullRetryAt_ && !socketAnswers()) return lastWhy_;
    const QString why = pulse_->open(mixer);
    lastWhy_ = pulse_->noServer() ? why : QString();
    fullRetryAt_ = now + kFullRetryMs;
    if (why.isEmpty() || !pulse_->noServer()) {
      current_ = why.isEmpty() ? pulse_.get() : nullptr;
      return why;
    }
    // SDL's output, with ALSA's device lists to read, costs far more to try
    // than a sound server's socket: a device that was not there is tried
    // again seldom.
    if (now < sdlRetryAt_) return why;
    current_ = sdl_->open(mixer).isEmpty() ? sdl_.get() : nullptr;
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
  std::unique_ptr<AudioDevice> pulse_ = makePulseDevice();
  std::unique_ptr<AudioDevice> sdl_ = makeSdlDevice();
  AudioDevice* current_ = nullptr;
  qint64 sdlRetryAt_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> makeSystemDevice() { return std::make_unique<SystemDevice>(); }

}  // namespace fw
