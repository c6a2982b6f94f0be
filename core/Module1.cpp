/*
 * Defines the shared game variables the header declares, the game area size and initialise(),
 * which puts every variable back to its start value. A namespace-scope constant calls initialise()
 * when this file's globals are initialised, so the values hold from program start.
 */
#include "core/Module1.h"

#include "framework/Text.h"

namespace Module1 {

Board space;
std::array<qint64, kRobots> monisac;
std::array<qint64, kRobots> monisup;
std::array<qint64, kRobots> extrabitac;
std::array<qint64, kRobots> extrabitup;
std::array<Picture*, kRobots> monicon;
std::array<qint64, kRobots> waittomove;
qint64 manisac;
qint64 manisup;
Picture* manicon;
qint64 totalmons;
qint64 monsactive;
qint64 monstrapped;
qint64 monsleft;
qint64 lives;
qint64 exlives;
qint64 currentscore;
qint64 timeleft;
qint64 oldscore;
qint64 timeallowed;
bool pause;
bool newlevel;
bool displayscore;
double scale;
qint64 monsspeed;
bool splay;
bool load;
bool showstats;
std::array<qint64, kScores> scorenum;
std::array<QString, kScores> scorename;
std::array<QString, kScores> scoredate;
QString newname;

// Adds the strip and board widths before truncating: at scale 1.5, 1275 + 207 gives 1482 by 900.
GameArea gamearea(double scale) {
  return {int(Trunc(850 * scale + 138 * scale)), int(Trunc(600 * scale))};
}

void initialise() {
  space = Board{};
  monisac = {};
  monisup = {};
  extrabitac = {};
  extrabitup = {};
  monicon = {};
  waittomove = {};
  // The only non-zero starts: hero at 7, 6, three lives, one robot in total, scale 1.5, monsspeed
  // 300.
  manisac = 7;
  manisup = 6;
  manicon = nullptr;
  totalmons = 1;
  monsactive = 0;
  monstrapped = 0;
  monsleft = 0;
  lives = 3;
  exlives = 0;
  currentscore = 0;
  timeleft = 0;
  oldscore = 0;
  timeallowed = 0;
  pause = false;
  newlevel = false;
  displayscore = false;
  scale = 1.5;
  monsspeed = 300;
  splay = false;
  load = false;
  showstats = false;
  scorenum = {};
  scorename = {};
  scoredate = {};
  newname.clear();
}

// Every variable starts with the values initialise() gives it.
[[maybe_unused]] const bool started = (initialise(), true);

}  // namespace Module1
