/*
 * Finds names that are not yet taken for files, tables, rasters and dBASE fields. Each search
 * tries the wanted name first and then numbered variants until one is free; where a length limit
 * applies, the head is shortened to make room for the number. Nothing is created or reserved here,
 * so a name is free only as of the check, and the caller has to create or claim it. Errors go to
 * HandleProcedureError and the result is then an empty text, which callers must not take for a
 * name.
 */
#include "common/UniqueNames.h"

#include <algorithm>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "common/Paths.h"
#include "common/Tables.h"
#include "common/TextHelpers.h"
#include "common/Utf8.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"

namespace quarnel {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsLetterAZ(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Numbered(const std::string& head, int32_t counter) { return head + "_" + std::to_string(counter); }

// The names of the datasets of one type in a workspace.
std::vector<std::string> DatasetNames(host::Workspace& workspace, int32_t type) {
  std::vector<std::string> names;
  for (const auto& entry : workspace.Datasets(type)) names.push_back(entry->Name());
  return names;
}

}  // namespace

// The extension with its dot, at most five characters in all, so ".shp" and ".jpeg" count and
// ".backup" does not. A dot in a folder name or at the very start of the file name begins no
// extension: "/a.b/c" and "/a/.abc" both give "".
std::string UniqueNameExtension(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || path.size() - dot > 5) return "";
  const auto separator = path.find_last_of("/\\");
  const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
  if (dot <= start) return "";
  return path.substr(dot);
}

std::string MakeUniquedBASEName(const std::string& path) {
  try {
    if (!ExistFileDir(path)) return path;
    const std::string extension = UniqueNameExtension(path);
    const std::string head = path.substr(0, path.size() - extension.size());
    std::string candidate = head;
    // The counter is raised before use, so the first variant is number 2: "Means.dbf", then
    // "Means_2.dbf". The number goes before the extension.
    for (int32_t counter = 1; ExistFileDir(candidate + extension);) candidate = Numbered(head, ++counter);
    return candidate + extension;
  } catch (...) {
    HandleProcedureError(true, "MakeUniquedBASEName", kGeneralOperationsModule);
    return "";
  }
}

std::string MakeUniqueShapeFilename(const std::string& path) {
  try {
    const std::string extension = UniqueNameExtension(path);
    const std::string head = path.substr(0, path.size() - extension.size());
    std::string candidate = head;
    // The name without its extension must be free too: a folder "roads" is enough to turn
    // "roads.shp" into "roads_2.shp". For a path without an extension both tests look at the same
    // name.
    for (int32_t counter = 1; ExistFileDir(candidate + extension) || ExistFileDir(candidate);) {
      candidate = Numbered(head, ++counter);
    }
    return candidate + extension;
  } catch (...) {
    HandleProcedureError(true, "MakeUniqueShapeFilename", kGeneralOperationsModule);
    return "";
  }
}

std::string MakeUniqueGDBTableName(const std::shared_ptr<host::Workspace>& workspace, const std::string& name) {
  try {
    auto featureWorkspace = host::Query<host::FeatureWorkspace>(workspace);
    std::string candidate = name;
    for (int32_t counter = 1; CheckIfTableExists(featureWorkspace, candidate);) candidate = Numbered(name, ++counter);
    return candidate;
  } catch (...) {
    HandleProcedureError(true, "MakeUniqueGDBTableName", kGeneralOperationsModule);
    return "";
  }
}

std::string MakeUniqueRasterName(int32_t kind, const std::string& path, const std::string& name, bool cut) {
  try {
    // In a geodatabase the workspace is asked about each candidate, and the name is neither
    // cleaned nor shortened, whatever cut says.
    if (kind == kKindFileGeodatabase || kind == kKindPersonalGeodatabase) {
      std::shared_ptr<host::Workspace> workspace;
      if (kind == kKindFileGeodatabase) {
        workspace = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(path, 0);
      } else {
        workspace = host::PersonalGeodatabaseWorkspaceFactory().OpenFromFile(path, 0);
      }
      std::string candidate = name;
      for (int32_t counter = 1; workspace->DatasetExists(host::dataset_type::RasterDataset, candidate);) {
        candidate = Numbered(name, ++counter);
      }
      return candidate;
    }
    if (kind != kKindGridFolder) return "";
    // With cut, the name is cleaned and held to 13 characters before the first comparison. The
    // leading "z" is not requested, so a name may still begin with a digit.
    const std::string base = cut ? utf8::Left(ReplaceBadChars(name, true, true, true, false), 13) : name;
    auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(path, 0);
    // The names are read once, before the search, and compared with regard to case.
    const std::vector<std::string> taken = DatasetNames(*workspace, host::dataset_type::RasterDataset);
    std::string candidate = base;
    for (int32_t counter = 1; std::find(taken.begin(), taken.end(), candidate) != taken.end();) {
      const std::string suffix = "_" + std::to_string(++counter);
      // The suffix counts towards the 13 characters: "abcdefghijklm" becomes "abcdefghijk_2", and
      // from number 10 on one more letter goes. It is always cut from base, so suffixes do not
      // pile up.
      candidate = (cut ? utf8::Left(base, 13 - suffix.size()) : base) + suffix;
    }
    return candidate;
  } catch (...) {
    HandleProcedureError(true, "MakeUniqueRasterName", kGeneralOperationsModule);
    return "";
  }
}

