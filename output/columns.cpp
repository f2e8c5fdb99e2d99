#include "output/columns.h"

#include "output/render.h"

void PrintMultiColumn(const FileTable* table, const ListOptions* options)
{
    if (table->count == 0)
        return;
    if (options->showAll) {
        LayOutColumns(table, options);
        return;
    }
    EntryCount dots = 0;
    EntryCount dotDots = 0;
    for (EntryCount i = 0; i < table->count; ++i) {
        const char* name = table->entries[i].name->text;
        if (strcmp(name, ".") == 0)
            ++dots;
        else if (strcmp(name, "..") == 0)
            ++dotDots;
    }
    if (dots + dotDots == 0) {
        LayOutColumns(table, options);
        return;
    }
    if (static_cast<size_t>(dots) + dotDots == table->count)
        return;
    // The caller's table keeps its dot entries: the tree printer still
    // walks it after this listing. The copy holds further uses of the
    // same texts, which leaving its dot entries out gives back.
    FileTable* copy = AppendFileTable(NewFileTable(table->count), table);
    for (EntryCount i = 0; i < dots; ++i)
        RemoveNamedEntry(copy, ".");
    for (EntryCount i = 0; i < dotDots; ++i)
        RemoveNamedEntry(copy, "..");
    LayOutColumns(copy, options);
    FreeFileTable(copy);
}

// Appends an entry's cell to the line at the write position; the new
// write position.
static size_t AddCell(size_t at, const FileEntry* entry, uint16_t width, const ListOptions* options)
{
    int written = snprintf(LineBuffer + at, LineBufferSize - at, "%s", FormatEntryName(entry, width, options));
    size_t end = at + static_cast<size_t>(written);
    return end < LineBufferSize ? end : LineBufferSize - 1;
}

static void PrintLine()
{
    printf("%s\n", TrimTrailingBlanks(LineBuffer));
}

void LayOutColumns(const FileTable* table, const ListOptions* options)
{
    EntryCount count = table->count;
    if (count == 0)
        return;
    if (options->showBlocks)
        printf("total %u\n", CountTableBlocks(table));

    uint16_t width = TerminalColumns == StandardTerminalColumns
        ? (options->showBlocks ? BlocksCellWidth : NameCellWidth)
        : (options->showBlocks ? NarrowBlocksCellWidth : NarrowNameCellWidth);
    EntryCount perLine = TerminalColumns / width;
    // Narrower than one cell still shows every name, one to a line; wider
    // than the line buffer gets as many names as the buffer holds.
    if (perLine == 0)
        perLine = 1;
    if (perLine > (LineBufferSize - 1) / width)
        perLine = (LineBufferSize - 1) / width;
    // Rounded up without adding first, so no count can wrap it.
    EntryCount rows = count / perLine + (count % perLine != 0);

    // No index is stepped past the count, whatever the count: each step
    // is taken only when an entry lies at its end.
    if (options->across) {
        for (EntryCount start = 0; start < count;) {
            EntryCount onLine = count - start < perLine ? count - start : perLine;
            size_t at = 0;
            for (EntryCount i = 0; i < onLine; ++i)
                at = AddCell(at, &table->entries[start + i], width, options);
            PrintLine();
            start += onLine;
        }
        return;
    }
    for (EntryCount row = 0; row < rows; ++row) {
        size_t at = 0;
        EntryCount index = row;
        for (EntryCount column = 0; column < perLine; ++column) {
            at = AddCell(at, &table->entries[index], width, options);
            if (count - index <= rows)
                break;
            index += rows;
        }
        PrintLine();
    }
}
