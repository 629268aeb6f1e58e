// Facts about the machine for the environment report: network address and
// name, processor, memory and screen depth. Each gives its neutral value
// (empty text, 0) when it cannot be read.
#pragma once
#include <cstdint>
#include <string>

std::string HostAddressText();   // last address of the local host-name look-up
std::string HostNameText();      // the machine's network name
std::string ProcessorName();     // "model name" of the first processor
uint64_t PhysicalMemoryBytes();
int32_t ScreenColorDepth();      // bits per pixel of the primary screen; 0 without one
