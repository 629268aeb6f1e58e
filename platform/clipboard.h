// The desktop clipboard as MIME data: formats by MIME type with their bytes,
// and a change event for whoever shows clipboard state (cut marks). Over
// QClipboard; the offscreen platform keeps an in-process clipboard.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TMimeData {
  std::vector<std::pair<std::string, std::string>> Formats;  // type, bytes
  bool Has(const std::string& type) const;
  // The bytes of type; empty when absent.
  std::string Get(const std::string& type) const;
  void Set(const std::string& type, std::string bytes);
};

TMimeData ClipboardData();
void SetClipboardData(const TMimeData& data);
void ClearClipboard();

// Handlers run on every change of the clipboard, ours or another program's.
// Returns a handle for RemoveClipboardHandler.
int AddClipboardHandler(std::function<void()> handler);
void RemoveClipboardHandler(int handle);
