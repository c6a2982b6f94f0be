#pragma once
// Asynchronous key state, kept from Qt's key events seen application-wide.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <bitset>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/KeyMapping.h"

class QKeyEvent;

namespace fw {

class Timer;
class WaylandLayout;
namespace testing {
struct Seams;
}

// A key counts as held from the press of a physical key to the release of
// that same key, whatever the modifiers did in between. Auto-repeat is never
// a release. What each key event does, by the way the window system sends a
// held key's repeats (on X11 the server is asked for presses alone; on
// Wayland the program makes the repeats itself and marks them):
//
//   event                      | repeats as presses alone   | repeats as a release and a press
//                              | (detectable, Wayland)      | of the same event time
//   ---------------------------+----------------------------+----------------------------------
//   a repeat Qt marks          | nothing                    | nothing
//   press of a key that is up  | held, and a tap for every reader that reads it now
//   press of a key held        | a repeat: nothing          | the same press seen again: nothing
//   press at the event time of | the server sends pairs     | a repeat: held again
//   the key's release          | after all: the right column|
//                              | from now on                |
//   press of a releasing key   | -                          | at another time: released, then
//                              |                            | pressed anew (a tap)
//   release                    | up at once                 | releasing: up once a later key event
//                              |                            | shows no repeat followed, or kRepeatMs
//                              |                            | after it on a tick that did not run late
//   press, repeat or release of a key held since before the program had the keyboard:
//                                nothing, until it is released and pressed anew
//   a box comes up, or another program takes the keyboard: every key up, every tap dropped
//   a reading timer switched on or off: every tap dropped
//   the keyboard goes to another window: the taps their readers do not read now dropped
//
// While a key counts as held, the X server is asked once per tick whether it
// still holds it: a release it has sent may wait, unread, behind a busy
// moment.
//
// The game reads keys by polling, from timers that declare the keys they read
// (readBy). The keys read now are those of the reading timers that are on,
// none while a modal window is up or another window has the keyboard (a
// window that shares its keys counts as the reader's own). A press of a key
// read now that is released before the next tick of its reader (a tap) counts
// as held in that tick, once, whether the tick asks for it or not: at the
// tick's end it is dropped. A press of a key that nothing reads now is never
// read as a tap. While a modal window is up no key is read at all.
//
// The server's part is in X11Keys (X11) and WaylandLayout (Wayland); the way
// from an event to a game code is in KeyMapping.
class Keyboard : public QObject {
  Q_OBJECT
 public:
  static Keyboard& instance();

  // Whether the key is held now, or, inside a tick of a timer that reads it,
  // was tapped before that tick; never while a modal window is up.
  bool AsyncKeyDown(int code);
  bool AsyncControlKey() { return held(kKeyControl); }
  bool AsyncAltKey() { return held(kKeyAlt); }

  // Start watching the application's key events (called once at start-up);
  // on X11 also ask the server for repeats without releases.
  void install();

  // The timer's Action reads these keys while the timer is on and `window`
  // (if any) has the keyboard.
  void readBy(Timer* timer, QWidget* window, std::initializer_list<int> codes);

  // Keys pressed while this window has the keyboard are read as with the
  // readers' own windows: a window that shows figures beside the game takes
  // none of its keys.
  void shareKeys(QWidget* window);

  // The key of this event was spent on something else (a window's button):
  // it counts as up until it is pressed again, and its press leaves no tap
  // for the game to read.
  void take(const QKeyEvent& e);

  // Whether the physical key of this press was pressed at or before `time`
  // (the window system's time of key events; a repeat is no press), or was
  // held already when the program took the keyboard.
  bool pressedBy(const QKeyEvent& e, quint64 time) const;
  // The time of the latest key event seen: every key pressed up to then was
  // pressed before now.
  quint64 latestEventTime() const { return latest_; }

  // Whether the window system sends a held key's repeats as presses alone.
  bool detectableRepeat() const { return detectable_; }

  // Marks physical keys as held from before the program had the keyboard.
  void heldElsewhere(const std::vector<quint32>& scanCodes);

  // The game's code for a key event, -1 if none (keymap::codeFor).
  static int codeFor(int qtKey, quint32 nativeScanCode, Qt::KeyboardModifiers mods, bool byPlace,
                     bool sOnDirection) {
    return keymap::codeFor(qtKey, nativeScanCode, mods, byPlace, sOnDirection);
  }

