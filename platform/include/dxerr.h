// DirectX error helpers: the names of result codes and the debug trace.
#pragma once

#include "windef.h"
#include "winerror.h"

// The symbolic name of a result code ("E_FAIL", "DSERR_BUFFERLOST", ...), or
// "Unknown" for a code the table does not hold.
const char* WINAPI DXGetErrorStringA(HRESULT hr);
// A one-line description of a result code.
const char* WINAPI DXGetErrorDescriptionA(HRESULT hr);

// Writes "file(line): message hr=NAME (0x...)" to the debugger output
// (OutputDebugStringA: standard error with WINGFALL_VERBOSE=1, else nowhere)
// and, with bPopMsgBox, shows the same in a box. Returns hr.
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);

#define DXGetErrorString DXGetErrorStringA
#define DXGetErrorDescription DXGetErrorDescriptionA
#define DXTrace DXTraceA

// The traces are the program's failure reports, so they stay in every build.
#define DXTRACE_MSG(str) DXTraceA(__FILE__, (DWORD)__LINE__, 0, str, FALSE)
#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
