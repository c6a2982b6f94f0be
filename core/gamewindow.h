#pragma once
// The game window as the windows below it reach it: they open it, read its
// score and start the next game through these calls. The game window fills
// them in (game/Window1.cpp) and start-up registers them (app/startup.cpp),
// so that neither an include nor a link runs up to it.
#include <QtGlobal>
#include <functional>

namespace gamewindow {

struct Hooks {
  // Shows the open game window, or builds one, which sets up its game itself.
  std::function<void()> show;
  // Whether a game window is open.
  std::function<bool()> isopen;
  // The score the open game window shows; 0 without one.
  std::function<qint64()> shownscore;
  // The next game in the open game window; a game window built anew sets up
  // its game itself, once.
  std::function<void()> anothergame;
  // Hands the activation to the open game window, when there is one.
  std::function<void()> activate;
};

// Registers the game window's calls; start-up does it before any window opens.
void registerHooks(Hooks calls);
// The registered calls.
const Hooks& hooks();

}  // namespace gamewindow
