// The sort: stable, as the host's library sort is in practice, so that
// entries the comparison finds equal keep their reading order on both
// builds; and in place, since the heap has no room for a second copy of a
// large table. Insertion sort on runs of 20, then merges of neighbouring
// runs by rotation, which needs no buffer (O(n log n) comparisons and
// O(n log n log n) element moves).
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

    // Swaps the count elements from a with the count elements from b.
    void SwapRange(size_t a, size_t b, size_t count) const
    {
        for (size_t i = 0; i < count; ++i)
            Swap(a + i, b + i);
    }

    // [a, m) [m, b) becomes [m, b) [a, m).
    void Rotate(size_t a, size_t m, size_t b) const
    {
        size_t i = m - a;
        size_t j = b - m;
        while (i != j) {
            if (i > j) {
                SwapRange(m - i, m, j);
                i -= j;
            } else {
                SwapRange(m - i, m + j - i, i);
                j -= i;
            }
        }
        SwapRange(m - i, m, i);
    }

    void InsertionSort(size_t a, size_t b) const
    {
        for (size_t i = a + 1; i < b; ++i)
            for (size_t j = i; j > a && Less(j, j - 1); --j)
                Swap(j, j - 1);
    }

    // Merges the sorted [a, m) and [m, b), equal elements of the first
    // staying before those of the second.
    void Merge(size_t a, size_t m, size_t b) const
    {
        if (m - a == 1) {
            // One element: find its place in the second run.
            size_t i = m;
            size_t j = b;
            while (i < j) {
                size_t h = (i + j) / 2;
                if (Less(h, a))
                    i = h + 1;
                else
                    j = h;
            }
            for (size_t k = a; k + 1 < i; ++k)
                Swap(k, k + 1);
            return;
        }
        if (b - m == 1) {
            size_t i = a;
            size_t j = m;
            while (i < j) {
                size_t h = (i + j) / 2;
                if (!Less(m, h))
                    i = h + 1;
                else
                    j = h;
            }
            for (size_t k = m; k > i; --k)
                Swap(k, k - 1);
            return;
        }
        size_t middle = (a + b) / 2;
        size_t n = middle + m;
        size_t start;
        size_t r;
        if (m > middle) {
            start = n - b;
            r = middle;
        } else {
            start = a;
            r = m;
        }
        size_t p = n - 1;
        while (start < r) {
            size_t c = (start + r) / 2;
            if (!Less(p - c, c))
                start = c + 1;
            else
                r = c;
        }
        size_t end = n - start;
        if (start < m && m < end)
            Rotate(start, m, end);
        if (a < start && start < middle)
            Merge(a, start, middle);
        if (middle < end && end < b)
            Merge(middle, end, b);
    }
};

}  // namespace

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*))
{
    Array array = {static_cast<char*>(base), size, compare};
    const size_t run = 20;
    size_t a = 0;
    for (; a + run <= count; a += run)
        array.InsertionSort(a, a + run);
    array.InsertionSort(a, count);
    for (size_t width = run; width < count; width *= 2) {
        for (a = 0; a + 2 * width <= count; a += 2 * width)
            array.Merge(a, a + width, a + 2 * width);
        if (a + width < count)
            array.Merge(a, a + width, count);
    }
}
