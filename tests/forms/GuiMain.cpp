// The GUI tests run in one QApplication, made by the program's global Application object as the
// program's own entry does. Offscreen unless the environment chooses another platform.
#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
