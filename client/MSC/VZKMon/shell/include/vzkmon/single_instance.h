#pragma once
// One console per server and port. The first console of a title holds a lock on a file
// named from the title in the user's runtime folder and listens on a Unix socket beside it;
// a second console of the same title asks that socket to raise the window of the title and
// ends when it was raised. A lock held elsewhere with no such window lets start-up go on.
#include <functional>
#include <memory>
#include <string>

// "Zelko Varnosk <server>,<port as typed>".
std::string ConsoleInstanceTitle(const std::string& server, const std::string& portText);

class SingleInstance {
 public:
  enum class Outcome {
    kOwner,    // this console holds the title now
    kRaised,   // the running console raised its window: this one ends
    kRunning,  // held elsewhere, but no window of the title was raised: start-up goes on
  };
  // Called on the owner's event loop with the title asked for; true when a window of
  // exactly that title was raised.
  using RaiseFunction = std::function<bool(const std::string& title)>;

  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The folder of the lock and socket: XDG_RUNTIME_DIR, or else a private folder of the user
  // under /tmp. folder overrides both (tests).
  Outcome Claim(const std::string& title, RaiseFunction raise, const std::string& folder = "");
  bool Owner() const;
  // Gives the title up (ExitInstance); also done by the destructor.
  void Release();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
