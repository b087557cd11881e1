/*
 * Deletes a grid's entries from the INFO catalogue, then the table files those entries named. The
 * catalogue is read whole and split record by record into the bytes to keep and two sets of base
 * names, removed and kept. The new catalogue is in place before any table file is unlinked, so a
 * failure partway leaves unreferenced files rather than entries that point at missing ones.
 */
#include "platform/host/grid/InfoTables.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/host/grid/GridFiles.h"

namespace host::grid {
namespace {

constexpr size_t kRecordSize = 380;
constexpr size_t kTableNameSize = 32;
constexpr size_t kBaseNameOffset = 32;
constexpr size_t kBaseNameSize = 8;

// Strips trailing blanks and NULs so that padded fields compare by their text. The caller keeps
// offset + size within bytes.
std::string Field(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
  std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

void RemoveInfoTables(const std::string& folder, const std::string& name) {
  const std::string infoName = FindEntryIgnoringCase(folder, "info");
  if (infoName.empty()) return;
  const std::string info = folder + "/" + infoName;
  const std::string catalogueName = FindEntryIgnoringCase(info, "arc.dir");
  if (catalogueName.empty()) return;
  const std::string catalogue = info + "/" + catalogueName;

  std::ifstream in(catalogue, std::ios::binary);
  if (!in) ThrowWriteError(catalogue, errno ? errno : EIO);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();

  // The dot ends the grid name: removing "dem" takes "DEM.VAT" but leaves "DEM2.VAT".
  const std::string prefix = Upper(name) + ".";
  std::vector<uint8_t> kept;
  std::set<std::string> removedBases;
  std::set<std::string> keptBases;
  // Rounds down: 800 bytes give 2 records and a 40-byte tail.
  const size_t wholeRecords = bytes.size() / kRecordSize;
  for (size_t r = 0; r < wholeRecords; ++r) {
    const size_t offset = r * kRecordSize;
    const std::string table = Upper(Field(bytes, offset, kTableNameSize));
    const std::string base = Upper(Field(bytes, offset + kBaseNameOffset, kBaseNameSize));
    if (table.compare(0, prefix.size(), prefix) == 0) {
      removedBases.insert(base);
    } else {
      // A base name that a remaining entry also uses protects its files from the deletion below.
      keptBases.insert(base);
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + kRecordSize));
    }
  }
  if (removedBases.empty()) return;
  // A trailing partial record is not ours to judge: keep it as it was.
  kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(wholeRecords * kRecordSize), bytes.end());

  // Replace the catalogue in one step so a failure leaves the old one.
  const std::string temporary = catalogue + ".quarnel-new";
  ::unlink(temporary.c_str());
  WriteNewFile(temporary, kept);
  if (::rename(temporary.c_str(), catalogue.c_str()) != 0) {
    // Saved first because the unlink may overwrite errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    ThrowWriteError(catalogue, error);
  }

  for (const std::string& base : removedBases) {
    // Base names are plain file stems; anything else is not followed.
    if (base.empty() || keptBases.count(base) || base.find_first_of("/\\.") != std::string::npos) continue;
    for (const char* extension : {".nit", ".dat"}) {
      // The base was upper-cased for comparison, so the name on disk has to be looked up
      // regardless of case.
      const std::string file = FindEntryIgnoringCase(info, base + extension);
      if (file.empty()) continue;
      const std::string path = info + "/" + file;
      // A file that vanished since the lookup counts as removed.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowWriteError(path, errno);
    }
  }
}

}  // namespace host::grid
