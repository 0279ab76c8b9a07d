// The eleven library functions as the tests call them: in the Win32 tree looked
// up by plain name in dvzip.dll, as the wizard does; natively the linked code.
#pragma once

#include <string>

#include "dvzip.h"

struct DvzipFunctions {
  decltype(&ZIPTest) Test = nullptr;
  decltype(&ZIPOpen) Open = nullptr;
  decltype(&ZIPGetFileCount) GetFileCount = nullptr;
  decltype(&ZIPGetFile) GetFile = nullptr;
  decltype(&ZIPExtract) Extract = nullptr;
  decltype(&ZIPClose) Close = nullptr;
  decltype(&ZIPCreate) Create = nullptr;
  decltype(&ZIPAdd) Add = nullptr;
  decltype(&ZIPCloseNew) CloseNew = nullptr;
  decltype(&ZIPGetFileSize) GetFileSize = nullptr;
  decltype(&ZIPGetFileCrc) GetFileCrc = nullptr;
};

// The bound functions; missing ones stay null and are named in BindingProblem.
const DvzipFunctions& Dvzip();
// Empty when every function was found, else what is missing.
std::string BindingProblem();
