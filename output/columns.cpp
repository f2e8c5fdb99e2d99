#include "output/columns.h"

#include "output/render.h"
#include "support/support.h"

void PrintMultiColumn(const FileTable* table, const ListOptions* options)
{
    EntryCount count = table->count;
    if (count == 0)
        return;
    if (options->showAll) {
        LayOutColumns(table, nullptr, count, options);
        return;
    }
    EntryCount dots = 0;
    for (EntryCount i = 0; i < count; ++i)
        dots += IsDotEntry(TableEntry(table, i));
    if (dots == 0) {
        LayOutColumns(table, nullptr, count, options);
        return;
    }
    if (dots == count)
        return;
    // The caller's table keeps its dot entries, for the tree printer that
    // walks it after this listing: the columns show the others by index.
    EntryCount* shown = static_cast<EntryCount*>(myMalloc(static_cast<size_t>(count - dots) * sizeof(EntryCount)));
    EntryCount at = 0;
    for (EntryCount i = 0; i < count; ++i)
        if (!IsDotEntry(TableEntry(table, i)))
            shown[at++] = i;
    LayOutColumns(table, shown, at, options);
    myFree(shown);
}

// Appends an entry's cell to the line at the write position, as much of
// it as the line holds; the new write position.
static size_t AddCell(size_t at, Handle<const FileEntry> entry, uint16_t width, const ListOptions* options)
{
    for (const char* text = FormatEntryName(entry, width, options); *text != 0 && at < LineBufferSize - 1; ++text)
        LineBuffer[at++] = *text;
    LineBuffer[at] = 0;
    return at;
}

static void PrintLine()
{
    fputs(TrimTrailingBlanks(LineBuffer), stdout);
    fputs("\n", stdout);
}

// The entry at a place of the columns, its name and those of the entries
// after it in the table asked for ahead, as the other listings do: down
// the columns or across them, the entries of each column's run come in
// the table's order.
static Handle<const FileEntry> ShownEntry(const FileTable* table, const EntryCount* shown, EntryCount place)
{
    EntryCount index = shown != nullptr ? shown[place] : place;
    FetchNameAhead(table, index);
    return TableEntry(table, index);
}

void LayOutColumns(const FileTable* table, const EntryCount* shown, EntryCount count, const ListOptions* options)
{
    if (count == 0)
        return;
    if (options->showBlocks) {
        uint16_t total = 0;
        for (EntryCount i = 0; i < count; ++i)
            total = static_cast<uint16_t>(total + CountBlocks(ShownEntry(table, shown, i)));
        printf("total %u\n", total);
    }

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
                at = AddCell(at, ShownEntry(table, shown, start + i), width, options);
            PrintLine();
            start += onLine;
        }
        return;
    }
    for (EntryCount row = 0; row < rows; ++row) {
        size_t at = 0;
        EntryCount index = row;
        for (EntryCount column = 0; column < perLine; ++column) {
            at = AddCell(at, ShownEntry(table, shown, index), width, options);
            if (count - index <= rows)
                break;
            index += rows;
        }
        PrintLine();
    }
}
