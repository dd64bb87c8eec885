#pragma once

// Writes XMASS spectrum directories: "acqus", "pdata/1/procs" (and "proc"), "sptype" and the
// intensity files "fid" and "pdata/1/1r" as 32-bit integers in either byte order, with lower-
// case names as instruments write them and LF or CR LF line ends.

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zirido_test {

struct XmassSpectrumFiles {
  std::string sptype = "tof";
  std::vector<std::string> acqus;  // entries "NAME= value"
  std::vector<std::string> procs;
  std::vector<std::string> proc;   // written only when not empty
  std::vector<int32_t> fid;
  std::vector<int32_t> processed;  // "pdata/1/1r", written only when not empty
  bool bigEndian = false;
  bool crlf = false;
};

inline void MakeDirectories(const std::string& path)
{
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0755);
  }
  ::mkdir(path.c_str(), 0755);
}

inline std::string ParameterFileText(const std::vector<std::string>& entries, bool crlf)
{
  const std::string end = crlf ? "\r\n" : "\n";
  std::string text = "##TITLE= generated" + end + "##JCAMPDX= 5.0" + end;
  for (const std::string& entry : entries) text += "##$" + entry + end;
  return text + "##END=" + end;
}

inline void WriteIntegers(const std::string& path, const std::vector<int32_t>& values, bool bigEndian)
{
  std::string bytes;
  for (const int32_t value : values) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (8 * (bigEndian ? 3 - i : i))) & 0xFF));
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the spectrum directory at `path` (created with its parents).
inline void WriteXmassSpectrum(const std::string& path, const XmassSpectrumFiles& files)
{
  MakeDirectories(path + "/pdata/1");
  std::ofstream(path + "/sptype", std::ios::binary) << files.sptype << (files.crlf ? "\r\n" : "\n");
  std::ofstream(path + "/acqus", std::ios::binary) << ParameterFileText(files.acqus, files.crlf);
  std::ofstream(path + "/pdata/1/procs", std::ios::binary) << ParameterFileText(files.procs, files.crlf);
  if (!files.proc.empty()) std::ofstream(path + "/pdata/1/proc", std::ios::binary) << ParameterFileText(files.proc, files.crlf);
  WriteIntegers(path + "/fid", files.fid, files.bigEndian);
  if (!files.processed.empty()) WriteIntegers(path + "/pdata/1/1r", files.processed, files.bigEndian);
}

// A TOF spectrum of the given integers: timebase 0.5 from 20000, c0 500, c1 1.6e7.
inline XmassSpectrumFiles TofSpectrum(const std::vector<int32_t>& values, int nc = 0, int byteOrder = 0)
{
  XmassSpectrumFiles files;
  files.acqus = {"TD= " + std::to_string(values.size()), "NC= " + std::to_string(nc),
                 "BYTORDA= " + std::to_string(byteOrder), "DELAY= 20000", "DW= 0.5", "ML1= 16000000", "ML2= 500",
                 "ML3= 0", "SPType= 0", "AQ_DATE= <2006-05-17T10:15:30>", "InstTyp= 2"};
  files.procs = {"SI= " + std::to_string(values.size())};
  files.fid = values;
  files.bigEndian = byteOrder != 0;
  return files;
}

}  // namespace zirido_test
