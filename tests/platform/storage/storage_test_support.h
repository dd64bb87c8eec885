#pragma once
// Helpers shared by the compound-file tests: a temporary folder per test, patterned data,
// whole-stream reads and running an outside tool without a shell.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/stream.h"

namespace storage_test {

// A fresh, empty folder for the running test (unique per process and test).
std::string makeTestFolder();

// `size` bytes that differ from stream to stream (seeded) and from offset to offset.
std::string patternData(size_t size, uint32_t seed);

// Reads a stream from its current position to its end in chunks of `chunk` bytes.
std::string readToEnd(storage::Stream& stream, size_t chunk = 1000);

// Runs a program (looked up in PATH) with its arguments; returns its exit status, or -1 when it
// could not be started or did not exit normally.
int runProgram(const std::vector<std::string>& argv);

// True when `path` names an executable file.
bool isExecutable(const std::string& path);

// The first executable named `name` in PATH, or an empty string.
std::string findInPath(const std::string& name);

void writeTextFile(const std::string& path, const std::string& data);
std::string readTextFile(const std::string& path);

}  // namespace storage_test
