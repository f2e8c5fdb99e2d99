// The sort: a heapsort, in place, since the heap has no room for a second
// copy of a large table. It is not stable, and need not be: the lister's
// comparisons find two entries equal only when they are alike in every
// field, so no order of equal entries shows in a listing.
#include "platform/dos/dos.h"

namespace {

struct Array {
    char* base;
    size_t size;
    int (*compare)(const void*, const void*);

    char* At(size_t index) const { return base + index * size; }
    bool Less(size_t a, size_t b) const { return compare(At(a), At(b)) < 0; }

    void Swap(size_t a, size_t b) const
    {
        char* x = At(a);
        char* y = At(b);
        for (size_t i = 0; i < size; ++i) {
            char t = x[i];
            x[i] = y[i];
            y[i] = t;
        }
    }

    // Moves the element at root down the heap of the first count elements
    // until neither child is greater.
    void SiftDown(size_t root, size_t count) const
    {
        for (size_t child; (child = 2 * root + 1) < count; root = child) {
            if (child + 1 < count && Less(child, child + 1))
                ++child;
            if (!Less(root, child))
                return;
            Swap(root, child);
        }
    }
};

}  // namespace

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*))
{
    Array array = {static_cast<char*>(base), size, compare};
    for (size_t root = count / 2; root > 0; --root)
        array.SiftDown(root - 1, count);
    // The greatest of the heap's elements goes to the heap's end, which
    // then belongs to the sorted part.
    for (size_t end = count; end > 1; --end) {
        array.Swap(0, end - 1);
        array.SiftDown(0, end - 1);
    }
}
