// The cross-check: a random workload through the engine's public operations,
// with the independent checker run over the files every few thousand calls
// and at the end, and the engine's own cursor compared with the model.
#pragma once

#include <gtest/gtest.h>

#include "keyfile/test_support.h"
#include "tests/keyfile/workload.h"

namespace kftest {

struct CrossCheck {
  int calls;
  int check_every;
  int buffers;
  bool save_mode;
  uint32_t seed;
};

class CrossCheckTest : public keyfile::EngineTest {
 protected:
  void Run(const CrossCheck& run) {
    using namespace keyfile;
    Reserve(run.buffers);
    FileBlock* block = nullptr;
    CreateKeyedFile(block, "CROSS", kRecordLength, kKeys, WorkloadKeys());
    ASSERT_TRUE(IsamSuccess) << IsamError;
    auto reopen = [&] {
      if (run.save_mode) {
        OpenKeyedFileJournaled(block, "CROSS");
      } else {
        OpenKeyedFile(block, "CROSS");
      }
      ASSERT_TRUE(IsamSuccess) << IsamError;
    };
    CloseKeyedFile(block);
    reopen();
    Workload workload(run.seed);
    Model model;
    int next_check = run.check_every;
    for (int i = 1; i <= run.calls; ++i) {
      const Call call = workload.Next();
      ASSERT_EQ(Perform(block, call), "") << "call " << i;
      model.Apply(call);
      if (i < next_check) continue;
      if (run.save_mode) {
        // Save mode brings the files up to date after every call, so they
        // can be checked with the block open, even inside a logical operation.
        ASSERT_EQ(CompareWithModel("CROSS", model, workload.AtBoundary()), "") << "call " << i;
        next_check += run.check_every;
      } else if (workload.AtBoundary()) {
        for (int k = 1; k <= kKeys; ++k) {
          ASSERT_EQ(CompareCursorWithModel(block, k, model), "") << "call " << i;
        }
        CloseKeyedFile(block);
        ASSERT_TRUE(IsamSuccess) << IsamError;
        ASSERT_EQ(CompareWithModel("CROSS", model, true), "") << "call " << i;
        reopen();
        next_check += run.check_every;
      }
    }
    while (!workload.AtBoundary()) {
      const Call call = workload.Next();
      ASSERT_EQ(Perform(block, call), "");
      model.Apply(call);
    }
    CloseKeyedFile(block);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(CompareWithModel("CROSS", model, true), "");
    EXPECT_GT(model.records.size(), 20u);
  }
};

}  // namespace kftest
