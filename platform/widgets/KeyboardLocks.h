#pragma once
// The lock keys' state (Caps Lock, Num Lock, Scroll Lock) as the keyboard's indicators show it.
// Read from the X server's keyboard extension through the display Qt already holds; the X library is
// looked up when first needed, so nothing here needs it to start.

namespace pv {

struct KeyboardLocks {
    bool Known = false; // false where the state cannot be read (offscreen, Wayland, no X library)
    bool Caps = false;
    bool Num = false;
    bool Scroll = false;
};

KeyboardLocks ReadKeyboardLocks();

} // namespace pv
