#pragma once
// Tables and text files are written as rasters are: under a hidden partial
// name in their own folder, and moved under the name the user chose only
// once complete, so neither an error nor a kill leaves half a table under
// that name. Nothing is ever written through a symbolic link: the partial
// file is created exclusively (never through a link), and the move never
// replaces what has the final name meanwhile, a dangling link included.
//
// A killed run's partial files go at the start of the next run that writes
// into the same folder (RemoveDeadRunLeftovers, common/TemporaryGrids.h).

#include <string>

namespace quarnel {

class PartialFile {
 public:
  // finalPath: where the complete file goes ("<folder>/FuzzyData_Class2.csv").
  explicit PartialFile(std::string finalPath);
  // An unpublished partial file, with its companions, is removed.
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  const std::string& FinalPath() const { return final_; }
  // "<folder>/.<stem>.quarnel-partial-<pid>-<n><.extension>".
  const std::string& PartialPath() const { return partial_; }
  // Its name without folder and extension: what a dBASE table is created
  // as, so that the writer makes its companion files under the same stem.
  std::string PartialStem() const;
  bool Published() const { return published_; }

  // Creates the partial file, empty, exclusively and not through a link.
  // Error 20004 when it cannot be made.
  void Create();
  // Moves the partial file and its companions (files of the same stem, such
  // as a dBASE table's ".cpg") under the final name. Error 20002 when the
  // final name is taken: the partial file stays for the destructor.
  void Publish();
  // Removes the partial file and its companions; never throws.
  void Discard() noexcept;

 private:
  std::string folder_, final_, partial_;
  bool published_ = false;
};

}  // namespace quarnel
