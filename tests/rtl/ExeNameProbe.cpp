// A program that tells its own executable's name as ExeFileName gives it, once its standard
// input has a line (so that a test can delete or replace the file before it asks).
#include "rtl/SysUtils.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::string line;
    std::getline(std::cin, line);
    std::cout << ExeFileName() << std::endl;
    return 0;
}
