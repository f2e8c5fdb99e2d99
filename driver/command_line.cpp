#include "driver/driver.h"

#include "platform/platform.h"

ListOptions* ProcessCommandLine(int argumentCount, char** argumentVector)
{
    ListOptions* options = NewListOptions();
    int first = ScanOptions(options, argumentCount, argumentVector);
    HintFindRecordUse(FindRecordUse(options));
    return WalkArguments(options, argumentVector, argumentCount, first);
}

int ListingStatus()
{
    bool written = fflush(stdout) == 0 && !ferror(stdout);
    return written && !EntriesWereMissed() ? 0 : 2;
}
