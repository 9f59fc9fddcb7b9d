// The forms tests of the Windows build: the program's application object made ready as the
// program's own entry makes it, then the tests, in one thread whose windows they drive.
#include "forms/Forms.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
