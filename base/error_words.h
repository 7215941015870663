// The words of the C library's errors, one table for the writers and the readers of every host.
#pragma once

#include <string>
#include <system_error>

// The words for a folder on the way to a file that is not there (a writer's ENOENT, Windows'
// ERROR_PATH_NOT_FOUND): what is missing is the folder, not the file being made.
std::string missing_folder_words();

// `error` in words: the table's when its errno value (the generic condition it stands for) has a row,
// else the C library's own words after "システムのエラーです".
std::string error_words(const std::error_code& error);
