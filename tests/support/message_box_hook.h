// Scoped answers for the dialog test hook (platform/message_box.h): queue the
// answers a test gives, and check at the end of the scope that every one was
// asked for.
//     TDialogAnswers answers;
//     answers.Queue(IDYES);
//     RunCodeThatAsks();
//     EXPECT_EQ(answers.Shown().back().Text, "...");
#pragma once
#include <gtest/gtest.h>

#include "platform/message_box.h"

namespace testsupport {

class TDialogAnswers final {
public:
  TDialogAnswers() { DialogTestHook::Clear(); }
  ~TDialogAnswers() {
    EXPECT_EQ(DialogTestHook::PendingAnswers(), 0u) << "queued dialog answers were not asked for";
    DialogTestHook::Clear();
  }
  TDialogAnswers(const TDialogAnswers&) = delete;
  TDialogAnswers& operator=(const TDialogAnswers&) = delete;
  TDialogAnswers& Queue(int result, const std::string& fileName = "", int32_t filterIndex = 1) {
    DialogTestHook::QueueAnswer(result, fileName, filterIndex);
    return *this;
  }
  TDialogAnswers& QueueColor(int result, uint32_t color) {
    DialogTestHook::QueueColorAnswer(result, color);
    return *this;
  }
  const std::vector<TDialogRequest>& Shown() const { return DialogTestHook::Shown(); }
};

}  // namespace testsupport