  // How long a release waits for the press of an auto-repeat (ms), when the
  // server cannot send repeats without releases.
  static constexpr qint64 kRepeatMs = 20;
  // How much later than the server's repeat delay or interval a repeat's
  // press may come (ms).
  static constexpr qint64 kRepeatSlackMs = 250;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend struct testing::Seams;  // keys pressed and released by hand, the platform
  Keyboard();
  ~Keyboard() override;
  // Reads keys as on Wayland, with this keymap (XKB text) for the layout, or
  // as before install() when the text is empty.
  void setWayland(const QByteArray& keymap);
  // A key of its own for a code, as a key event without scan code or time.
  void setKey(int code, bool down);
  // Releases every key and forgets every tap, press record and the repeat mode.
  void releaseAll();
  void setDetectableRepeat(bool on) { detectable_ = on; }
  int codeFor(const QKeyEvent& e) const;
  quint64 physicalKey(const QKeyEvent& e) const;
  bool held(int code);
  // Whether readers_[reader] reads the key now.
  bool readsNow(size_t reader, int code) const;
  // Drops the taps that their readers do not read now.
  void dropUnread();
  void keyEvent(const QKeyEvent& e);
  // repeat: the press came at the time of the key's last release.
  void press(quint64 key, int code, bool repeat);
  void release(quint64 key, quint64 time);
  // Releases whose wait for a repeat is over take effect.
  void settle();
  void tick(Timer* timer, bool begin);
  // Also whenever a reading timer is switched on or off.
  void dropTaps();
  // On X11 and Wayland: whether the layout types S on a direction's key. On
  // X11: the keys held now that the program has not seen pressed.
  bool sOnDirection() const;
  // On X11: whether the server holds the key down now (true elsewhere).
  bool serverHolds(quint32 scan);
  void takeKeyboard();

  struct Down {
    quint64 key;
    int code;
    bool releasing;   // released, waiting whether a repeat's press follows
    qint64 upMs;      // when the release came, on the shared clock
    quint64 upTime;   // its event time
  };
  // The event times of a physical key's last press and release, for every
  // key, game key or not.
  struct Times {
    quint64 pressed = 0, released = 0;
    bool down = false;  // the last event was a press
    quint64 last = 0;   // the time of the last press, a repeat's included
    bool repeating = false;  // that press was a repeat
  };
  struct Reader {
    QPointer<Timer> timer;  // null once the timer is gone
    QPointer<QWidget> window;
    bool anyWindow;  // read whichever window has the keyboard
    std::bitset<128> codes;
    std::bitset<128> taps;  // pressed while read, since its last tick
  };
  // A tick of a reading timer under way: the taps it reads.
  struct Tick {
    QPointer<Timer> timer;
    std::bitset<128> taps;
  };
  std::vector<Down> down_;     // the physical keys held, each with its code
  std::vector<Reader> readers_;
  std::vector<Tick> ticks_;    // innermost last
  std::map<quint64, Times> times_;
  std::set<quint64> elsewhere_;  // held since before the program had the keyboard
  std::vector<QPointer<QWidget>> sharing_;  // windows that share the readers' keys
  quint64 latest_ = 0;
  bool installed_ = false;
  bool x11_ = false;
  std::unique_ptr<WaylandLayout> wayland_;  // on Wayland
  bool detectable_ = false;
  // The server's key state, asked once per tick.
  std::array<quint8, 32> keymap_{};  // as x11keys::KeyState
  bool keymapValid_ = false;
  const Timer* keymapTick_ = nullptr;
  quint64 keymapSerial_ = 0, tickSerial_ = 0;
  // The server's auto-repeat: the wait before the first repeat and between
  // repeats (ms).
  qint64 repeatDelay_ = 660, repeatInterval_ = 40;
};

}  // namespace fw

namespace Keyboard {
inline bool AsyncKeyDown(int code) { return fw::Keyboard::instance().AsyncKeyDown(code); }
inline bool AsyncControlKey() { return fw::Keyboard::instance().AsyncControlKey(); }
inline bool AsyncAltKey() { return fw::Keyboard::instance().AsyncAltKey(); }
}  // namespace Keyboard
