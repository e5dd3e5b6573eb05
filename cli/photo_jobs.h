// Preparing many photos at once: the slow part of make and add (decoding, enlarging and cropping
// each image) runs on several threads, while the photos are handed over one by one in their own
// order, so the database written is the one a single thread would write.
#pragma once

#include <cstddef>
#include <functional>

#include "imaging/toolkit.h"

// The number of jobs when none is asked for: one per core the system reports.
int defaultJobCount();

// Calls prepare(i) for each i below count, on up to jobs threads (the calling thread among them
// when jobs is 1), and deliver(i, picture) on the calling thread for i = 0, 1, 2 ... in order.
// No more than jobs pictures are prepared or waiting at any time, so memory follows the number of
// jobs, not the number of photos. When prepare(i) throws, photos before i are still delivered,
// nothing after i is, and the exception is rethrown from here; the same holds for deliver.
// started(i) is called on the calling thread just before photo i is waited for, to show progress.
void preparePhotosInOrder(std::size_t count, int jobs,
                          const std::function<void(std::size_t)>& started,
                          const std::function<ToolkitBitmap(std::size_t)>& prepare,
                          const std::function<void(std::size_t, ToolkitBitmap&&)>& deliver);
