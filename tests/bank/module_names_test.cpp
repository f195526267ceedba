/*
 * Checks how many modules a number of instruments takes and what each module is called, from
 * tables of inputs and expected results whose failing rows print their input.
 */
#include <gtest/gtest.h>

#include <string>

#include "bank/module_names.h"

namespace {

TEST(BankModules, OneModuleForEvery128Instruments) {
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 1}, {127, 1}, {128, 1}, {129, 2}, {256, 2}, {257, 3}};
    for (const auto& [instruments, modules] : cases) EXPECT_EQ(bank::modulesFor(instruments), modules) << instruments;
}

TEST(BankModules, SeveralModulesAreNumberedAheadOfTheExtension) {
    struct NameCase {
        std::string given;
        std::size_t index;
        std::size_t count;
        std::string expected;
    };
    // The index counts from 0, the number in the name from 1. It goes before the last dot, but a
    // dot in first place starts no extension: ".XM" becomes ".XM-1".
    const NameCase cases[] = {
        {"BANK.XM", 0, 1, "BANK.XM"},       {"BANK.XM", 0, 2, "BANK-1.XM"},   {"BANK.XM", 1, 2, "BANK-2.XM"},
        {"bank.xm", 11, 12, "bank-12.xm"},  {"BANK", 0, 2, "BANK-1"},         {"MY.BANK.XM", 0, 2, "MY.BANK-1.XM"},
        {".XM", 0, 2, ".XM-1"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(bank::moduleName(c.given, c.index, c.count).view(), c.expected) << c.given << " " << c.index;
    }
}

}  // namespace
