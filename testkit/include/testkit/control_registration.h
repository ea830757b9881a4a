#pragma once
// The ground of a control module's registration test: a registry of its own in a scratch
// folder (VZK_REGISTRY_SYSTEM) and ctlreg run on it as the installer runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vzk/os/process.h"

namespace testkit {

class ControlRegistration : public ::testing::Test {
 protected:
  // dirPrefix names the scratch folder (the process id follows); ctlreg is the program's path.
  ControlRegistration(std::string dirPrefix, std::string ctlreg)
      : dirPrefix_(std::move(dirPrefix)), ctlreg_(std::move(ctlreg)) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / (dirPrefix_ + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ / "system.cfg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_REGISTRY_SYSTEM");
    std::filesystem::remove_all(dir_);
  }
  // ctlreg with the arguments; its exit code, -1 when it did not start or ran out of time,
  // -2 when it did not exit.
  int Ctlreg(std::vector<std::string> args) {
    vzk::os::SpawnSpec spec;
    spec.argv = {ctlreg_};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.stdoutPath = (dir_ / "ctlreg.out").string();
    vzk::os::Process p;
    if (vzk::os::Spawn(spec, p) != 0) return -1;
    int status = 0;
    if (p.Wait(120000, &status) != 0) {
      p.Signal(SIGKILL);
      p.Wait(-1);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  std::filesystem::path dir_;

 private:
  std::string dirPrefix_;
  std::string ctlreg_;
};

}  // namespace testkit
