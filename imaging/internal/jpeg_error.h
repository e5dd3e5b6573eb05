// libjpeg reports a fatal error by calling a function that must not return. We give it one that
// jumps back to the decoder; this header and its .cpp are the only place that jump is made, so
// the rules it needs stay in one spot: code run under runJpegGuarded holds no object with a
// destructor while it calls into libjpeg.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorHook {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the hook
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Sets up hook and returns the error manager to put into the decompressor. Fatal errors, and the
// warnings after which part of the picture would be made up (scan data cut short or unreadable),
// store their text in hook.message and return to the pending runJpegGuarded call. Other warnings
// (stray bytes between markers and the like, which many cameras write) are ignored.
jpeg_error_mgr* installJpegErrorHook(JpegErrorHook& hook);

// Runs step(context); returns false when libjpeg failed inside it (the text is in hook.message).
bool runJpegGuarded(JpegErrorHook& hook, void (*step)(void*), void* context);
