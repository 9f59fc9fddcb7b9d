// Entry of the widget tests: one QApplication (offscreen unless told otherwise) and OLE
// initialised for the whole run, as the program's main does.
#include "oledrop/OleDnD.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TOleDnDScope ole;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
