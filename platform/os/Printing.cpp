/*
 * Turns a styled document into a PDF file by way of a renderer loaded at run time from a separate
 * shared library. PrintToPdf has the renderer fill a string and then writes that string in one
 * atomic step, so a failed rendering leaves the output path untouched.
 */
#include "platform/os/Printing.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/os/CallRecorder.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/pdf/PdfRendering.h"

namespace os {
namespace {

using RenderPdf = bool (*)(const TextDocument&, const PrintSettings&, std::string*);

// The renderer sits beside this library; opened once, it stays open.
RenderPdf OpenRenderer() {
  // A failed lookup is remembered as well: the library is not searched for again in this process.
  static const RenderPdf render = [] {
    Dl_info self{};
    // The address of a function defined here tells dladdr which loaded file holds this code, and
    // so which folder to look in.
    if (!dladdr(reinterpret_cast<void*>(&PrintToPdf), &self) || !self.dli_fname) return RenderPdf{};
    const auto path = std::filesystem::path(self.dli_fname).parent_path() / "libquarnel_pdf.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<RenderPdf>(dlsym(library, kRenderPdfSymbol)) : RenderPdf{};
  }();
  return render;
}

}  // namespace

std::string MapFontFamily(const std::string& name) {
  if (name == "Arial") return "Liberation Sans";
  if (name == "Courier New") return "Liberation Mono";
  if (name == "Times New Roman") return "Liberation Serif";
  if (name == "MS Sans Serif" || name == "Trebuchet MS") return "DejaVu Sans";
  return name;
}

bool PrintToPdf(const TextDocument& document, const PrintSettings& settings) {
  RecordCall("Printer", "PrintToPdf", settings.outputPath);
  const RenderPdf render = OpenRenderer();
  std::string pdf;
  if (!render || !render(document, settings, &pdf) || settings.outputPath.empty()) return false;
  try {
    WriteFileAtomic(settings.outputPath, pdf);
  } catch (const Error&) {
    return false;
  }
  return true;
}

}  // namespace os
