// One fixture for every test that touches the program's long-lived state: before each
// test the headless backend and every global object are as at process start.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "tests/support/program_state.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
  platform::HeadlessBackend& backend() { return platform::headless(); }
};
