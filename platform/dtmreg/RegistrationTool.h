// CRegistrationTool: the dtmreg command line, the installation step that puts
// component libraries into the class registry and takes them out again.
//
//   dtmreg register   [--registry DIR] LIB...   load each library, call DllRegisterServer
//   dtmreg unregister [--registry DIR] LIB...   load each library, call DllUnregisterServer
//   dtmreg list       [--registry DIR]          show the registry's files and classes
//
// A library is named by its canonical absolute path and checked as creation
// checks it before it is loaded. Each library gets one line with the HRESULT in
// hexadecimal and a message saying what happened or why it failed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class CRegistrationTool
{
public:
    /// Runs one command; answers the exit status: 0 success, 1 a failure, 2 a usage error.
    int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

private:
    int Register(const std::vector<std::string>& libraries, bool add, std::ostream& out, std::ostream& err);
    int List(std::ostream& out, std::ostream& err);
};
