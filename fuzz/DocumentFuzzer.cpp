// The map document reader on arbitrary bytes, and the extension's settings
// reader on every stream the document reader keeps. Whatever reads must
// write back to text that reads again to the same text, and the settings the
// extension takes from a stream must survive its Save and Load unchanged.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/host/Variant.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/VariantStream.h"
#include "shell/clsExtension.h"

namespace {

using host::Variant;

// A folder of its own, empty, so relative data sources open nothing real.
const std::string& DocumentPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/quarnel-fuzz-document-XXXXXX";
    if (!::mkdtemp(folder)) quarnel::fuzz::Fault("cannot make a temporary folder");
    return std::string(folder) + "/fuzz.json";
  }();
  return path;
}

bool Same(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  if (a.Type() == host::VarType::R8) {
    const double x = a.ToDouble();
    const double y = b.ToDouble();
    return (std::isnan(x) && std::isnan(y)) || x == y;
  }
  return a == b;
}

std::vector<Variant> SavedSettings(const std::vector<Variant>& values) {
  host::VariantStream in(values);
  quarnel::clsExtension extension;
  extension.Load(in);
  host::VariantStream out;
  extension.Save(out);
  return out.Values();
}

void CheckSettingsRoundTrip(const std::vector<Variant>& stream) {
  const std::vector<Variant> once = SavedSettings(stream);
  const std::vector<Variant> twice = SavedSettings(once);
  if (once.size() != twice.size()) quarnel::fuzz::Fault("the saved settings change length when read again");
  for (size_t i = 0; i < once.size(); ++i)
    if (!Same(once[i], twice[i])) quarnel::fuzz::Fault("setting " + std::to_string(i + 1) + " changes when read again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::fuzz::InstallSilentDriver();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> warnings;
  std::shared_ptr<host::MapDocument> document;
  try {
    document = host::ParseMapDocument(text, DocumentPath(), &warnings);
  } catch (const os::Error&) {
    return 0;  // refused with a clear error: what a hostile document earns
  }
  const std::string written = host::MapDocumentText(*document);
  try {
    const auto again = host::ParseMapDocument(written, DocumentPath());
    if (host::MapDocumentText(*again) != written) quarnel::fuzz::Fault("a written document reads back differently");
  } catch (const std::exception& e) {
    quarnel::fuzz::Fault(std::string("a written document is refused: ") + e.what());
  }
  for (const auto& entry : document->Streams()) CheckSettingsRoundTrip(entry.second);
  return 0;
}
