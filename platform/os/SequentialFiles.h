#pragma once
// Text files written line by line under file numbers, the way the system's
// comma-delimited exports write them: FreeFile gives the lowest number not in
// use, OpenForOutput creates the file or empties an existing one, PrintLine
// appends a line and CR LF, CloseFile writes what is buffered and closes.
//
// Lines are buffered per file, so writing many small lines costs few system
// calls. Any number of files may be open at once: past a few dozen, a file
// holds no descriptor between the writes of its buffer. Every failure
// (creating, writing, closing) is os::Error 20004 naming the file; a number
// that is not open, or already open, is error 5. UI thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

int32_t FreeFile();
void OpenForOutput(int32_t fileNumber, const std::string& path);
bool IsFileOpen(int32_t fileNumber);
// text + CR LF.
void PrintLine(int32_t fileNumber, std::string_view text);
// Writes the buffered lines, closes the file and frees its number; the
// number is freed also when the write fails.
void CloseFile(int32_t fileNumber);
// Closes every open file; the first failure is raised once all are closed.
void CloseAllFiles();

}  // namespace os
