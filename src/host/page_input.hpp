#pragma once

namespace ravelpix {

// Tells the page's script that the program now waits for a key (true) or no longer does, so
// that it can bring up the on-screen keyboard and put it away again.
void tell_page_waiting(bool waiting);

// Tells the page's script whether Ctrl+Z and Ctrl+Y would undo or redo a change now, for its
// Undo and Redo controls.
void tell_page_history(bool can_undo, bool can_redo);

// Tells the page's script that a recording plays at this many times its pace (0: none plays
// any more), for its Faster control, and where it puts the pointer, to show it there.
void tell_page_playing(int speed, int screen_x, int screen_y);

// Tells the page's script the browser's names of the named keys (KeyboardEvent.key, empty
// for a key that comes as a character), in the table's order: the page posts a key by its place.
void tell_page_named_keys();

} // namespace ravelpix
