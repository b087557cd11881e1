// The two front ends that settle where a new table or feature class goes,
// offer to replace an existing one and hand over to a creator.

#include <exception>
#include <functional>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "common/Paths.h"
#include "common/Tables.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/app/CatalogItem.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/feature/FeatureDataset.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"

namespace quarnel {

namespace {

constexpr const char* kNoPersonalGeodatabase =
    "Personal geodatabases (.mdb) cannot be created on this platform.  Please choose a folder or a file "
    "geodatabase (.gdb).";

std::string WithoutFinalSeparators(std::string path, int most) {
  for (int i = 0; i < most && path.size() > 1 && (path.back() == '/' || path.back() == '\\'); ++i) path.pop_back();
  return path;
}

bool IsFolderCategory(const std::string& category) {
  return category == "Folder" || category == "Shapefile" || category == "dBASE Table";
}

bool IsGeodatabaseCategory(const std::string& category, const std::string& kind) {
  for (const char* what : {"", " Feature Class", " Raster Catalog", " Feature Dataset", " Table"}) {
    if (category == kind + what) return true;
  }
  return false;
}

// The place the user chose in the save dialog.
struct SaveChoice {
  std::string path;      // folder or geodatabase
  std::string name;      // as typed
  std::string category;  // of the chosen location
  std::string featureDataset;
};

// Shows the save dialog; false when the user cancels. A dataset chosen as
// the location stands for its workspace; a feature dataset is where a new
// feature class goes, while a table goes into its geodatabase.
bool AskForLocation(const std::string& title, bool forTables, SaveChoice& choice) {
  host::BrowseDialog dialog;
  if (forTables) {
    dialog.Filters()->AddFilter(std::make_shared<host::TableBrowseFilter>(), true);
  } else {
    dialog.Filters()->AddFilter(std::make_shared<host::FeatureClassBrowseFilter>(), true);
  }
  dialog.Title = title;
  dialog.AllowMultiSelect = false;
  dialog.ButtonCaption = "Enter";
  if (!dialog.DoModalSave(0)) return false;
  auto location = dialog.FinalLocation();
  if (!location) return false;
  choice.name = dialog.Name();
  choice.path = location->FullName();
  if (location->IsDataset()) {
    auto dataset = host::Query<host::CatalogDataset>(location)->Dataset();
    choice.path = dataset->Workspace()->PathName();
    if (host::TryQuery<host::FeatureDataset>(dataset)) {
      if (forTables) {
        if (auto parent = location->Parent()) location = parent;
      } else {
        choice.featureDataset = dataset->Name();
      }
    }
  }
  choice.category = location->Category();
  return true;
}

// A free name for the replacement while the old dataset still stands.
template <class Exists>
std::string TemporaryName(const std::string& name, const Exists& exists) {
  std::string candidate = "qtmp_" + name;
  for (int n = 2; exists(candidate); ++n) candidate = "qtmp" + std::to_string(n) + "_" + name;
  return candidate;
}

std::string BareName(const std::string& name) {
  for (const char* ext : {".dbf", ".shp"}) {
    if (EndsWithIgnoringCase(name, ext)) return name.substr(0, name.size() - 4);
  }
  return name;
}

// The old dataset goes only once its replacement exists: the new one is made
// under a free temporary name, then the old one is deleted and the new one
// takes its name. Nothing is deleted when the creation fails, and the
// temporary dataset goes whenever the old one stays (a failed creation, an
// old dataset that cannot be deleted). Only when the last rename fails, after
// the old one is gone, does the new one keep its temporary name: it is then
// the only copy of the data.
template <class Dataset, class Exists, class Open, class Create>
std::shared_ptr<Dataset> ReplaceAfterCreating(std::shared_ptr<Dataset> old, const std::string& name,
                                              const Exists& exists, const Open& open, const Create& create) {
  const std::string finalName = old->Name();
  const std::string temporary = TemporaryName(BareName(name), exists);
  auto discardTemporary = [&] {
    try {
      if (exists(temporary)) open(temporary)->Delete();
    } catch (...) {
      // The error that brought us here is the one to report.
    }
  };
  std::shared_ptr<Dataset> replacement;
  try {
    replacement = create(temporary);
  } catch (...) {
    discardTemporary();
    throw;
  }
  if (!replacement) {
    discardTemporary();
    return nullptr;
  }
  replacement.reset();
  try {
    old->Delete();
  } catch (...) {
    discardTemporary();
    throw;
  }
  old.reset();
  open(temporary)->Rename(finalName);
  return open(finalName);
}

// What a front end makes: the file extension in a folder, the message for a
// kind it cannot make and whether the save dialog browses for tables.
struct OutputKind {
  const char* extension;
  std::string unknownKindMessage;
  bool tables;
};

// The place from the caller's folder, name and kind, or from the save dialog
// when either is empty; the choice is written back into folder and name.
// False, after saying why where there is a reason, when there is no place.
bool SettlePlace(std::string& folder, std::string& name, int32_t kind, const OutputKind& output,
                 const std::string& title, const std::string& featureDataset, SaveChoice& choice) {
  if (folder.empty() || name.empty()) {
    if (!AskForLocation(title, output.tables, choice)) return false;
    name = choice.name;
    folder = choice.path;
    return true;
  }
  if (kind == kKindFolder) {
    name = SetExtension(name, output.extension);
    if (folder.back() != '/' && folder.back() != '\\') folder += "/";
    choice.category = "Shapefile";
  } else if (kind == 2) {
    choice.category = "File Geodatabase Feature Class";
  } else if (kind == 4) {
    forms::MsgBox(kNoPersonalGeodatabase, forms::vbOKOnly, "Invalid Output Type:");
    return false;
  } else {
    forms::MsgBox(output.unknownKindMessage, forms::vbOKOnly, "Invalid Output Type:");
    return false;
  }
  choice.path = folder;
  choice.name = name;
  if (!featureDataset.empty()) choice.featureDataset = featureDataset;
  return true;
}

}  // namespace

std::shared_ptr<host::Table> CreateGeneralTableMahal(std::string& folder, std::string& name, int32_t kind,
                                                     const std::shared_ptr<host::VariantArray>& fields,
                                                     const std::string& title, bool addUniqueId,
                                                     const std::function<void(host::Table&)>& fill) {
  // A failure of the caller's fill goes back to the caller, not to the report.
  std::exception_ptr fillFailure;
  try {
    const OutputKind output{"dbf",
                            std::string("PROBLEM:  This function can only create dBASE Tables, File GeoDatabase "
                                        "Tables, or ") +
                                kCrLf + "Personal GeoDatabase Tables.  Bailing out...",
                            true};
    for (;;) {
      SaveChoice choice;
      if (!SettlePlace(folder, name, kind, output, title, "", choice)) return nullptr;

      std::shared_ptr<host::Workspace> opened;
      if (IsFolderCategory(choice.category)) {
        opened = host::ShapefileWorkspaceFactory().OpenFromFile(choice.path, 0);
      } else if (IsGeodatabaseCategory(choice.category, "File Geodatabase")) {
        opened = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(choice.path, 0);
      } else if (IsGeodatabaseCategory(choice.category, "Personal Geodatabase")) {
        forms::MsgBox(kNoPersonalGeodatabase, forms::vbOKOnly, "Invalid Output Type:");
        return nullptr;
      } else {
        forms::MsgBox("Unexpected Workspace Type (" + choice.category + ")!  Need to write new code for this...");
        return nullptr;
      }
      auto workspace = host::Query<host::FeatureWorkspace>(opened);

      std::shared_ptr<host::Table> old;
      if (CheckIfTableExists(workspace, name)) {
        const int answer = forms::MsgBox("The Table '" + name + "' already exists!  Do you wish to overwrite it?",
                                         forms::vbYesNo, "Table Already Exists:");
        if (answer != forms::vbYes) {
          name.clear();  // the next pass asks for another place or name
          continue;
        }
        old = workspace->OpenTable(name);
        if (!old->CanDelete()) {
          forms::MsgBox("Unable to delete " + old->Name() + "!  Bailing out...");
          return nullptr;
        }
      }

      auto create = [&](std::string target) -> std::shared_ptr<host::Table> {
        std::shared_ptr<host::Table> table;
        if (IsFolderCategory(choice.category)) {
          std::string path = choice.path;
          table = CreatedBASETableInFolderMahal(path, target, fields, addUniqueId);
        } else {
          table = CreateGDBTableMahal(workspace, target, fields);
        }
        if (table && fill) {
          try {
            fill(*table);
          } catch (...) {
            fillFailure = std::current_exception();
            try {
              table->Delete();
            } catch (...) {
              // The fill's error is the one to report; a part-written table
              // that cannot go is at least not put in place of an old one.
            }
            return nullptr;
          }
        }
        return table;
      };
      std::shared_ptr<host::Table> made;
      if (!old) {
        made = create(name);
      } else {
        made = ReplaceAfterCreating(
            std::move(old), name, [&](const std::string& n) { return CheckIfTableExists(workspace, n); },
            [&](const std::string& n) { return workspace->OpenTable(n); }, create);
      }
      if (!fillFailure) return made;
      break;
    }
  } catch (...) {
    HandleProcedureError(true, "CreateGeneralTableMahal", kGeneralOperationsModule);
    return nullptr;
  }
  std::rethrow_exception(fillFailure);
}

std::shared_ptr<host::FeatureClass> CreateGeneralFeatureClass(
    int32_t& geometryType, const std::shared_ptr<host::SpatialReference>& spatialReference, std::string& folder,
    std::string& name, int32_t kind, const std::shared_ptr<host::VariantArray>& fields, const std::string& title,
    bool inFeatureDataset, const std::string& featureDatasetName, bool addUniqueId, const host::Envelope* extent,
    int32_t featureCount) {
  try {
    const OutputKind output{"shp",
                            std::string("PROBLEM:  This function can only create shapefiles, file geodatabase "
                                        "feature classes, or ") +
                                kCrLf + "personal geodatabase feature classes.  Bailing out...",
                            false};
    for (;;) {
      SaveChoice choice;
      if (!SettlePlace(folder, name, kind, output, title, inFeatureDataset ? featureDatasetName : "", choice)) {
        return nullptr;
      }

      const std::string path = WithoutFinalSeparators(choice.path, 2);
      std::shared_ptr<host::Workspace> opened;
      const bool folderKind = choice.category == "Shapefile" || choice.category == "Folder";
      if (folderKind) {
        opened = host::ShapefileWorkspaceFactory().OpenFromFile(path, 0);
      } else if (IsGeodatabaseCategory(choice.category, "File Geodatabase") &&
                 choice.category != "File Geodatabase Table") {
        opened = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(path, 0);
      } else if (IsGeodatabaseCategory(choice.category, "Personal Geodatabase")) {
        forms::MsgBox(kNoPersonalGeodatabase, forms::vbOKOnly, "Invalid Output Type:");
        return nullptr;
      } else {
        forms::MsgBox("Unexpected Feature Class Type (" + choice.category + ")!  Need to write new code for this...");
        return nullptr;
      }
      auto workspace = host::Query<host::FeatureWorkspace>(opened);
      std::shared_ptr<host::FeatureDataset> dataset;
      if (!folderKind && !choice.featureDataset.empty()) dataset = workspace->OpenFeatureDataset(choice.featureDataset);

      std::shared_ptr<host::FeatureClass> old;
      if (CheckIfFeatureClassExists(workspace, name)) {
        const std::string shown = dataset ? choice.featureDataset + ":" + name : name;
        const int answer =
            forms::MsgBox("The Feature Class '" + shown + "' already exists!  Do you wish to overwrite it?",
                          forms::vbYesNo, "Feature Class Already Exists:");
        if (answer != forms::vbYes) {
          name.clear();
          continue;
        }
        old = workspace->OpenFeatureClass(name);
      }

      auto create = [&](std::string target) -> std::shared_ptr<host::FeatureClass> {
        if (dataset) return CreateDatasetFeatureClass(dataset, target, 1, geometryType, fields, nullptr, nullptr, "");
        if (folderKind) {
          std::string where = path;
          return CreateShapefileFeatureClass(where, target, spatialReference, geometryType, fields, addUniqueId);
        }
        return CreateGDBFeatureClass(workspace, target, 1, spatialReference, geometryType, fields, nullptr, nullptr, "",
                                     extent, featureCount);
      };
      if (!old) return create(name);

      return ReplaceAfterCreating(
          std::move(old), name, [&](const std::string& n) { return CheckIfFeatureClassExists(workspace, n); },
          [&](const std::string& n) { return workspace->OpenFeatureClass(n); }, create);
    }
  } catch (...) {
    HandleProcedureError(true, "CreateGeneralFeatureClass", kGeneralOperationsModule);
    return nullptr;
  }
}

}  // namespace quarnel
