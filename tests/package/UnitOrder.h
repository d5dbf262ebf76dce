#pragma once

#include <string>
#include <vector>

// The order in which loading the package initialises its unit table: the
// framework's own units, then the package's main unit and its three units.
// Unloading finalises them in reverse.
inline const std::vector<std::string> kUnitOrder = {
    "Sysinit",
    "System",
    "Windows",
    "Sysconst",
    "Sysutils",
    "Messages",
    "Activex",
    "Consts",
    "Typinfo",
    "Classes",
    "Syncobjs",
    "Regularexpressioncomponents",
    "Regularexpressioncustom",
    "Regularexpression",
    "Regularexpressioninterface",
};
