// The classes of the server module QBStorage that pages script: what a client (the
// program's window) needs to know of the module without linking it.
#pragma once

#include <array>

#include "com/Automation.h"

inline constexpr GUID LIBID_QBSTORAGELib = com::Guid("C1EB49B2-74A7-4DEA-90C4-2E1D40D314B2");

inline constexpr CLSID CLSID_IDentity = com::Guid("2A706EC0-52A6-46E8-AE90-221009C59DFD");
inline constexpr CLSID CLSID_Passcards = com::Guid("E0E762DF-3A06-4BCF-8EF5-E9B1D22A93BD");
inline constexpr CLSID CLSID_IdentityCtr = com::Guid("7B42F47F-7322-4021-92FE-BAA20DE7FBAA");

// Every class of the module, the only ones the program's pages may create.
inline constexpr std::array<CLSID, 3> kQBStorageClasses = {CLSID_IDentity, CLSID_Passcards,
                                                           CLSID_IdentityCtr};
