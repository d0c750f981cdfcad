// An engine on three lists with a busy indicator that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "engine/CryptEngine.h"
#include "platform/Error.h"

namespace tessaly::test {

class RecordingBusy : public IBusyIndicator {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void StepProgress() override {
    progress.Step();
    ++steps;
  }
  void ProcessMessages() override {}
  void ResultReady(const TBitmap& b) override { shown.push_back(b); }

  std::vector<std::string> statuses;
  TProgressPosition progress;
  int steps = 0;
  std::vector<TBitmap> shown;
};

class EngineTest : public ::testing::Test {
 protected:
  TRecordList unsort, sort, newPicture;
  RecordingBusy busy;
  TCryptEngine engine{unsort, sort, newPicture, busy};

  static std::vector<std::string> Lines(const TRecordList& list) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < list.Items.Count(); ++i) out.push_back(list.Items[i]);
    return out;
  }

  // The message of the platform error f raises, or "" when it raises none.
  static std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const EPlatformError& e) {
      return e.Message();
    }
    return "";
  }

  // The worked example: 3 x 2 source, 1 x 1 watermark holding 180.
  void LoadWorkedExample() {
    engine.SetSource(
        MakeBitmap24(3, 2, {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}}));
    engine.SetWatermark(MakeGrey8(1, 1, [](int, int) { return 180; }));
  }
};

}  // namespace tessaly::test
