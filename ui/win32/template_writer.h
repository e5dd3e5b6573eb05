// The dialog template Windows makes a dialog's window and controls from (a DLGTEMPLATEEX), written
// in memory from the layer's template. Only ui/win32/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/win32/native.h"

namespace ui::win32 {

// Builds a DLGTEMPLATEEX with its items, each on a four-byte boundary.
class TemplateWriter {
 public:
  void word(WORD value) { append(&value, sizeof value); }
  void dword(DWORD value) { append(&value, sizeof value); }
  void shortValue(short value) { append(&value, sizeof value); }
  void text(const std::wstring& value) {
    append(value.c_str(), (value.size() + 1) * sizeof(wchar_t));
  }
  void alignToDword() {
    while (bytes_.size() % 4 != 0) {
      bytes_.push_back(0);
    }
  }
  // Patches the item count once the items are known.
  void setWord(std::size_t offset, WORD value) {
    std::memcpy(&bytes_[offset], &value, sizeof value);
  }
  std::size_t size() const { return bytes_.size(); }
  // The template, on a DWORD boundary as CreateDialogIndirectParam wants it.
  const DLGTEMPLATE* data() {
    aligned_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
    return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
  }

 private:
  void append(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  std::vector<std::uint8_t> bytes_;
  std::vector<DWORD> aligned_;
};

// The whole template: the dialog's style, caption and font, then each control's window class,
// style, place and caption.
void buildTemplate(TemplateWriter& out, const DialogTemplate& dialog, bool hasParent);

}  // namespace ui::win32
