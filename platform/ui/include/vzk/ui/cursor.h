#pragma once
// The wait cursor, counted: it shows from the first Begin until the matching last End.
namespace vzk::ui {

void BeginWaitCursor();
void EndWaitCursor();
bool IsWaitCursorShown();

// Shows the wait cursor for the life of the object.
class WaitCursor {
 public:
  WaitCursor() { BeginWaitCursor(); }
  ~WaitCursor() { EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vzk::ui
