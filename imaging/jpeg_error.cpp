// libjpeg's errors and warnings turned into the toolkit's exceptions.
#include "jpeg_error.h"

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

// The warnings after which libjpeg makes up part of the picture: the data ran out (the file was
// cut, or a marker came where scan data should be) or could not be read, and the blocks from there
// on come out grey or as garbage. A photo with a part made up is refused like a cut file. The other
// warnings are about headers and leave every pixel as the file has it: bytes between segments
// (which many cameras write), an unknown JFIF or Adobe version, odd scan parameters or
// progression, a broken ICC profile (which we do not use).
bool losesPictureData(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      return true;
    default:
      return false;
  }
}

void emit(j_common_ptr cinfo, int level) {
  if (level < 0 && losesPictureData(cinfo->err->msg_code)) {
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

bool runJpegGuarded(JpegErrorHook& hook, void (*step)(void*), void* context) {
  if (setjmp(hook.jump) != 0) {
    return false;
  }
  step(context);
  return true;
}
