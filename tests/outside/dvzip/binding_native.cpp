/*
 * Offers the same table from functions linked directly, listed in the table's member order, so
 * BindingProblem is always empty.
 */
#include "dvzip_binding.h"

const DvzipFunctions& Dvzip() {
  static const DvzipFunctions functions{ZIPTest,  ZIPOpen,   ZIPGetFileCount, ZIPGetFile,  ZIPExtract,
                                        ZIPClose, ZIPCreate, ZIPAdd,          ZIPCloseNew, ZIPGetFileSize,
                                        ZIPGetFileCrc};
  return functions;
}

std::string BindingProblem() { return {}; }
