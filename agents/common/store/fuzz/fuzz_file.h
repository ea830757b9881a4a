#pragma once
// The fuzz input as a file of its own, in a folder of this process.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string FuzzFolder() {
  static const std::string dir = [] {
    std::string d = "/tmp/vzk_store_fuzz_" + std::to_string(getpid());
    mkdir(d.c_str(), 0700);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all("/tmp/vzk_store_fuzz_" + std::to_string(getpid()), ec);
    });
    return d;
  }();
  return dir;
}

inline bool WriteInput(const std::string& file, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  return ok;
}
