/*
 * Puts a browse dialog to the current forms driver as a single request and turns the answer into
 * catalog items. Both modal calls build that request from the dialog's fields, first drop their
 * own earlier result, and store the new one for the caller to read afterwards.
 */
#include "platform/host/app/BrowseDialog.h"

#include "platform/forms/Driver.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/os/Files.h"

namespace host {

void BrowseFilterCollection::AddFilter(std::shared_ptr<BrowseFilter> filter, bool isDefault) {
  if (!filter) throw Error(err::ObjectNotSet, ClassName());
  // The latest default goes to the front, so its name leads the list sent to the driver.
  if (isDefault)
    filters_.insert(filters_.begin(), std::move(filter));
  else
    filters_.push_back(std::move(filter));
}

namespace {
forms::BrowseRequest RequestOf(const BrowseDialog& d, forms::BrowseKind kind) {
  forms::BrowseRequest r;
  r.kind = kind;
  r.title = d.Title;
  r.buttonCaption = d.ButtonCaption;
  r.startingLocation = d.StartingLocation;
  r.defaultName = d.Name();
  for (const auto& f : d.Filters()->Filters()) r.filters.push_back(f->Name());
  r.multiSelect = d.AllowMultiSelect;
  return r;
}
}  // namespace

bool BrowseDialog::DoModalOpen(int64_t) {
  selection_.clear();
  auto answer = forms::CurrentDriver().AnswerBrowse(RequestOf(*this, forms::BrowseKind::Open));
  if (!answer.confirmed) return false;
  for (const auto& p : answer.paths) selection_.push_back(MakeCatalogItem(p, answer.category));
  // A confirmed answer without paths counts as a cancelled one.
  return !selection_.empty();
}

bool BrowseDialog::DoModalSave(int64_t) {
  finalLocation_.reset();
  auto answer = forms::CurrentDriver().AnswerBrowse(RequestOf(*this, forms::BrowseKind::Save));
  if (!answer.confirmed) return false;
  std::string location = AbsolutePath(answer.location);
  std::string name = answer.name;
  // A location that does not exist yet names the new item inside its parent.
  if (!os::PathExists(location) && name.empty()) {
    // With no typed name, a missing "/data/out" becomes the name "out" in "/data".
    name = FileNameOf(location);
    location = FolderOf(location);
  }
  finalLocation_ = MakeCatalogItem(location, answer.category);
  // A cancelled save returns before this, so the name set beforehand stays.
  name_ = name;
  return true;
}

}  // namespace host
