// A test fixture that runs each test inside a fresh scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_dir.h"

// Outputs always go to the current directory, so these tests run in a
// scratch folder and return to where they started.
class InScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path);
    }
    void TearDown() override { std::filesystem::current_path(home); }

    ScratchDir scratch;
    std::filesystem::path home;
};
