// Memory settings of the program process.
#pragma once

// Keeps freed large blocks in the process for reuse. Every zoom copies and resizes the whole
// photo, tens of megabytes each time; handing those blocks back to the system and faulting fresh
// zeroed pages in again costs far more than the copy itself. Call once at start-up.
void keepLargeBlocksForReuse();
