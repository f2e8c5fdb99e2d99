#include "driver/driver.h"

ListOptions* ProcessCommandLine(int argumentCount, char** argumentVector)
{
    ListOptions* options = NewListOptions();
    int first = ScanOptions(options, argumentCount, argumentVector);
    return WalkArguments(options, argumentVector, argumentCount, first);
}