std::string MakeUniqueRasterName2(const std::shared_ptr<host::Workspace>& workspace, const std::string& name,
                                  bool cut) {
  try {
    if (!workspace) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    // Datasets of every type block a name here, not rasters alone, and case is ignored.
    const std::vector<std::string> taken = DatasetNames(*workspace, host::dataset_type::Any);
    auto isTaken = [&](const std::string& candidate) {
      return std::any_of(taken.begin(), taken.end(),
                         [&](const std::string& t) { return SameIgnoringCase(t, candidate); });
    };
    // A free name comes back as it is, even when cut is set and it is longer than 13 characters;
    // only numbered variants are shortened.
    std::string candidate = name;
    for (int32_t counter = 1; isTaken(candidate);) {
      const std::string digits = std::to_string(++counter);
      // The 12 leaves room for the "_", so head, "_" and digits make at most 13 characters.
      candidate = (cut ? utf8::Left(name, 12 - digits.size()) : name) + "_" + digits;
    }
    return candidate;
  } catch (...) {
    HandleProcedureError(true, "MakeUniqueRasterName2", kGeneralOperationsModule);
    return "";
  }
}

std::string ReturnDBASEFieldName(const std::string& name, const host::Variant& existing) {
  try {
    std::string base = name.empty() ? "zField" : name;
    base = utf8::Left(base, 10);
    // The "z" pushes the last character out when the name is already full: "2020_Total" becomes
    // "z2020_Tota".
    if (!IsLetterAZ(base[0])) base = utf8::Left("z" + base, 10);
    std::string cleaned;
    for (const std::string& ch : utf8::Characters(base)) {
      const bool ok = ch.size() == 1 && (IsLetterAZ(ch[0]) || (ch[0] >= '0' && ch[0] <= '9') || ch[0] == '_');
      // One character for one, so the limit of 10 still holds after the cleaning.
      cleaned += ok ? ch : "_";
    }
    base = cleaned;

    std::vector<std::string> names;
    // The existing names may come as a field collection, an array of fields or plain values, or an
    // array of strings. With anything else the list stays empty and no name counts as taken.
    if (existing.IsObject() && existing.Object()) {
      const auto object = existing.Object();
      if (auto fields = host::TryQuery<host::Fields>(object)) {
        for (int32_t i = 0; i < fields->FieldCount(); ++i) names.push_back(fields->Field(i)->Name());
      } else if (auto list = host::TryQuery<host::VariantArray>(object)) {
        for (const host::Variant& element : list->Elements()) {
          if (element.IsObject()) {
            names.push_back(host::Query<host::Field>(element.Object())->Name());
          } else {
            names.push_back(element.ToString());
          }
        }
      } else if (auto strings = host::TryQuery<host::StringArray>(object)) {
        names = strings->Elements();
      }
    }
    auto isTaken = [&](const std::string& candidate) {
      return std::any_of(names.begin(), names.end(),
                         [&](const std::string& t) { return SameIgnoringCase(t, candidate); });
    };
    std::string candidate = base;
    for (int32_t counter = 0; isTaken(candidate);) {
      const std::string digits = std::to_string(++counter);
      // The digits follow without a "_" and start at 1, replacing the end of a full name:
      // "Population" gives "Populatio1" and, at the tenth try, "Populati10". The std::min keeps
      // the unsigned subtraction from wrapping round.
      candidate = utf8::Left(base, 10 - std::min<std::size_t>(digits.size(), 10)) + digits;
    }
    return candidate;
  } catch (...) {
    HandleProcedureError(true, "ReturnDBASEFieldName", kGeneralOperationsModule);
    return "";
  }
}

}  // namespace quarnel
