#include "driver/driver.h"
#include "order/sort.h"
#include "output/listing.h"
#include "platform/platform.h"

int main(int argumentCount, char** argumentVector)
{
    StartPlatform(&argumentCount, &argumentVector);
    TerminalColumns = FindTerminalColumns();
    ListOptions* options = ProcessCommandLine(argumentCount, argumentVector);
    if (options != nullptr) {
        if (options->table != nullptr) {
            SortFileTable(options->table, options);
            PrintFileTable(options->table, options);
        }
        FreeListOptions(options);
    }
    return ListingStatus();
}
