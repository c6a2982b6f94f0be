/*
 * Gathers the framework's test hooks as free functions, routing the clock and key ones through
 * Seams, which forwards to the Clock and Keyboard singletons. resetAll puts every seam back by
 * calling each setter with its off, empty or zero value, then stops the mixer's sounds.
 */
#include "framework/testseams.h"

#include "framework/AudioOutput.h"
#include "framework/Clock.h"
#include "framework/Keyboard.h"
#include "framework/Mixer.h"

namespace fw::testing {

// The seams that reach into a class's own state.
struct Seams {
  static void setVirtual(bool on) { Clock::instance().setVirtual(on); }
  static void setVirtualNow(qint64 ms) { Clock::instance().setVirtualNow(ms); }
  static void advance(qint64 ms) { Clock::instance().advance(ms); }
  static void setKey(int code, bool down) { Keyboard::instance().setKey(code, down); }
  static void releaseAll() { Keyboard::instance().releaseAll(); }
  static void setDetectableRepeat(bool on) { Keyboard::instance().setDetectableRepeat(on); }
  // Wayland delivers repeats marked, so a keymap also turns detectable repeat on, and an empty one
  // turns it off.
  static void setWaylandKeys(const QByteArray& keymap) {
    Keyboard::instance().setWayland(keymap);
    Keyboard::instance().setDetectableRepeat(!keymap.isEmpty());
  }
};

void setVirtualTime(bool on) { Seams::setVirtual(on); }
void setVirtualNow(qint64 ms) { Seams::setVirtualNow(ms); }
void advance(qint64 ms) { Seams::advance(ms); }

void setKey(int code, bool down) { Seams::setKey(code, down); }
void releaseAllKeys() { Seams::releaseAll(); }
void setDetectableRepeat(bool on) { Seams::setDetectableRepeat(on); }
void setWaylandKeys(const QByteArray& keymap) { Seams::setWaylandKeys(keymap); }

void resetAll() {
  setVirtualTime(false);
  releaseAllKeys();
  // The empty keymap also switches detectable repeat off.
  setWaylandKeys({});
  setMsgBoxHook({});
  setModalHook({});
  setDefaultSeed(0);
  setShortDate(QString());
  setAssetFolders({});
  setDataFolder(QString());
  setScreenArea(QRect());
  setSoundOutput(SoundOutput::System);
  // No sound a test played is still playing for the next.
  Mixer::instance().stopAll();
  Mixer::instance().setHeard(-1);
}

}  // namespace fw::testing
