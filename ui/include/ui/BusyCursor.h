#pragma once

// Shows the busy pointer while it lives, over every window of the program, and the pointer
// shown before at its end, on every path. Made on the thread that runs the windows, which it
// draws at once: what a closed dialog left on them goes before the long work starts.
class TBusyCursor {
 public:
  TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
  ~TBusyCursor();

 private:
  void* previous_ = nullptr;  // the system's pointer shown before, where the back end needs it
};
