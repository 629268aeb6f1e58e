// Feeds the upload client's answer reader in chunks whose sizes come from the
// first byte, then the item splitter and the result code on what it read.
// Inputs are capped at 256 KB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shop/upload_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 262144) return 0;
  const size_t chunk = static_cast<size_t>(data[0]) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  VCL_WebXfer::TXferAnswer answer;
  for (size_t pos = 0; pos < n && answer.State() == VCL_WebXfer::TXferAnswer::asMore; pos += chunk)
    answer.Feed(bytes + pos, std::min(chunk, n - pos));
  if (answer.State() == VCL_WebXfer::TXferAnswer::asMore) answer.Closed();
  if (answer.State() == VCL_WebXfer::TXferAnswer::asMore) std::abort();
  const std::string& text = answer.State() == VCL_WebXfer::TXferAnswer::asDone ? answer.Body() : answer.Received();
  if (text.size() > n) std::abort();
  size_t total = 0;
  const auto items = VCL_WebXfer::SplitXferItems(text);
  for (const auto& item : items) {
    if (item.empty()) std::abort();
    total += item.size();
  }
  if (total > text.size()) std::abort();
  const int code = VCL_WebXfer::XferResultCode(items);
  std::string masked = VCL_WebXfer::MaskPassword(text);
  if (masked.size() != text.size()) std::abort();
  return (code + static_cast<int>(total)) & 0;
}
