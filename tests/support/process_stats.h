// What a process holds, read from /proc: for tests that open and close windows many times and
// check that nothing is left behind.
#ifndef TESTS_SUPPORT_PROCESS_STATS_H
#define TESTS_SUPPORT_PROCESS_STATS_H

#include <dirent.h>

#include <fstream>
#include <string>

namespace easel::test {

// Entries of a directory, "." and ".." included: /proc/self/task counts threads,
// /proc/self/fd open file descriptors.
inline int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// The resident memory of this process in kB (VmRSS), 0 if it cannot be read.
inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace easel::test

#endif  // TESTS_SUPPORT_PROCESS_STATS_H
