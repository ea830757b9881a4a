// A stand-in for a program that a test's code runs, recording how it was run:
//   $VZK_STANDIN_DIR/run.<n>   its arguments (argv[0] first), NUL-separated, for the n-th run
//                              (1, 2 ...), made whole at once (written aside, then renamed);
// With $VZK_STANDIN_PACED set it then waits (up to 60 s) for the test to write
// run.<n>.release, whose number is its exit status, and writes run.<n>.end before it exits,
// so that a test sees each run while it lasts. Otherwise it exits with $VZK_STANDIN_STATUS
// (0 unless set). Without $VZK_STANDIN_DIR it records nothing and exits with 2.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* dir = std::getenv("VZK_STANDIN_DIR");
  if (dir == nullptr || *dir == '\0') return 2;
  const std::string base = std::string(dir) + "/run.";
  // The first number whose claim file this run creates.
  int n = 1;
  for (;; ++n) {
    const int fd = open((base + std::to_string(n) + ".claim").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      break;
    }
    if (n > 10000) return 2;
  }
  const std::string run = base + std::to_string(n);
  {
    std::ofstream out(run + ".new", std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
  }
  std::rename((run + ".new").c_str(), run.c_str());
  if (std::getenv("VZK_STANDIN_PACED") == nullptr) {
    const char* status = std::getenv("VZK_STANDIN_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::ifstream in(run + ".release");
    int status = 0;
    if (in && (in >> status)) {
      std::ofstream(run + ".end") << status << "\n";
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) return 99;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
