/*
 * Two independent halves meet only through a file on disk: one lays out spectra as XML text, the
 * other pulls m/z numbers back out of such text. On the way out, each spectrum's points are split
 * into an m/z and an intensity vector, and each vector's raw bytes become Base64 inside its own
 * array element. On the way in, the text is searched for tags and accession strings without an XML
 * parser, and intensity arrays are passed over. Neither half keeps state between calls.
 */
#pragma once
// Profile spectra as a small mzML 1.1 file for the OpenMS peak pickers, and the m/z values
// of the (centroided) spectra those tools write back. Little-endian 64-bit arrays without
// compression; the reader also takes 32-bit arrays and skips compressed ones.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eng/spectrum.h"
#include "pal/base64.h"

namespace peaks_test {

inline std::string base64Doubles(const std::vector<double>& values)
{
  std::wstring text;
  // The length is in bytes, not elements: three doubles give 24 bytes and so 32 characters.
  // Encoding the memory as it stands keeps every bit of a value, but gives the little-endian order
  // mzML asks for only on a little-endian host.
  PAL::base64Encode(values.data(), values.size() * sizeof(double), PAL::kBase64NoLineBreaks, text);
  // Narrowing each wide character loses nothing, since the Base64 alphabet is plain ASCII.
  return std::string(text.begin(), text.end());
}

inline void writeArray(std::ostream& out, const std::vector<double>& values, const char* accession, const char* name)
{
  const std::string text = base64Doubles(values);
  // encodedLength counts Base64 characters, not bytes or values; it equals the text size because
  // the encoder is told to add no line breaks.
  out << "<binaryDataArray encodedLength=\"" << text.size() << "\">\n"
      << "<cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\"/>\n"
      << "<cvParam cvRef=\"MS\" accession=\"MS:1000576\" name=\"no compression\"/>\n"
      << "<cvParam cvRef=\"MS\" accession=\"" << accession << "\" name=\"" << name << "\"/>\n"
      << "<binary>" << text << "</binary>\n</binaryDataArray>\n";
}

// Writes the spectra (MS level 1, profile, positive) to `path`; false when it cannot.
inline bool writeProfileMzML(const std::string& path, const std::vector<const raxoeng::SpectrumPoints*>& spectra)
{
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      << "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n"
      << "<cvList count=\"1\"><cv id=\"MS\" fullName=\"Proteomics Standards Initiative Mass Spectrometry "
         "Ontology\" version=\"4.1.0\" URI=\"https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/psi-ms.obo\"/>"
         "</cvList>\n"
      << "<fileDescription><fileContent><cvParam cvRef=\"MS\" accession=\"MS:1000579\" name=\"MS1 spectrum\"/>"
         "</fileContent></fileDescription>\n"
      << "<softwareList count=\"1\"><software id=\"synthetic\" version=\"1\"><cvParam cvRef=\"MS\" "
         "accession=\"MS:1000799\" name=\"custom unreleased software tool\" value=\"\"/></software></softwareList>\n"
      << "<instrumentConfigurationList count=\"1\"><instrumentConfiguration id=\"IC\"><cvParam cvRef=\"MS\" "
         "accession=\"MS:1000031\" name=\"instrument model\"/></instrumentConfiguration></instrumentConfigurationList>\n"
      << "<dataProcessingList count=\"1\"><dataProcessing id=\"DP\"><processingMethod order=\"0\" "
         "softwareRef=\"synthetic\"><cvParam cvRef=\"MS\" accession=\"MS:1000544\" name=\"Conversion to mzML\"/>"
         "</processingMethod></dataProcessing></dataProcessingList>\n"
      << "<run id=\"synthetic\" defaultInstrumentConfigurationRef=\"IC\">\n"
      << "<spectrumList count=\"" << spectra.size() << "\" defaultDataProcessingRef=\"DP\">\n";
  for (std::size_t s = 0; s < spectra.size(); ++s) {
    // The pointers are followed unchecked, so each must be non-null and stay valid during the
    // call. An empty spectrum is still written, with length 0.
    const raxoeng::SpectrumPoints& points = *spectra[s];
    std::vector<double> mz(points.size());
    std::vector<double> intensity(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      mz[i] = points[i].mz;
      intensity[i] = points[i].intensity;
    }
    // The index counts from 0, but the scan number and the start time in seconds count from 1: the
    // first spectrum is index 0, scan=1, at 1 second.
    out << "<spectrum index=\"" << s << "\" id=\"scan=" << (s + 1) << "\" defaultArrayLength=\"" << points.size()
        << "\">\n"
        << "<cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"1\"/>\n"
        << "<cvParam cvRef=\"MS\" accession=\"MS:1000579\" name=\"MS1 spectrum\"/>\n"
        << "<cvParam cvRef=\"MS\" accession=\"MS:1000130\" name=\"positive scan\"/>\n"
        << "<cvParam cvRef=\"MS\" accession=\"MS:1000128\" name=\"profile spectrum\"/>\n"
        << "<scanList count=\"1\"><cvParam cvRef=\"MS\" accession=\"MS:1000795\" name=\"no combination\"/>"
        << "<scan><cvParam cvRef=\"MS\" accession=\"MS:1000016\" name=\"scan start time\" value=\"" << (s + 1)
        << "\" unitCvRef=\"UO\" unitAccession=\"UO:0000010\" unitName=\"second\"/></scan></scanList>\n"
        << "<binaryDataArrayList count=\"2\">\n";
    writeArray(out, mz, "MS:1000514", "m/z array");
    writeArray(out, intensity, "MS:1000515", "intensity array");
    out << "</binaryDataArrayList>\n</spectrum>\n";
  }
  out << "</spectrumList>\n</run>\n</mzML>\n";
  return static_cast<bool>(out);
}

// The m/z arrays of every spectrum of an mzML file, in file order (uncompressed arrays).
inline std::vector<std::vector<double>> readMzArrays(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<std::vector<double>> result;
  std::size_t at = 0;
  // This prefix also matches the opening binaryDataArrayList tag. The first block of a list then
  // starts at that tag, yet still ends with the first array and holds no other.
  while ((at = text.find("<binaryDataArray", at)) != std::string::npos) {
    const std::size_t end = text.find("</binaryDataArray>", at);
    if (end == std::string::npos) break;
    const std::string block = text.substr(at, end - at);
    // Moving on before the checks below lets each `continue` go to the next array instead of
    // finding the same one again.
    at = end;
    if (block.find("MS:1000514") == std::string::npos) continue;
    if (block.find("MS:1000574") != std::string::npos) continue;  // zlib: not read here
    // An array without the 64-bit accession is read as 32-bit floats.
    const bool wide = block.find("MS:1000523") != std::string::npos;
    const std::size_t b = block.find("<binary>");
    const std::size_t e = block.find("</binary>");
    if (b == std::string::npos || e == std::string::npos) continue;
    // 8 is the length of the opening tag: with b = 100 and e = 140 the data starts at 108 and has
    // 32 characters.
    const std::string data = block.substr(b + 8, e - b - 8);
    // Base64 decodes to fewer bytes than it has characters, so a buffer of the text's size is
    // large enough.
    std::vector<unsigned char> bytes(data.size());
    const std::size_t count = PAL::base64Decode(std::string_view(data), std::string_view(" \t\r\n"), bytes.size(),
                                                bytes.data());
    std::vector<double> values;
    const std::size_t size = wide ? 8 : 4;
    // An incomplete value at the end is dropped: 20 bytes of doubles give values at 0 and 8, and
    // stop at 16 because 24 exceeds 20.
    for (std::size_t i = 0; i + size <= count; i += size) {
      if (wide) {
        double v;
        std::memcpy(&v, bytes.data() + i, 8);
        values.push_back(v);
      } else {
        float v;
        std::memcpy(&v, bytes.data() + i, 4);
        values.push_back(v);
      }
    }
    // Skipped arrays add no entry, so a position in the result matches the spectrum's index only
    // if none before it was skipped.
    result.push_back(values);
  }
  return result;
}

}  // namespace peaks_test
