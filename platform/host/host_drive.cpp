// Placeholder until the host drive lands: no drive answers.
#include "platform/platform.h"

void StartPlatform(int*, char***) {}
int FindFirst(const char*, uint16_t, FindRecord*) { return DosPathNotFound; }
int FindNext(FindRecord*) { return DosNoMoreFiles; }
int GetDiskFreeSpace(uint8_t, DriveInfo*) { return -1; }
bool IsOutputTerminal() { return false; }
uint8_t GetCurrentDrive() { return 3; }
bool GetCurrentDirectory(uint8_t, char* buffer, size_t) { buffer[0] = 0; return true; }
