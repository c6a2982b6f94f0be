/* A virtual keyboard for the end-to-end tests under a Wayland compositor:
 * it uploads a standard XKB keymap and sends evdev key codes, as a real
 * keyboard's driver does. Commands, one a line on standard input:
 *   keymap <layout> [<variant>]   the keymap of this layout (evdev rules, pc105)
 *   down <evdev code>             a key pressed
 *   up <evdev code>               a key released
 * Each command answers "ok" (or "error ...") once the compositor has it. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

/* The seat and the virtual keyboard manager the compositor advertises. Each is bound once, from
   the first matching global, and main gives up if either is still null after the first roundtrip. */
static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;

/* The registry listener binds version 1 of the seat and of the virtual keyboard manager as their
   globals are announced. Any later global of the same interface is ignored. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (!seat && strcmp(interface, wl_seat_interface.name) == 0)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (!manager && strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

/* Globals that go away are ignored: the bound objects are kept for the whole run. */
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

/* Milliseconds of the monotonic clock, used as the key events' time stamps. The cast keeps only
   the low 32 bits, so the value wraps after about 49.7 days. */
static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "tm_vkbd: no Wayland compositor\n");
    return 1;
  }
  static const struct wl_registry_listener listener = {global, global_remove};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, NULL);
  /* One roundtrip makes the compositor announce its globals, so global() has run for each of them
     before the check below. */
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    fprintf(stderr, "tm_vkbd: the compositor has no seat or no virtual keyboard\n");
    return 1;
  }
  struct zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_state* state = NULL;
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char word[32] = "", layout[64] = "", variant[64] = "";
    unsigned code = 0;
    const char* error = NULL;
    /* A keymap line needs at least a layout. Without a variant, variant stays the empty string,
       which asks xkbcommon for the layout's default variant. */
    if (sscanf(line, "keymap %63s %63s", layout, variant) >= 1) {
      struct xkb_rule_names names = {"evdev", "pc105", layout, variant, NULL};
      struct xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
      char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
      /* The keymap text reaches the compositor through a memory file. The size sent counts the
         terminating NUL as well as the text. */
      int fd = text ? memfd_create("tm-keymap", MFD_CLOEXEC) : -1;
      size_t size = text ? strlen(text) + 1 : 0;
      if (fd >= 0 && write(fd, text, size) == (ssize_t)size) {
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
        if (state) xkb_state_unref(state);
        /* A local state on the same keymap, kept so that modifier masks can be worked out for
           later key events. */
        state = xkb_state_new(keymap);
      } else {
        error = "no such layout";
      }
      /* Every path, success or failure, releases the descriptor, the text and this reference to
         the keymap here. The xkb_state holds its own reference. */
      if (fd >= 0) close(fd);
      free(text);
      if (keymap) xkb_keymap_unref(keymap);
    } else if (sscanf(line, "%31s %u", word, &code) == 2 && (!strcmp(word, "down") || !strcmp(word, "up"))) {
      const int down = !strcmp(word, "down");
      if (!state) {
        error = "no keymap yet";
      } else {
        /* The Wayland key carries the evdev code as given. XKB keycodes are evdev codes plus 8, so
           evdev 30 becomes XKB 38 below. */
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        /* The modifiers follow the keys, as a real keyboard's do. */
        if (xkb_state_update_key(state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP))
          zwp_virtual_keyboard_v1_modifiers(
              keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
              xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
              xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
              xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
      }
    } else {
      error = "unknown command";
    }
    /* The roundtrip waits until the compositor has handled the requests, so the answer printed
       after it means the compositor has them. A failed roundtrip means the connection is gone. */
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "tm_vkbd: the compositor closed the connection\n");
      return 1;
    }
    if (error)
      printf("error %s\n", error);
    else
      printf("ok\n");
    fflush(stdout);
  }
  /* At the end of input the keyboard is destroyed, and a last roundtrip sends that request before
     the program disconnects. */
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
