#include "jpeg_error.h"

#include <cstring>

#include <jerror.h>

namespace {

JpegErrorHook& hookOf(j_common_ptr cinfo) {
  // The hook's first member is the manager cinfo->err points at.
  return *reinterpret_cast<JpegErrorHook*>(cinfo->err);
}

[[noreturn]] void leave(j_common_ptr cinfo) {
  JpegErrorHook& hook = hookOf(cinfo);
  (*cinfo->err->format_message)(cinfo, hook.message);
  std::longjmp(hook.jump, 1);
}

void emit(j_common_ptr cinfo, int level) {
  // A file cut short decodes to grey rows after a warning; we want it to fail instead.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    leave(cinfo);
  }
}

void silence(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* installJpegErrorHook(JpegErrorHook& hook) {
  jpeg_error_mgr* manager = jpeg_std_error(&hook.manager);
  manager->error_exit = leave;
  manager->emit_message = emit;
  manager->output_message = silence;
  hook.message[0] = '\0';
  return manager;
}

void failJpeg(j_common_ptr cinfo, const char* text) {
  JpegErrorHook& hook = hookOf(cinfo);
  std::strncpy(hook.message, text, sizeof hook.message - 1);
  hook.message[sizeof hook.message - 1] = '\0';
  std::longjmp(hook.jump, 1);
}

bool runJpegGuarded(JpegErrorHook& hook, void (*step)(void*), void* context) {
  if (setjmp(hook.jump) != 0) {
    return false;
  }
  step(context);
  return true;
}
