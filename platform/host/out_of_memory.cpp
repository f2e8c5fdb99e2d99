// The host program's end when memory runs out, wherever it does: in the
// C++ library that the host drive stands on, in the C library calls it
// makes, as in the lister's own allocations. Every such end is the
// allocation wrappers' own, after the output produced so far.
#include <sys/mman.h>

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>

#include "platform/host/host_drive.h"
#include "support/support.h"

namespace host_drive {

namespace {

// Room for a conversion module of the C library and what loading one takes,
// many times over.
const size_t ModuleRoom = size_t{1} << 20;

// An exception escaped: the C++ library throws only what the program has
// no room for (the new handler ends the program before it would throw for
// a failed allocation, but a size past any heap is thrown at once).
[[noreturn]] void EndOnException()
{
    if (std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        } catch (const std::length_error&) {
            OutOfMemory();
        } catch (...) {
        }
    }
    abort();
}

}  // namespace

void OutOfMemory()
{
    FatalError(MessageMallocFailed);
}

void EndIfOutOfMemory()
{
    if (errno == ENOMEM)
        OutOfMemory();
}

bool IsMemoryShort()
{
    void* probe = mmap(nullptr, ModuleRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return true;
    munmap(probe, ModuleRoom);
    return false;
}

void EndWhenMemoryRunsOut()
{
    std::set_new_handler(OutOfMemory);
    std::set_terminate(EndOnException);
}

}  // namespace host_drive
