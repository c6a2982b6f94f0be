/*
 * Sound keeps its samples and passes play, volume and removal to the Mixer singleton, which reads
 * start_, waiting_ and volume_ under its lock. Loading finds the file and refuses it when it
 * cannot be opened, is too large or fails to decode, logging the reason.
 */
#include "framework/Sound.h"

#include <QFile>
#include <QtGlobal>

#include "framework/Log.h"
#include "framework/AssetDirs.h"
#include "framework/Mixer.h"

Sound::Sound(std::vector<qint16> samples) : samples_(std::move(samples)) {
  // The output opens with the first sound, before anything plays.
  if (!fw::silentSounds()) fw::startAudioOutput();
}

// Erasing it from the mixer's lists under the lock stops the audio thread mixing these samples
// before they are freed.
Sound::~Sound() { fw::Mixer::instance().remove(this); }

void Sound::Play() {
  ++plays_;
  // plays_ counts every call, also with no live output; only a live output gets the start.
  if (fw::audioLive()) fw::Mixer::instance().start(this);
}

bool Sound::IsPlaying() const { return fw::Mixer::instance().playing(this); }

// Clamped to 0..100, e.g. 150 becomes 100; the mixer scales each sample by volume/100.
void Sound::setVolume(int v) { fw::Mixer::instance().setVolume(this, qBound(0, v, 100)); }

std::unique_ptr<Sound> Sound::GetSoundFromResourceManager(const QString& name) {
  const QString path = fw::findAsset(name);
  if (path.isEmpty()) return nullptr;
  QFile file(path);
  fw::DecodedSound sound;
  // The limit appears in whole megabytes, kMaxSoundFileBytes shifted right by 20.
  if (!file.open(QIODevice::ReadOnly))
    sound.error = file.errorString();
  else if (file.size() > fw::kMaxSoundFileBytes)
    sound.error = QStringLiteral("larger than %1 MB").arg(fw::kMaxSoundFileBytes >> 20);
  else
    sound = fw::decodeSound(file.read(fw::kMaxSoundFileBytes + 1));
  if (!sound.error.isEmpty()) {
    qCWarning(fw::lcSound, "sound \"%s\" refused: %s", qUtf8Printable(path),
              qUtf8Printable(sound.error));
    return nullptr;
  }
  return std::make_unique<Sound>(std::move(sound.samples));
}
