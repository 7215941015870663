// The files of the host the tests run on, for the writers and converters under test.
#pragma once

#include "app/host_files.h"

inline const Files& host_files() {
  static const HostFiles files;
  return files;
}
