// Registry-style calls over the backend's settings store.
#pragma once

#include "framework/win_types.h"

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExA(HKEY root, const char* sub_key, DWORD reserved, char* class_name, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);

// Framework and test use: forgets every open key.
void reg_reset_handles();
