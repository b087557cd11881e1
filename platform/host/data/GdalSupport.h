#pragma once
// GDAL/OGR set-up and the scoped CPL error capture every data call runs under:
// a failure's last GDAL message is appended to the host error's description.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/Error.h"

class GDALDataset;
class OGRSpatialReference;

namespace host {

// Registers the drivers and sets the configuration options once per process.
// Throws when OGR was built without GEOS (topology would silently fail).
void EnsureGdal();

// Collects the CPL messages raised while it is alive (thread-local handler
// stack, so engine workers keep their own).
class CplCapture {
 public:
  CplCapture();
  ~CplCapture();
  CplCapture(const CplCapture&) = delete;
  CplCapture& operator=(const CplCapture&) = delete;

  // The last failure or warning message, empty when GDAL said nothing.
  const std::string& LastMessage() const { return last_; }
  bool HadFailure() const { return failure_; }
  // A warning that means data was not written as asked (a value not stored,
  // a field name truncated).
  bool HadDataLoss() const { return dataLoss_; }
  // GDAL could not write a dataset's .aux.xml (statistics, histogram,
  // attribute table), which it reports only as a warning.
  bool HadSidecarFailure() const { return sidecarFailure_; }
  const std::vector<std::string>& Messages() const { return messages_; }

  // Appends ": <last message>" when GDAL reported something.
  std::string Describe(const std::string& description) const;

 private:
  static void Handler(int eclass, int code, const char* msg);
  std::string last_;
  std::vector<std::string> messages_;
  bool failure_ = false;
  bool dataLoss_ = false;
  bool sidecarFailure_ = false;
};

// After a failed write of its .aux.xml: the dataset does not try again as
// it closes, so that what the disk refused now cannot appear later, after
// the output it belongs to is removed.
void ForgetUnsavedSidecar(GDALDataset* dataset);

[[noreturn]] void ThrowError(int32_t number, const std::string& className, const std::string& description,
                             const CplCapture* capture = nullptr);

// A new raster for GDAL to make: its driver (GDAL's short name), its file,
// `bands` bands of cells of `gdalType` (a GDALDataType) made with the
// creation `options`, north-up with its top-left corner at (xMin, yMax), in
// `sr` (none: left unset), and each band's NoData.
struct NewGdalRaster {
  std::string driver;
  std::string path;
  int32_t cols = 0;
  int32_t rows = 0;
  int32_t bands = 1;
  int gdalType = 0;
  std::vector<std::string> options;
  double xMin = 0, yMax = 0, cellX = 1, cellY = 1;
  const OGRSpatialReference* sr = nullptr;
  std::vector<double> noData;  // one per band (or none)
};

// Makes it, under the caller's `capture`, whose last message a failure
// adds: error 20004 from `className` when GDAL has no such driver ("GDAL has
// no <driver> driver") or the driver cannot make the raster (`failure`). A
// file the driver began and could not finish is the caller's to discard.
GDALDataset* CreateGdalDataset(const NewGdalRaster& raster, const CplCapture& capture, const std::string& className,
                               const std::string& failure);

// Path helpers shared by the data classes.
std::string AbsolutePath(const std::string& path);   // no trailing "/", "\" read as "/"
std::string CanonicalPath(const std::string& path);  // resolves links when the path exists
std::string JoinPath(const std::string& folder, const std::string& name);
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string ExtensionOf(const std::string& name);  // without the dot, as written
std::string StemOf(const std::string& name);       // the name without its extension
bool IEquals(const std::string& a, const std::string& b);
bool IEndsWith(const std::string& text, const std::string& suffix);
std::string ToLower(std::string text);

}  // namespace host
