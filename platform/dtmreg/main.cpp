// dtmreg: registers component libraries in the class registry (see RegistrationTool.h).
#include "platform/dtmreg/RegistrationTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return CRegistrationTool().Run(arguments, std::cout, std::cerr);
}
