/*
 * Builds the account of a run from recorded screens, level results and coin totals, and compares
 * the whole text, so a change in wording, order or spacing fails.
 */
#include "app/run_account.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using sw::app::RunAccount;

TEST(RunAccount, AReloadedSceneIsOneScreenAndLevelsReadAsTheGridNumbersThem) {
    RunAccount a;
    for (const char* s : {"Launch", "MainMenu", "Gameplay", "Gameplay", "MainMenu"})
        a.reached_screen(s);
    // Level indexes count from 0, so 0 prints as level 1 and 9 as level 10; 61 seconds print as
    // 1:01.0.
    a.decided({"Road", 0, true, 24.64f});
    a.decided({"Parking", 9, false, 61.0f});
    a.coins(100, 375);
    EXPECT_EQ(a.text(),
              "The run:\n"
              "  screens: Launch, MainMenu, Gameplay, MainMenu\n"
              "  Road level 1: complete in 0:24.6\n"
              "  Parking level 10: failed in 1:01.0\n"
              "  coins: 100 at the start, 375 at the end (+275)\n");
}

TEST(RunAccount, AnEmptyRunSaysSo) {
    RunAccount a;
    a.coins(500, 0);  // spent in the store
    EXPECT_EQ(a.text(),
              "The run:\n"
              "  screens: none\n"
              "  no level decided\n"
              "  coins: 500 at the start, 0 at the end (-500)\n");
}

}  // namespace
