#pragma once

#include <cstdint>
#include <vector>

#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// Wraps another input stream (not owned) and, while recording is on, keeps what it has read
// so that the caller can go back with SetPosition. Starts with flags 1 whatever the source's
// flags are; on destruction hands its flags to the source.
class IHistoryBinary : public IBinaryBase {
public:
  IHistoryBinary(IBinaryBase& source, bool recording);
  ~IHistoryBinary() override;
  IHistoryBinary(const IHistoryBinary&) = delete;
  IHistoryBinary& operator=(const IHistoryBinary&) = delete;

  // Fewer bytes than asked throws code 21 (what could be delivered is consumed).
  void Read(void* destination, uint32_t count) override;
  uint32_t ReadSome(void* destination, uint32_t count) override;
  void Skip(uint32_t count) override;
  bool AtEnd() const override;

  // Moves within what has been recorded; beyond the history's length is code 24.
  void SetPosition(uint32_t position);
  uint32_t GetPosition() const { return m_position; }
  void SetRecording(bool recording) { m_recording = recording; }
  bool IsRecording() const { return m_recording; }

private:
  uint32_t readFromSource(uint8_t* destination, uint32_t count);
  void skipInSource(uint32_t count);

  IBinaryBase& m_source;
  std::vector<uint8_t> m_history;
  bool m_recording;
  uint32_t m_position = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
