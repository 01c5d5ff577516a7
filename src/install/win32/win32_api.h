// <windows.h> and the shell headers for the installer's Win32 code, with the macros
// removed that would rename the host's own operations (MessageBox, DeleteFile,
// RegCreateKey, RegDeleteKey) or clash with its CSIDL constants. Include it before
// any project header.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <commctrl.h>

#undef MessageBox
#undef DeleteFile
#undef RegCreateKey
#undef RegDeleteKey
#undef CSIDL_COMMON_PROGRAMS
#undef CSIDL_COMMON_DESKTOPDIRECTORY
