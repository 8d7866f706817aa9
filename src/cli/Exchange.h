#pragma once

#include <ostream>

#include "cli/Request.h"

// The command line's import and export, through File > Import and Export
// on the window's model. They are a program of their own,
// linkshelf-exchange beside linkshelf, which hands them over: the files they
// read and write need the XML library and the window's model, which the
// other commands do without, and do not pay for at every start.
namespace linkshelf::cli {

// Runs an import or an export; the exit status as Run gives it.
int RunExchange(const Request& request, std::ostream& out, std::ostream& err);

}  // namespace linkshelf::cli
