// Files dragged from the desktop's file manager onto a control: Qt's drop
// events with a text/uri-list turned into local paths and handed to a sink
// with the screen point. In-program drags stay on the drag manager
// (platform/drag.h); the two never mix. A sink that accepts gets "copy":
// the file manager is never asked to move or delete anything.
#pragma once
#include <string>
#include <vector>

#include "platform/base_types.h"

class TControl;

class TFileDropSink {
public:
  virtual ~TFileDropSink() = default;
  // True accepts the drag (copy); false shows that it cannot drop here.
  virtual bool FileDragEnter(TPoint screen, const std::vector<std::string>& paths) = 0;
  virtual bool FileDragOver(TPoint screen) = 0;
  virtual void FileDragLeave() = 0;
  virtual void FileDrop(TPoint screen, const std::vector<std::string>& paths) = 0;
};

// One sink per control; registering again replaces the sink. The sink must
// outlive the registration (RevokeFileDrop, or the control's end).
void RegisterFileDrop(TControl* control, TFileDropSink* sink);
void RevokeFileDrop(TControl* control);
TFileDropSink* FileDropSinkOf(const TControl* control);
// Registrations made so far (a diagnostic count).
int FileDropRegistrations();

// Local paths of a text/uri-list: "file:" URLs of this machine (no host or
// "localhost") with a non-empty path, percent-decoded, whole; comment lines,
// other schemes and hosts, bad escapes and NUL bytes are left out. Lines end
// in CR LF (LF alone is taken too).
std::vector<std::string> LocalPathsFromUriList(const std::string& bytes);
