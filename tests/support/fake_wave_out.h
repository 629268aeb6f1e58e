// A wave-out device for tests: records what the sound unit asks of it. It
// plays until Reset, or until the test says the sound ended.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/sound_effects.h"

namespace testsupport {

struct TFakeWaveLog {
  bool OpenResult = true;
  bool Playing = false;
  std::vector<std::string> Calls;            // "open 22050 1 8", "reset", "write N", "close"
  std::vector<std::vector<uint8_t>> Written;
  size_t BufferBytes = 0;
};

class TFakeWaveOut final : public TWaveOut {
public:
  explicit TFakeWaveOut(std::shared_ptr<TFakeWaveLog> log) : FLog(std::move(log)) {}
  bool Open(uint32_t rate, uint16_t channels, uint16_t bits, size_t bufferBytes) override {
    FLog->Calls.push_back("open " + std::to_string(rate) + " " + std::to_string(channels) + " " + std::to_string(bits));
    FLog->BufferBytes = bufferBytes;
    return FLog->OpenResult;
  }
  void Reset() override {
    FLog->Calls.push_back("reset");
    FLog->Playing = false;
  }
  bool Write(const uint8_t* data, size_t size) override {
    FLog->Calls.push_back("write " + std::to_string(size));
    FLog->Written.emplace_back(data, data + size);
    FLog->Playing = true;
    return true;
  }
  bool Playing() override { return FLog->Playing; }
  void Close() override { FLog->Calls.push_back("close"); }

private:
  std::shared_ptr<TFakeWaveLog> FLog;
};

}  // namespace testsupport
