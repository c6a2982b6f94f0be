/*
 * Keeps one Hooks set in a function-local static; each registerHooks call replaces it whole.
 */
#include "core/gamewindow.h"

#include <utility>

namespace gamewindow {

namespace {
Hooks& registered() {
  static Hooks calls;
  return calls;
}
}  // namespace

void registerHooks(Hooks calls) { registered() = std::move(calls); }

const Hooks& hooks() { return registered(); }

}  // namespace gamewindow
