// The files of the host the tests run on, for the writers and converters under test.
#pragma once

#ifdef _WIN32
#include "app/host_win32/win32_files.h"
using HostFiles = Win32Files;
#else
#include "app/host_linux/linux_files.h"
using HostFiles = LinuxFiles;
#endif

inline const Files& host_files() {
  static const HostFiles files;
  return files;
}
