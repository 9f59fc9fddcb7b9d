// What only the Linux stand-in for COM and OLE offers beyond the system's names: a file-list
// data object, the builder of CF_HDROP blocks, and queries that let tests look at its state.
#pragma once

#include "ComTypes.h"

#include <cstddef>
#include <string>
#include <vector>

// Builds a CF_HDROP global-memory block (DROPFILES header, ANSI names each ending with NUL,
// one more NUL at the end) from the names in order. The caller owns the block.
HGLOBAL CreateDropFilesGlobal(const std::vector<std::string> &names);

// A data object offering the names as CF_HDROP on TYMED_HGLOBAL, when there is at least one;
// each GetData builds a fresh block that the receiver releases. Comes with one reference.
ComPtr<IDataObject> CreateFileListDataObject(std::vector<std::string> names);

// True while hwnd is registered with RegisterDragDrop.
bool IsDragDropRegistered(HWND hwnd);
// The number of global-memory blocks allocated and not yet freed.
std::size_t GlobalBlocksInUse();
// True between OleInitialize and the matching OleUninitialize.
bool IsOleInitialized();
